/*
 * Polls the registered back key service, answering false off Android or when there is no service.
 */
#include "menus/back_key.h"

namespace menus {

bool BackKeyHeld(rw::Engine& engine, bool on_android) {
  if (!on_android) return false;
  if (auto* key = engine.service<SystemBackKey>()) return key->held();
  engine.warn_once("no back key service on Android; the back key is ignored");
  return false;
}

}  // namespace menus
