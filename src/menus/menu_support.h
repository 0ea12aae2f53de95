// menu_support: the small steps every menu screen shares — leaving a paused
// scene, reaching the loaded progress — and the guards (state/guards.h) that
// turn an empty editor reference into a warning instead of a crash.
#pragma once

#include <string_view>

#include "engine/engine.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "state/guards.h"

class SaveData;

namespace menus {

/// Compile-time platform check: Android-only input (the system back key) is
/// read only when this is true.
constexpr bool rw_is_android() {
#if defined(__ANDROID__)
  return true;
#else
  return false;
#endif
}

/// Normal game speed and audio unpaused (a menu reached from a paused level).
void ResumeNormalTime(rw::Engine& engine);

using guards::SetShown;
using guards::Warn;

/// SaveData::Instance, or null with a warning naming `who` (no screen has
/// loaded the progress yet).
SaveData* Progress(std::string_view who);

}  // namespace menus
