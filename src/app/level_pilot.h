// level_pilot: the autopilot's driving and task handling inside a level.
//
// It plays as a player does: it looks at what is shown (the task buttons on
// screen, the waypoint markers, the road patches still to surface, the parking
// spot) and acts only through a player's inputs: the vehicle controller's
// throttle, brake and steering, and clicks through the UI's hit-testing on
// shown, interactable buttons. It never calls a game script, sets a game field
// or moves an object.
//
// Target choice, each frame: a shown task button is clicked at once (then the
// vehicle holds still while the job runs); otherwise the nearest shown waypoint
// marker (named "ParkingPoint", not tagged so); otherwise the nearest patch
// still to surface (mud only once the sprinkler was switched on); otherwise the
// shown parking spot (tagged "ParkingPoint"); otherwise it brakes.
//
// The way to a target follows the level's roads (RoadNetwork): through bends,
// over rises and at junctions along the branch that leads to it. Steering aims
// at a point a little way along that route, proportional to the heading error;
// the speed is held down before bends as tight as the road ahead, and cut in
// sharp turns, with a slow approach to the parking spot and a short reverse
// when stuck. Deterministic: it uses only the frame times it is given.
//
// Depends on the engine core, the UI service and the physics components.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/player_hands.h"
#include "app/road_route.h"
#include "engine/engine.h"
#include "engine/handle.h"

namespace rw {

class UiSystem;
class VehicleController;
class Button;

class LevelPilot {
 public:
  enum class Goal { None, Click, Hold, Waypoint, Patch, Parking, Reverse };

  /// A new level: forgets the scene, the sprinkler and any hold.
  void reset();
  /// One frame of play; `dt_s` is the frame's game time (0 while paused: nothing happens).
  void frame(Engine& engine, UiSystem& ui, float dt_s);
  /// The hands it plays with (default: PlayerHands::direct()); kept, not owned.
  void set_hands(PlayerHands& hands) { hands_ = &hands; }

  /// Drives at `fraction` (0.05 to 1) of the pilot's own pace everywhere (on
  /// the straights, through bends, into the spot), as a slower player would;
  /// 1 is the default. Kept across reset().
  void set_speed_fraction(float fraction);
  float speed_fraction() const { return speed_fraction_; }

  /// What the last frame aimed at (for tests and the runner's diagnostics).
  Goal goal() const { return goal_; }
  /// The object aimed at or clicked in the last frame, or "".
  const std::string& target_name() const { return target_name_; }
  /// Buttons clicked since reset(), by object name, in order.
  const std::vector<std::string>& clicks() const { return clicks_; }

 private:
  struct Target {
    GameObject* object = nullptr;
    Goal goal = Goal::None;
  };

  void scan(Engine& engine);
  bool click_task_button(Engine& engine, UiSystem& ui);
  Target choose_target(const Engine& engine, const Transform& vehicle) const;
  void drive_to(VehicleController& vc, const Target& target, float dt_s);
  /// The fastest the vehicle may go now for the bends of `route` ahead (km/h),
  /// given its leg lengths.
  float bend_speed_km_h(const std::vector<Vec3>& route, const std::vector<float>& legs, float top_km_h) const;

  int scanned_load_ = -1;
  Ref<VehicleController> vehicle_;
  std::vector<Ref<GameObject>> waypoints_, patches_, spots_;
  std::vector<Ref<Button>> task_buttons_;
  RoadNetwork roads_;
  std::vector<Vec3> route_;          // the way to the target, kept between frames
  std::vector<float> legs_;          // the route's leg lengths, kept between frames
  std::vector<Vec3> measured_;       // the route they are of
  bool bend_known_ = false;          // bend_km_h_ is for measured_ and bend_top_km_h_
  float bend_km_h_ = 0, bend_top_km_h_ = 0;
  mutable std::vector<float> headings_;  // the route's heading at each bend step
  // The markers, patches and spots that can be aimed at, as of one structure
  // generation: what decides that (active, tag, collider) changes only with it.
  struct Usable {
    const Engine* engine = nullptr;
    uint64_t generation = 0;
    bool sprinkler_on = false;
    std::vector<GameObject*> waypoints, patches, spots;
  };
  mutable Usable usable_;
  float speed_fraction_ = 1;

  bool sprinkler_on_ = false;
  float hold_s_ = 0;
  float stuck_s_ = 0;
  float reverse_s_ = 0;
  float reverse_steer_ = 0;
  Goal goal_ = Goal::None;
  std::string target_name_;
  std::vector<std::string> clicks_;
  PlayerHands* hands_ = &PlayerHands::direct();
};

}  // namespace rw
