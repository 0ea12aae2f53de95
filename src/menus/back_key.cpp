#include "menus/back_key.h"

#include "engine/log.h"

namespace menus {

bool BackKeyHeld(rw::Engine& engine, bool on_android) {
  if (!on_android) return false;
  if (auto* key = engine.service<SystemBackKey>()) return key->held();
  static const rw::Engine* warned_for = nullptr;
  if (warned_for != &engine) rw::log_warning("no back key service on Android; the back key is ignored");
  warned_for = &engine;
  return false;
}

}  // namespace menus
