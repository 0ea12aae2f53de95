// haptics_sdl: the rumble of SDL2's game controllers, those the window has
// opened (render/window.h opens each one SDL reports). Controllers that
// cannot rumble are skipped silently. No SDL type in this header.
#pragma once

#include "engine/platform/haptics.h"

namespace rw {

class SdlHaptics final : public Haptics {
 public:
  void rumble(float strength, float duration_s) override;
};

}  // namespace rw
