// SteeringAssist: optional steering for the player. When on, the vehicle is
// steered along the road towards the marker the guidance arrow points at, as
// the autopilot steers; the player keeps throttle and brake, and the player's
// own steering wins while it is held. It steers only while the vehicle rolls
// forwards (or stands), never while reversing.
//
// Aim: the marker when it is within lookAhead metres, else the road's
// centre-line point lookAhead metres further along, in the marker's direction
// (the vehicle's heading when no marker is shown); with no road, the marker.
// On or off: the preference "SteeringAssist" (0/1, missing: 0; anything else:
// 0 with a warning), read when the scene starts and again whenever the
// settings are saved (the pause panel's toggle); set_on() changes it live.
// Depends on: engine core, physics, preferences.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/object.h"
#include "engine/registry.h"
#include "play/road_steering.h"

namespace rw {
class VehicleController;
}

class SteeringAssist : public rw::Component {
 public:
  /// Metres along the road ahead that the steering aims for.
  float lookAhead = 12;

  void awake() override;

  bool on() const { return on_; }
  /// For the settings: switches the assistance on or off at once.
  void set_on(bool on) { on_ = on; }

  /// The steering (-1 left .. 1 right) for `vehicle` when the player steers
  /// `player_steer`: the player's own when held or when off, else the assist's.
  float Steer(const rw::VehicleController& vehicle, float player_steer);

  static void reflect(rw::ClassBuilder<SteeringAssist>& c);

 private:
  bool on_ = false;
  std::uint64_t settings_seen_ = 0;  // the settings' save count when last read
  std::vector<play::RoadSegment> road_;  // looked up until found: shown once the level starts
};

/// The preference as the assistance reads it: 0 or 1, else off (with a warning).
bool ReadSteeringAssistPreference(rw::Engine& engine);
