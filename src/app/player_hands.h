// player_hands: what a player's hands do to the game — clicks at points of the
// screen and the vehicle's throttle, brake and steering — as one interface, so
// that whoever plays (the autopilot here) can be heard by a run's recorder.
// Depends on the UI service and the physics components.
#pragma once

#include "engine/math.h"

namespace rw {

class UiSystem;
class VehicleController;

class PlayerHands {
 public:
  virtual ~PlayerHands() = default;
  /// A click at `at` (screen px) through the UI's hit-testing; true when it ran.
  virtual bool click_at(UiSystem& ui, Vec2 at);
  /// The vehicle's controls, as VehicleController::set_input takes them.
  virtual void drive(VehicleController& vehicle, float throttle, float brake, float steer);

  /// Hands that act on the game directly.
  static PlayerHands& direct();
};

}  // namespace rw
