// menu_support: the small steps every menu screen shares — the once-per-run
// progress load, leaving a paused scene, showing optional panels — and the
// guards that turn an empty editor reference into a warning instead of a crash.
#pragma once

#include <string_view>

#include "engine/engine.h"
#include "engine/handle.h"
#include "engine/object.h"

class SaveData;
class SendMsgAndroidUtil;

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

/// The scene controllers' shared start-up step: a new default record, the
/// save file loaded into it, GameManager marked initialised. Callers check
/// GameManager::Initialized first, so it runs once per run.
void InitializeGame();

/// Normal game speed and audio unpaused (a menu reached from a paused level).
void ResumeNormalTime(rw::Engine& engine);

/// Activates or deactivates `object`; an empty reference logs a warning
/// naming `who` (the screen and field) and changes nothing.
void SetShown(const rw::Ref<rw::GameObject>& object, bool shown, std::string_view who);

/// The scene's host event sender, or null with a warning naming `who`.
SendMsgAndroidUtil* Sender(rw::Engine& engine, std::string_view who);

/// SaveData::Instance, or null with a warning naming `who` (no screen has
/// loaded the progress yet).
SaveData* Progress(std::string_view who);

/// Logs "<who>: <what>" as a warning.
void Warn(std::string_view who, std::string_view what);

}  // namespace menus
