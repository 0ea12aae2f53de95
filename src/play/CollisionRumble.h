// CollisionRumble: the gamepad rumbles when the player's vehicle bumps into
// something hard enough, while the player's VibrationOn setting is on.
//
// Every physics step it reads the largest solid contact impulse of the step
// before on the vehicle (the active object tagged "Player" with a Rigidbody) and divides it
// by the vehicle's mass: the speed change the bump gave it. From
// MinSpeedChange on, the Haptics service rumbles for Duration seconds, from a
// light 0.3 up to full strength at FullSpeedChange; a scrape along a wall
// rumbles again at most once per Cooldown seconds of game time. Resting on
// something gives speed changes far below MinSpeedChange, so it never
// rumbles. Without a Haptics service (headless) it does nothing.
#pragma once

#include <cstdint>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"

namespace rw {
class Rigidbody;
}

class CollisionRumble : public rw::Component {
 public:
  float MinSpeedChange = 1.5f;   // m/s
  float FullSpeedChange = 6.0f;  // m/s
  float Duration = 0.25f;        // s
  float Cooldown = 0.4f;         // s of game time

  void start() override;
  void fixed_update() override;

  /// Strength of the rumble for a speed change (m/s): 0 below MinSpeedChange.
  float StrengthFor(float speed_change_m_s) const;

  static void reflect(rw::ClassBuilder<CollisionRumble>& c);

 private:
  rw::Rigidbody* Vehicle();
  void ReadSetting();

  rw::Ref<rw::Rigidbody> vehicle_;
  bool vibration_on_ = true;
  std::uint64_t settings_revision_ = 0;
  double next_rumble_s_ = 0;
};
