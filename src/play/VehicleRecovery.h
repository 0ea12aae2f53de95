// VehicleRecovery: puts a stuck, tipped or stranded player vehicle back on its
// wheels on the level's road, behind a short screen fade.
//
// Where: the road's centre-line point nearest the vehicle, moved backOff metres
// back along the road (never past its start), facing along the road, at rest.
// Refused (the button hidden, Recover() doing nothing) during a level's first
// offerAfter seconds of game time, while the game is paused or the level is
// over, while a task sequence holds the vehicle (parking started, a screen fade
// runs for parking or lamp placement, a parked vehicle is frozen, a truck is
// being unloaded), while a recovery runs, and where there is no vehicle or
// road. A vehicle that a task takes during the fade stays with the task. A
// recovery cut short by a scene load uncovers the screen at once. It touches
// no objective, counter or timer: what the vehicle's new place triggers is
// what driving there would trigger.
// Depends on: engine core, physics, components (screen fade), ui, the tasks'
// unloading state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "engine/routine.h"
#include "play/road_steering.h"

namespace rw {
class VehicleController;
}

class VehicleRecovery : public rw::Component {
 public:
  /// Shown while recovery is offered.
  rw::Ref<rw::GameObject> recoverButton;
  /// Game seconds from the level's start before recovery is offered.
  float offerAfter = 5;
  /// Metres back along the road from the nearest point.
  float backOff = 5;
  /// Height of the vehicle's origin over the road when put down (m), as at its spawn point.
  float dropHeight = 1.2f;
  /// Seconds of each half of the fade (cover, then uncover).
  float fadeTime = 0.3f;

  void start() override;
  void update() override;
  void on_destroy() override;

  /// Why recovery is refused now, or "" when it is offered.
  std::string_view Refusal();
  /// The recovery button's operation (also the R key's and the gamepad's X, through the button).
  void Recover();

  static void reflect(rw::ClassBuilder<VehicleRecovery>& c);

 private:
  rw::VehicleController* Vehicle();
  rw::Routine RecoverySequence();
  void PutOnRoad(rw::VehicleController& vehicle);
  /// A task sequence of this level holds the vehicle: parking or unloading
  /// (lamp placement runs behind a fade, which refuses by itself).
  bool TaskHolds();
  /// The level's road, looked up until found (it is shown once the level starts).
  const std::vector<play::RoadSegment>& Road();

  double startTime = 0;
  bool recovering = false;
  std::vector<play::RoadSegment> road;
};
