#include "app/road_route.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <utility>

namespace rw {
namespace {

float planar(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

int RoadNetwork::node_at(Vec3 p, float join_m) {
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const Vec3 d = nodes_[i] - p;
    if (std::sqrt(dot(d, d)) < join_m) return int(i);
  }
  nodes_.push_back(p);
  node_edges_.emplace_back();
  return int(nodes_.size() - 1);
}

void RoadNetwork::build(Engine& engine, float join_m) {
  nodes_.clear();
  edges_.clear();
  node_edges_.clear();
  for (GameObject* o : engine.objects()) {
    if (o->name() != "Road" || !o->active_in_hierarchy()) continue;
    const Transform& t = o->transform();
    const Vec3 scale = t.lossy_scale();
    const float half = (scale.z - scale.x * 0.5f) / 2;
    if (half <= 0) continue;
    const Vec3 along = t.forward() * half;
    const int a = node_at(t.position() - along, join_m);
    const int b = node_at(t.position() + along, join_m);
    if (a == b) continue;
    edges_.push_back({a, b, planar(nodes_[size_t(a)], nodes_[size_t(b)])});
    node_edges_[size_t(a)].push_back(int(edges_.size() - 1));
    node_edges_[size_t(b)].push_back(int(edges_.size() - 1));
  }
}

RoadNetwork::Projection RoadNetwork::project(Vec3 p) const {
  Projection best;
  for (size_t i = 0; i < edges_.size(); ++i) {
    const Vec3 a = nodes_[size_t(edges_[i].a)], b = nodes_[size_t(edges_[i].b)];
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float len2 = dx * dx + dz * dz;
    const float t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0f, 1.0f) : 0.0f;
    const Vec3 q = a + (b - a) * t;
    const float d = planar(p, q);
    if (best.edge < 0 || d < best.distance) best = {int(i), t, q, d};
  }
  return best;
}

size_t RoadNetwork::junctions() const {
  return size_t(std::count_if(node_edges_.begin(), node_edges_.end(), [](const auto& e) { return e.size() >= 3; }));
}

float RoadNetwork::distance_to_road(Vec3 p) const {
  const Projection pr = project(p);
  return pr.edge < 0 ? std::numeric_limits<float>::infinity() : pr.distance;
}

std::vector<Vec3> RoadNetwork::route(Vec3 from, Vec3 to) const {
  if (edges_.empty()) return {};
  const Projection start = project(from), goal = project(to);
  std::vector<Vec3> out{start.point};
  if (start.edge == goal.edge) {
    out.push_back(goal.point);
    out.push_back(to);
    return out;
  }
  // Dijkstra over the nodes, entered from both ends of the vehicle's segment.
  const size_t n = nodes_.size();
  std::vector<float> cost(n, std::numeric_limits<float>::infinity());
  std::vector<int> previous(n, -1);
  using Entry = std::pair<float, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  const Edge& se = edges_[size_t(start.edge)];
  cost[size_t(se.a)] = se.length * start.t;
  cost[size_t(se.b)] = se.length * (1 - start.t);
  open.push({cost[size_t(se.a)], se.a});
  open.push({cost[size_t(se.b)], se.b});
  while (!open.empty()) {
    const auto [c, u] = open.top();
    open.pop();
    if (c > cost[size_t(u)]) continue;
    for (int e : node_edges_[size_t(u)]) {
      const Edge& edge = edges_[size_t(e)];
      const int v = edge.a == u ? edge.b : edge.a;
      if (c + edge.length < cost[size_t(v)]) {
        cost[size_t(v)] = c + edge.length;
        previous[size_t(v)] = u;
        open.push({cost[size_t(v)], v});
      }
    }
  }
  const Edge& ge = edges_[size_t(goal.edge)];
  const float via_a = cost[size_t(ge.a)] + ge.length * goal.t;
  const float via_b = cost[size_t(ge.b)] + ge.length * (1 - goal.t);
  int node = via_a <= via_b ? ge.a : ge.b;
  if (!std::isfinite(std::min(via_a, via_b))) {  // not joined: straight at it
    out.push_back(to);
    return out;
  }
  std::vector<Vec3> way;
  for (; node >= 0; node = previous[size_t(node)]) way.push_back(nodes_[size_t(node)]);
  out.insert(out.end(), way.rbegin(), way.rend());
  out.push_back(goal.point);
  out.push_back(to);
  return out;
}

float route_length(const std::vector<Vec3>& route) {
  float total = 0;
  for (size_t i = 1; i < route.size(); ++i) total += planar(route[i - 1], route[i]);
  return total;
}

Vec3 point_along(const std::vector<Vec3>& route, float ahead_m) {
  if (route.empty()) return {};
  for (size_t i = 1; i < route.size(); ++i) {
    const float d = planar(route[i - 1], route[i]);
    if (ahead_m <= d && d > 0) return route[i - 1] + (route[i] - route[i - 1]) * (ahead_m / d);
    ahead_m -= d;
  }
  return route.back();
}

}  // namespace rw
