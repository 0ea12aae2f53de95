#include "engine/platform/haptics_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace rw {

void SdlHaptics::rumble(float strength, float duration_s) {
  const float s = clamp_rumble_strength(strength);
  if (s <= 0 || !(duration_s > 0)) return;
  const auto motor = static_cast<Uint16>(std::lround(s * 0xFFFF));
  const auto ms = static_cast<Uint32>(std::min(duration_s, 10.0f) * 1000.0f);
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    // Only a controller already open: this looks it up without opening it.
    if (SDL_GameController* c = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i)))
      SDL_GameControllerRumble(c, motor, motor, ms);
  }
}

}  // namespace rw
