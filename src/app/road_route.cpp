#include "app/road_route.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <utility>

namespace rw {
namespace {

float planar(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

bool same_bits(Vec3 a, Vec3 b) {
  return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
         std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

// An edge the search keeps lies about as close to the point as the hint's edge
// does (d), and the point lies d from the hint's edge, so that edge's bounds lie
// within about 2d of the hint's. Up to a reach's use_m the hint's neighbours
// within its within_m are all there is to look at; the gap between 2 x use_m
// and within_m leaves room for every rounding on the way. The closer reach
// serves a vehicle on its road, the wider one a vehicle off it.
struct Reach {
  float use_m, within_m;
};
constexpr Reach kReaches[] = {{4, 12}, {12, 30}};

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
  from_hint_ = to_hint_ = -1;
  have_goal_ = have_last_ = false;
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
    const Vec3 pa = nodes_[size_t(a)], pb = nodes_[size_t(b)];
    edges_.push_back({a, b, planar(pa, pb), std::min(pa.x, pb.x), std::min(pa.z, pb.z), std::max(pa.x, pb.x),
                      std::max(pa.z, pb.z)});
    node_edges_[size_t(a)].push_back(int(edges_.size() - 1));
    node_edges_[size_t(b)].push_back(int(edges_.size() - 1));
  }
  next_first_.assign(1, 0);
  next_.clear();
  for (size_t u = 0; u < nodes_.size(); ++u) {
    for (int e : node_edges_[u]) {
      const Edge& edge = edges_[size_t(e)];
      next_.push_back({edge.a == int(u) ? edge.b : edge.a, edge.length});
    }
    next_first_.push_back(next_.size());
  }
  lengths_ordered_ = std::all_of(edges_.begin(), edges_.end(), [](const Edge& e) { return std::isfinite(e.length); });
  static_assert(std::size(kReaches) == std::tuple_size_v<decltype(nearby_)>);
  for (auto& lists : nearby_) lists.assign(edges_.size(), {});
  for (size_t i = 0; i < edges_.size(); ++i) {
    const Edge& e = edges_[i];
    for (size_t j = 0; j < edges_.size(); ++j) {
      const Edge& f = edges_[j];
      const float gx = std::max({f.min_x - e.max_x, 0.0f, e.min_x - f.max_x});
      const float gz = std::max({f.min_z - e.max_z, 0.0f, e.min_z - f.max_z});
      const float gap2 = gx * gx + gz * gz;
      for (size_t r = 0; r < std::size(kReaches); ++r)
        if (gap2 <= kReaches[r].within_m * kReaches[r].within_m) nearby_[r][i].push_back(int(j));
    }
  }
}

RoadNetwork::Projection RoadNetwork::project_at(Vec3 p, size_t i) const {
  const Vec3 a = nodes_[size_t(edges_[i].a)], b = nodes_[size_t(edges_[i].b)];
  const float dx = b.x - a.x, dz = b.z - a.z;
  const float len2 = dx * dx + dz * dz;
  const float t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0f, 1.0f) : 0.0f;
  const Vec3 q = a + (b - a) * t;
  return {int(i), t, q, planar(p, q)};
}

RoadNetwork::Projection RoadNetwork::project(Vec3 p, int* hint) const {
  // An edge whose bounds lie further than the hint's point cannot be nearer;
  // the margin keeps rounding from ever leaving out one that ties.
  float reach2 = std::numeric_limits<float>::infinity();
  const std::vector<int>* nearby = nullptr;
  if (hint && *hint >= 0 && size_t(*hint) < edges_.size()) {
    const float d = project_at(p, size_t(*hint)).distance;
    reach2 = d * d * 1.0001f + 1e-6f;
    for (size_t r = 0; r < std::size(kReaches) && !nearby; ++r)
      if (d <= kReaches[r].use_m) nearby = &nearby_[r][size_t(*hint)];
  }
  Projection best;
  const auto consider = [&](size_t i) {
    const Edge& e = edges_[i];
    const float ox = std::max({e.min_x - p.x, 0.0f, p.x - e.max_x});
    const float oz = std::max({e.min_z - p.z, 0.0f, p.z - e.max_z});
    if (ox * ox + oz * oz > reach2) return;
    const Projection at = project_at(p, i);
    if (best.edge < 0 || at.distance < best.distance) best = at;
  };
  if (nearby) {
    for (int i : *nearby) consider(size_t(i));
  } else {
    for (size_t i = 0; i < edges_.size(); ++i) consider(i);
  }
  if (best.edge < 0 && !edges_.empty()) return project(p);  // rounding left out every edge: look at all
  if (hint) *hint = best.edge;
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
  std::vector<Vec3> out;
  route(from, to, out);
  return out;
}

void RoadNetwork::route(Vec3 from, Vec3 to, std::vector<Vec3>& out) const {
  // A vehicle standing still asks the same again: the same ends take the same way.
  if (!have_last_ || !same_bits(from, last_from_) || !same_bits(to, last_to_)) {
    find_route(from, to, last_);
    last_from_ = from;
    last_to_ = to;
    have_last_ = true;
  }
  out = last_;
}

void RoadNetwork::find_route(Vec3 from, Vec3 to, std::vector<Vec3>& out) const {
  out.clear();
  if (edges_.empty()) return;
  const Projection start = project(from, &from_hint_);
  if (!have_goal_ || !same_bits(goal_at_, to)) {
    goal_ = project(to, &to_hint_);
    goal_at_ = to;
    have_goal_ = true;
  }
  const Projection goal = goal_;
  out.push_back(start.point);
  if (start.edge == goal.edge) {
    out.push_back(goal.point);
    out.push_back(to);
    return;
  }
  // Dijkstra over the nodes, entered from both ends of the vehicle's segment.
  const size_t n = nodes_.size();
  std::vector<float>& cost = cost_;
  std::vector<int>& previous = previous_;
  cost.assign(n, std::numeric_limits<float>::infinity());
  // Only the ways to nodes reached are read back, each ending at an end of the
  // vehicle's segment: those need no filling first.
  previous.resize(n);
  const Edge& se = edges_[size_t(start.edge)];
  previous[size_t(se.a)] = previous[size_t(se.b)] = -1;
  cost[size_t(se.a)] = se.length * start.t;
  cost[size_t(se.b)] = se.length * (1 - start.t);
  // Done once both ends of the target's segment are settled: their costs and
  // the ways to them can no longer change.
  const Edge& ge = edges_[size_t(goal.edge)];
  int unsettled = ge.a == ge.b ? 1 : 2;
  // Lowers the costs of the nodes next to `u`; `reached(v, first)` hears of each.
  const auto relax = [&](int u, float c, auto&& reached) {
    for (size_t k = next_first_[size_t(u)]; k < next_first_[size_t(u) + 1]; ++k) {
      const auto [v, length] = next_[k];
      if (c + length < cost[size_t(v)]) {
        const bool first = cost[size_t(v)] == std::numeric_limits<float>::infinity();
        cost[size_t(v)] = c + length;
        previous[size_t(v)] = u;
        reached(v, first);
      }
    }
  };
  if (lengths_ordered_ && !std::isnan(cost[size_t(se.a)]) && !std::isnan(cost[size_t(se.b)])) {
    // Nodes settle in the order of (cost, node). Costs never rise and a settled
    // node is never lowered again, so the nodes reached and not yet settled,
    // only a few at a time along roads, hold the next one: the first of them
    // in that order, as a heap of (cost, node) would give it.
    std::vector<int>& open = frontier_;
    open.assign({se.a, se.b});
    while (!open.empty()) {
      size_t next = 0;
      for (size_t k = 1; k < open.size(); ++k) {
        const float ck = cost[size_t(open[k])], cn = cost[size_t(open[next])];
        if (ck < cn || (ck == cn && open[k] < open[next])) next = k;
      }
      const int u = open[next];
      open[next] = open.back();
      open.pop_back();
      if ((u == ge.a || u == ge.b) && --unsettled == 0) break;
      relax(u, cost[size_t(u)], [&](int v, bool first) {
        if (first) open.push_back(v);
      });
    }
  } else {
    // Costs that do not order (not a number): the heap's own order decides.
    std::vector<std::pair<float, int>>& open = open_;
    open.clear();
    const auto push = [&](std::pair<float, int> e) {
      open.push_back(e);
      std::push_heap(open.begin(), open.end(), std::greater<>{});
    };
    push({cost[size_t(se.a)], se.a});
    push({cost[size_t(se.b)], se.b});
    while (!open.empty()) {
      std::pop_heap(open.begin(), open.end(), std::greater<>{});
      const auto [c, u] = open.back();
      open.pop_back();
      if (c > cost[size_t(u)]) continue;
      if ((u == ge.a || u == ge.b) && --unsettled == 0) break;
      relax(u, c, [&](int v, bool) { push({cost[size_t(v)], v}); });
    }
  }
  const float via_a = cost[size_t(ge.a)] + ge.length * goal.t;
  const float via_b = cost[size_t(ge.b)] + ge.length * (1 - goal.t);
  int node = via_a <= via_b ? ge.a : ge.b;
  if (!std::isfinite(std::min(via_a, via_b))) {  // not joined: straight at it
    out.push_back(to);
    return;
  }
  const size_t first = out.size();
  for (; node >= 0; node = previous[size_t(node)]) out.push_back(nodes_[size_t(node)]);
  std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
  out.push_back(goal.point);
  out.push_back(to);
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

void route_legs(const std::vector<Vec3>& route, std::vector<float>& legs) {
  legs.clear();
  for (size_t i = 1; i < route.size(); ++i) legs.push_back(planar(route[i - 1], route[i]));
}

Vec3 point_along(const std::vector<Vec3>& route, const std::vector<float>& legs, float ahead_m) {
  if (route.empty()) return {};
  for (size_t i = 1; i < route.size(); ++i) {
    const float d = legs[i - 1];
    if (ahead_m <= d && d > 0) return route[i - 1] + (route[i] - route[i - 1]) * (ahead_m / d);
    ahead_m -= d;
  }
  return route.back();
}

}  // namespace rw
