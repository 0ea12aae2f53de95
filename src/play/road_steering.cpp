#include "play/road_steering.h"

#include <algorithm>
#include <cmath>

#include "engine/object.h"

namespace play {
namespace {

rw::Vec3 level(rw::Vec3 v) { return {v.x, 0, v.z}; }

float level_length(rw::Vec3 v) { return std::hypot(v.x, v.z); }

/// Visits each piece with a length as (piece, its level direction, its level
/// length, metres along the road where it starts) until `visit` says stop.
template <class Visit>
void walk(const std::vector<RoadSegment>& road, Visit visit) {
  float start_m = 0;
  for (const RoadSegment& s : road) {
    const rw::Vec3 span = level(s.to - s.from);
    const float length = level_length(span);
    if (length <= 0) continue;
    if (visit(s, span * (1 / length), length, start_m)) return;
    start_m += length;
  }
}

}  // namespace

std::vector<RoadSegment> level_road(rw::Engine& engine) {
  std::vector<RoadSegment> road;
  for (rw::GameObject* o : engine.objects()) {
    if (o->name() != "Road" || !o->active_in_hierarchy()) continue;
    const rw::Transform::Pose pose = o->transform().world_pose();
    const rw::Vec3 half = pose.rotation * rw::Vec3{0, 0, pose.scale.z * 0.5f};
    const RoadSegment piece{pose.position - half, pose.position + half, pose.scale.x};
    // Pieces of one road overlap their neighbours by half the width; a side
    // road, a lane or a bay starts anew elsewhere, after the main road's end.
    if (!road.empty() && level_length(level(piece.from - road.back().to)) > road.back().width_m) break;
    road.push_back(piece);
  }
  return road;
}

std::optional<RoadPoint> nearest_road_point(const std::vector<RoadSegment>& road, rw::Vec3 p) {
  std::optional<RoadPoint> best;
  walk(road, [&](const RoadSegment& s, rw::Vec3 dir, float length, float start_m) {
    const float t = std::clamp(rw::dot(level(p - s.from), dir), 0.0f, length);
    const rw::Vec3 at = s.from + (s.to - s.from) * (t / length);
    const float offset = level_length(level(p - at));
    if (!best || offset < best->offset_m) best = RoadPoint{at, dir, start_m + t, offset};
    return false;
  });
  return best;
}

std::optional<RoadPoint> road_point_at(const std::vector<RoadSegment>& road, float along_m) {
  std::optional<RoadPoint> last;
  walk(road, [&](const RoadSegment& s, rw::Vec3 dir, float length, float start_m) {
    const float t = std::clamp(along_m - start_m, 0.0f, length);
    last = RoadPoint{s.from + (s.to - s.from) * (t / length), dir, start_m + t, 0};
    return along_m <= start_m + length;
  });
  return last;
}

float steer_towards(const rw::Transform& vehicle, rw::Vec3 target) {
  const rw::Vec3 local = vehicle.rotation().conjugate() * (target - vehicle.position());
  const float error_deg = std::atan2(local.x, local.z) * rw::kRadToDeg;
  return std::clamp(error_deg / kFullLockError_deg, -1.0f, 1.0f);
}

}  // namespace play
