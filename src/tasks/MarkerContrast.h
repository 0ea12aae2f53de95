// MarkerContrast: the high-contrast setting for the markers the player looks
// for (waypoint rings, parking spots, road patches), one per engine.
//
// Read on first use from the preference "HighContrast" (0 off, 1 on; missing
// means off; a text or another number means off, with one warning). set_high()
// switches it live, for the settings panel; it does not store the preference.
// Every MarkerLook follows the setting from its next frame.
#pragma once

#include <cstdint>

#include "engine/engine.h"

class MarkerContrast {
 public:
  static constexpr const char* kPreferenceKey = "HighContrast";

  /// The engine's setting, read from the preferences when first asked for.
  static MarkerContrast& of(rw::Engine& engine);

  bool high() const { return high_; }
  void set_high(bool on);
  /// Grows by one with each change, so looks can tell they are behind.
  std::uint32_t revision() const { return revision_; }

 private:
  bool high_ = false;
  std::uint32_t revision_ = 0;
};
