/*
 * Reduces rumble requests to usable numbers: infinity counts as 0 like NaN, 1.5 becomes 1, a
 * negative time becomes 0.
 */
#include "engine/platform/haptics.h"

#include <algorithm>
#include <cmath>

namespace rw {

float clamp_rumble_strength(float strength) {
  if (!std::isfinite(strength)) return 0;
  return std::clamp(strength, 0.0f, 1.0f);
}

void RecordingHaptics::rumble(float strength, float duration_s) {
  rumbles_.push_back({clamp_rumble_strength(strength), std::isfinite(duration_s) ? std::max(duration_s, 0.0f) : 0});
}

}  // namespace rw
