#include "play/SteeringAssist.h"

#include "state/GameSettings.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/field_readers.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/prefs.h"
#include "play/road_steering.h"

namespace {

// Steering input below this is a resting stick, not the player steering.
constexpr float kPlayerSteers = 0.05f;
// Rolling backwards faster than this (km/h), the vehicle is reversing.
constexpr float kReversing_km_h = -1;

}  // namespace

bool ReadSteeringAssistPreference(rw::Engine& engine) {
  // The settings' one reader: a damaged value warns once there and reads as off.
  return GameSettings::Load(engine).SteeringAssist;
}

void SteeringAssist::awake() {
  settings_seen_ = GameSettings::Revision();
  on_ = ReadSteeringAssistPreference(engine());
}

float SteeringAssist::Steer(const rw::VehicleController& vehicle, float player_steer) {
  if (const std::uint64_t seen = GameSettings::Revision(); seen != settings_seen_) {
    settings_seen_ = seen;  // saved since: the panel may have switched it
    on_ = ReadSteeringAssistPreference(engine());
  }
  if (!on_ || std::fabs(player_steer) > kPlayerSteers) return player_steer;
  if (vehicle.forward_speed_km_h() < kReversing_km_h || vehicle.throttle() < 0) return player_steer;
  const rw::Transform& t = vehicle.transform();
  const rw::Vec3 at = t.position();
  // The marker the guidance arrow points at.
  rw::GameObject* marker = engine().find("ParkingPoint");
  if (road_.empty()) road_ = play::level_road(engine());
  const std::vector<play::RoadSegment>& road = road_;
  const auto here = play::nearest_road_point(road, at);
  if (!here) return marker ? play::steer_towards(t, marker->transform().position()) : player_steer;

  float ahead = rw::dot(t.forward(), here->direction) >= 0 ? 1.0f : -1.0f;
  if (marker) {
    const rw::Vec3 m = marker->transform().position();
    if (std::hypot(m.x - at.x, m.z - at.z) <= lookAhead) return play::steer_towards(t, m);
    if (const auto goal = play::nearest_road_point(road, m)) ahead = goal->along_m >= here->along_m ? 1.0f : -1.0f;
  }
  const auto aim = play::road_point_at(road, here->along_m + ahead * lookAhead);
  return play::steer_towards(t, aim->position);
}

void SteeringAssist::reflect(rw::ClassBuilder<SteeringAssist>& c) {
  c.field("lookAhead", &SteeringAssist::lookAhead);
}
