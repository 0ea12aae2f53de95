// haptics: a gamepad's rumble. The game asks for a rumble of a strength for a
// time; the window's form (haptics_sdl.h) passes it to every game controller
// that is open and can rumble, and the recording form keeps each request for
// tests. No service installed (headless runs) means no rumble. Main thread only.
#pragma once

#include <vector>

namespace rw {

class Haptics {
 public:
  virtual ~Haptics() = default;
  /// `strength` 0..1 (clamped), for `duration_s` seconds; a new rumble
  /// replaces one still running.
  virtual void rumble(float strength, float duration_s) = 0;
};

class RecordingHaptics final : public Haptics {
 public:
  struct Rumble {
    float strength = 0;
    float duration_s = 0;
  };
  void rumble(float strength, float duration_s) override;
  /// Every request, clamped as a real form would take it.
  const std::vector<Rumble>& rumbles() const { return rumbles_; }

 private:
  std::vector<Rumble> rumbles_;
};

/// `strength` clamped to [0, 1], 0 for NaN: shared by the forms.
float clamp_rumble_strength(float strength);

}  // namespace rw
