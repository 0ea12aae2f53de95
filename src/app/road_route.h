// road_route: the roads of a level as a player reads them, for the autopilot to
// drive along: each "Road" segment's centre line joined at shared ends into a
// network, and the shortest way along it from the vehicle to a target.
//
// A route starts at the vehicle's nearest point on the roads, follows them
// (taking whichever branch leads on at each junction) to the target's nearest
// road point and ends at the target itself. Pure geometry on the scene's
// transforms; deterministic.
#pragma once

#include <array>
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
  /// route() into `out`, whose room is kept (the autopilot asks every frame).
  void route(Vec3 from, Vec3 to, std::vector<Vec3>& out) const;
  /// How far `p` lies from the nearest road centre line (planar, m).
  float distance_to_road(Vec3 p) const;

 private:
  struct Edge {
    int a, b;
    float length;
    float min_x, min_z, max_x, max_z;  // planar bounds
  };
  struct Projection {
    int edge = -1;
    float t = 0;  // 0 at node a, 1 at node b
    Vec3 point;
    float distance = 0;
  };
  int node_at(Vec3 p, float join_m);
  /// The nearest centre-line point, the first edge of the nearest in edge
  /// order. `hint` (an edge, or -1) is tried first to leave out the edges
  /// whose bounds lie further away; it becomes the edge found.
  Projection project(Vec3 p, int* hint = nullptr) const;
  Projection project_at(Vec3 p, size_t edge) const;
  void find_route(Vec3 from, Vec3 to, std::vector<Vec3>& out) const;

  std::vector<Vec3> nodes_;
  std::vector<Edge> edges_;
  std::vector<std::vector<int>> node_edges_;
  // The search's view of node_edges_: for node u, next_[next_first_[u] ..
  // next_first_[u + 1]) are the nodes one edge on and the edges' lengths.
  std::vector<size_t> next_first_;
  std::vector<std::pair<int, float>> next_;
  // Per reach (see the source) and edge, in edge order, the edges whose bounds
  // lie within the reach of its own: all a point close to that edge needs to look at.
  std::array<std::vector<std::vector<int>>, 2> nearby_;
  // The nearest edges found last (a vehicle and its target move little from
  // frame to frame), and the search's buffers, kept between routes.
  mutable int from_hint_ = -1, to_hint_ = -1;
  // The target's projection for the target's place last asked (a marker
  // stands still): the same point projects the same.
  mutable bool have_goal_ = false;
  mutable Vec3 goal_at_;
  mutable Projection goal_;
  // The last way found, and its ends.
  mutable bool have_last_ = false;
  mutable Vec3 last_from_, last_to_;
  mutable std::vector<Vec3> last_;
  mutable std::vector<float> cost_;
  mutable std::vector<int> previous_;
  mutable std::vector<std::pair<float, int>> open_;
  mutable std::vector<int> frontier_;
  bool lengths_ordered_ = true;  // every edge length a finite number
};

/// The point `ahead_m` along `route` (planar distances), or its last point.
Vec3 point_along(const std::vector<Vec3>& route, float ahead_m);
/// point_along() given the route's leg lengths (route_legs()): the same point
/// for many distances along one route without measuring its legs each time.
Vec3 point_along(const std::vector<Vec3>& route, const std::vector<float>& legs, float ahead_m);
/// The planar length of each leg of `route` (one fewer than its points).
void route_legs(const std::vector<Vec3>& route, std::vector<float>& legs);
/// The route's planar length.
float route_length(const std::vector<Vec3>& route);

}  // namespace rw
