// road_route: the roads of a level as a player reads them, for the autopilot to
// drive along: each "Road" segment's centre line joined at shared ends into a
// network, and the shortest way along it from the vehicle to a target.
//
// A route starts at the vehicle's nearest point on the roads, follows them
// (taking whichever branch leads on at each junction) to the target's nearest
// road point and ends at the target itself. Pure geometry on the scene's
// transforms; deterministic.
#pragma once

#include <vector>

#include "engine/engine.h"

namespace rw {

class RoadNetwork {
 public:
  /// Takes the active segments named "Road" (their centre line runs along the
  /// object's forward axis; its length is the z scale less half the width,
  /// which the segments overlap by). Ends closer than `join_m` are one point.
  void build(Engine& engine, float join_m = 1.5f);
  bool empty() const { return edges_.empty(); }
  size_t segments() const { return edges_.size(); }
  /// Points where three or more segments meet: where a side road or a bay joins.
  size_t junctions() const;

  /// The way from `from` to `to` along the roads: points in order, the first
  /// on the road nearest `from`, the last `to` itself. Empty without roads.
  std::vector<Vec3> route(Vec3 from, Vec3 to) const;
  /// How far `p` lies from the nearest road centre line (planar, m).
  float distance_to_road(Vec3 p) const;

 private:
  struct Edge {
    int a, b;
    float length;
  };
  struct Projection {
    int edge = -1;
    float t = 0;  // 0 at node a, 1 at node b
    Vec3 point;
    float distance = 0;
  };
  int node_at(Vec3 p, float join_m);
  Projection project(Vec3 p) const;

  std::vector<Vec3> nodes_;
  std::vector<Edge> edges_;
  std::vector<std::vector<int>> node_edges_;
};

/// The point `ahead_m` along `route` (planar distances), or its last point.
Vec3 point_along(const std::vector<Vec3>& route, float ahead_m);
/// The route's planar length.
float route_length(const std::vector<Vec3>& route);

}  // namespace rw
