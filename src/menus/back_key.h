// back_key: the system back key, which only Android has. An Android front-end
// registers a SystemBackKey service; desktop builds never read one.
#pragma once

#include "engine/engine.h"

namespace menus {

class SystemBackKey {
 public:
  virtual ~SystemBackKey() = default;
  /// Held down during this frame.
  virtual bool held() const = 0;
};

/// Whether the back key is held; false without reading anything when not on
/// Android, and false (with a warning once per engine) when no service is set.
bool BackKeyHeld(rw::Engine& engine, bool on_android);

}  // namespace menus
