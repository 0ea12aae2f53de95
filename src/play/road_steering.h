// road_steering: the level's road as a centre line, and steering towards a
// point, shared by the recovery, the steering assistance and the autopilot.
//
// The road is the shown objects named "Road": flat strips along their own z
// axis, as long as their z scale and as wide as their x scale (m), in scene
// order, each following on from the one before. Only the level being played
// is shown, so its strips are the level's road. Positions are world metres;
// heights are ignored for distances (the site is flat).
// Depends on the engine core only.
#pragma once

#include <optional>
#include <vector>

#include "engine/engine.h"
#include "engine/math.h"

namespace play {

/// One straight strip of road: its centre line from `from` to `to`.
struct RoadSegment {
  rw::Vec3 from, to;
  float width_m = 0;
};

/// A point on the centre line.
struct RoadPoint {
  rw::Vec3 position;
  rw::Vec3 direction;  // unit, along the road (start to end), level
  float along_m = 0;   // centre-line distance from the road's start
  float offset_m = 0;  // level distance from the point asked about
};

/// The shown level's main road: its pieces in scene order, up to the first
/// that does not carry on from the one before (a side road, a lane, a bay);
/// empty when there is none.
std::vector<RoadSegment> level_road(rw::Engine& engine);

/// The centre-line point nearest `p`, or none on an empty road.
std::optional<RoadPoint> nearest_road_point(const std::vector<RoadSegment>& road, rw::Vec3 p);

/// The centre-line point `along_m` from the start, clamped to the road's ends.
std::optional<RoadPoint> road_point_at(const std::vector<RoadSegment>& road, float along_m);

/// Heading error at which steer_towards() asks for full lock (degrees).
inline constexpr float kFullLockError_deg = 25;

/// Steering (-1 left .. 1 right) that turns a vehicle posed as `vehicle`
/// towards `target`: in proportion to the heading error, full lock from
/// kFullLockError_deg.
float steer_towards(const rw::Transform& vehicle, rw::Vec3 target);

}  // namespace play
