// The autopilot's reading of a level's roads: segments joined at their shared
// ends into a network, and the way along it from the vehicle to a target.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/road_route.h"
#include "engine/engine.h"

namespace {

struct Point {
  float x, y, z;
};

constexpr float kWidth_m = 8;

class Roads : public ::testing::Test {
 protected:
  /// A road segment from `a` to `b` as the scene builds one: centred between
  /// them, turned and tilted along them, its length overlapping by half the width.
  rw::GameObject* segment(Point a, Point b, const char* name = "Road") {
    rw::GameObject* o = engine_.create_object(name);
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const float flat = std::hypot(dx, dz);
    o->transform().set_position({(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2});
    o->transform().set_rotation(rw::Quat::euler(-std::atan2(dy, flat) * rw::kRadToDeg,
                                                std::atan2(dx, dz) * rw::kRadToDeg, 0));
    o->transform().set_local_scale({kWidth_m, 1, std::sqrt(flat * flat + dy * dy) + kWidth_m * 0.5f});
    o->set_active(true);
    return o;
  }
  void road(const std::vector<Point>& points) {
    for (size_t i = 1; i < points.size(); ++i) segment(points[i - 1], points[i]);
  }
  std::vector<rw::Vec3> route(Point from, Point to) {
    network_.build(engine_);
    return network_.route({from.x, from.y, from.z}, {to.x, to.y, to.z});
  }
  rw::Engine engine_;
  rw::RoadNetwork network_;
};

/// A main road north along x = 0, 10 m pieces from z 0 to 100.
std::vector<Point> main_road() {
  std::vector<Point> out;
  for (int z = 0; z <= 100; z += 10) out.push_back({0, 0, float(z)});
  return out;
}

struct BranchCase {
  const char* name;
  Point from, to;
  Point must_pass;       // the way goes within a metre of here
  float never_beyond_z;  // and never further north than this
  float never_east_of_x; // nor further east
};

class Junction : public Roads, public ::testing::WithParamInterface<BranchCase> {};

TEST_P(Junction, TakesTheBranchThatLeadsToTheTarget) {
  const BranchCase c = GetParam();
  road(main_road());
  road({{0, 0, 40}, {10, 0, 40}, {20, 0, 40}, {30, 0, 40}});  // a side road east at z 40
  const auto way = route(c.from, c.to);
  ASSERT_GE(way.size(), 2u);
  EXPECT_NEAR(way.back().x, c.to.x, 1e-4f);
  EXPECT_NEAR(way.back().z, c.to.z, 1e-4f);
  bool passed = false;
  for (const rw::Vec3& p : way) {
    passed |= std::hypot(p.x - c.must_pass.x, p.z - c.must_pass.z) < 1;
    EXPECT_LE(p.z, c.never_beyond_z + 1e-3f) << c.name;
    EXPECT_LE(p.x, c.never_east_of_x + 1e-3f) << c.name;
  }
  EXPECT_TRUE(passed) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    SideRoadOrMainRoad, Junction,
    ::testing::Values(BranchCase{"IntoTheSideRoad", {0, 0, 5}, {26, 0, 40}, {0, 0, 40}, 40, 26},
                      BranchCase{"StraightOnPastIt", {0, 0, 5}, {0, 0, 95}, {0, 0, 50}, 95, 0},
                      BranchCase{"OutOfItAndNorth", {25, 0, 40}, {0, 0, 80}, {0, 0, 40}, 80, 25},
                      BranchCase{"OffTheRoadToARoadsideTarget", {0, 0, 5}, {6, 0, 70}, {0, 0, 70}, 70, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Roads, LeavesABayForwardWhenThatIsTheShorterWayOn) {
  road(main_road());
  road({{0, 0, 30}, {12, 0, 40}, {12, 0, 50}, {12, 0, 60}, {0, 0, 70}});  // a bay east of the road
  const auto way = route({12, 0, 50}, {0, 0, 90});
  ASSERT_GE(way.size(), 3u);
  for (const rw::Vec3& p : way) EXPECT_GE(p.z, 49.9f) << "went back through the bay's entry";
  EXPECT_NEAR(rw::route_length(way), 10 + std::hypot(12.0f, 10.0f) + 20, 0.5f);
}

TEST_F(Roads, JoinsTiltedSegmentsOfAClimbToTheFlatOnesAtBothEnds) {
  road({{0, 0, 0}, {0, 0, 10}, {0, 0.5f, 20}, {0, 1.0f, 30}, {0, 1.0f, 40}});
  network_.build(engine_);
  EXPECT_EQ(network_.segments(), 4u);
  const auto way = network_.route({0, 0, 1}, {0, 1, 39});
  // One chain from end to end: every joint is a node of the way.
  ASSERT_EQ(way.size(), 6u);
  EXPECT_NEAR(way[3].y, 1.0f, 1e-3f);
}

TEST_F(Roads, GoesStraightAtATargetNoRoadLeadsTo) {
  road({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}});
  road({{50, 0, 0}, {50, 0, 10}, {50, 0, 20}});
  const auto way = route({0, 0, 2}, {50, 0, 15});
  ASSERT_EQ(way.size(), 2u);
  EXPECT_NEAR(way.front().x, 0, 1e-4f);
  EXPECT_NEAR(way.back().x, 50, 1e-4f);
}

TEST_F(Roads, IgnoresHiddenSegmentsAndObjectsOfOtherNames) {
  road({{0, 0, 0}, {0, 0, 10}});
  segment({0, 0, 10}, {0, 0, 20})->set_active(false);
  segment({0, 0, 20}, {0, 0, 30}, "ConcreteRoad");
  network_.build(engine_);
  EXPECT_EQ(network_.segments(), 1u);
  EXPECT_NEAR(network_.distance_to_road({3, 0, 5}), 3, 1e-4f);
  EXPECT_GT(network_.distance_to_road({0, 0, 25}), 14);
}

TEST_F(Roads, HasNoWayAndNoRoadNearWhenThereAreNoRoads) {
  network_.build(engine_);
  EXPECT_TRUE(network_.empty());
  EXPECT_TRUE(network_.route({0, 0, 0}, {10, 0, 10}).empty());
  EXPECT_TRUE(std::isinf(network_.distance_to_road({0, 0, 0})));
}

TEST(RouteAlong, FindsThePointAheadOrStopsAtTheEnd) {
  const std::vector<rw::Vec3> way{{0, 0, 0}, {0, 0, 10}, {10, 0, 10}};
  EXPECT_FLOAT_EQ(rw::route_length(way), 20);
  const rw::Vec3 p = rw::point_along(way, 15);
  EXPECT_NEAR(p.x, 5, 1e-5f);
  EXPECT_NEAR(p.z, 10, 1e-5f);
  const rw::Vec3 end = rw::point_along(way, 40);
  EXPECT_NEAR(end.x, 10, 1e-5f);
}

}  // namespace

TEST_F(Roads, ARouteFromAKeptNetworkMatchesOneFromAFreshNetworkWhereverTheEndsGo) {
  // The kept network tries the edges it found last first; the way must not depend on it.
  road(main_road());
  road({{0, 0, 40}, {10, 0, 40}, {20, 0, 40}, {30, 0, 40}});
  road({{30, 0, 40}, {30, 0, 80}, {0, 0, 80}});  // a loop back to the main road: ties between ways
  network_.build(engine_);
  struct Leg {
    const char* what;
    Point from, to;
  };
  const Leg legs[] = {
      {"along the main road", {0.5f, 0, 5}, {0, 0, 95}},
      {"a little further", {0.4f, 0, 7}, {0, 0, 95}},
      {"onto the side road", {3, 0, 40}, {28, 0, 40}},
      {"a jump across the level", {29, 0, 70}, {0, 0, 2}},
      {"half way between two roads", {15, 0, 60}, {15, 0, 20}},
      {"off every road", {-50, 0, -50}, {80, 0, 120}},
      {"on a shared end", {0, 0, 40}, {30, 0, 80}},
      {"back where it started", {0.5f, 0, 5}, {0, 0, 95}},
  };
  for (const Leg& l : legs) {
    const rw::Vec3 from{l.from.x, l.from.y, l.from.z}, to{l.to.x, l.to.y, l.to.z};
    rw::RoadNetwork fresh;
    fresh.build(engine_);
    const std::vector<rw::Vec3> kept_way = network_.route(from, to), fresh_way = fresh.route(from, to);
    ASSERT_EQ(kept_way.size(), fresh_way.size()) << l.what;
    for (size_t i = 0; i < kept_way.size(); ++i) EXPECT_EQ(kept_way[i], fresh_way[i]) << l.what << ": point " << i;
    EXPECT_EQ(network_.distance_to_road(from), fresh.distance_to_road(from)) << l.what;
    // Points along the way from its measured legs are those measured afresh.
    std::vector<float> legs_m;
    rw::route_legs(kept_way, legs_m);
    for (float d = 0; d < rw::route_length(kept_way) + 5; d += 2.5f)
      EXPECT_EQ(rw::point_along(kept_way, legs_m, d), rw::point_along(kept_way, d)) << l.what << " at " << d;
  }
}

TEST_F(Roads, AKeptNetworkFollowingAVehicleAcrossManyRoadsFindsTheWaysAFreshOneFinds) {
  // Two long roads 20 m apart, joined every 100 m, and a third unjoined 7 m
  // beside one. The vehicle weaves from beyond one to beyond the other in
  // small steps, so the nearest road changes hands often, at every distance
  // off it, while the target stands still and then runs ahead of it.
  for (float x : {0.0f, 20.0f, 27.0f}) {
    std::vector<Point> line;
    for (int z = 0; z <= 300; z += 10) line.push_back({x, 0, float(z)});
    road(line);
  }
  for (float z : {0.0f, 100.0f, 200.0f, 300.0f}) road({{0, 0, z}, {10, 0, z}, {20, 0, z}});
  network_.build(engine_);
  std::vector<rw::Vec3> kept_way;  // filled again each step: nothing of the last way may stay
  int steps = 0;
  for (float z = -10; z < 310; z += 0.7f, ++steps) {
    const float weave = std::sin(z * 0.15f);
    const rw::Vec3 from{10 + 26 * weave, 0, z};
    const rw::Vec3 to = z < 150 ? rw::Vec3{21, 0, 250} : rw::Vec3{-3 * weave, 0, 310 - z};
    // Asked again from where it stands, and now and then for somewhere else from there.
    const rw::Vec3 elsewhere{20, 0, 300 - z};
    for (const rw::Vec3 target : {to, to, steps % 5 == 0 ? elsewhere : to}) {
      rw::RoadNetwork fresh;
      fresh.build(engine_);
      const std::vector<rw::Vec3> fresh_way = fresh.route(from, target);
      network_.route(from, target, kept_way);
      ASSERT_EQ(kept_way.size(), fresh_way.size()) << "at z " << z;
      for (size_t i = 0; i < kept_way.size(); ++i)
        ASSERT_EQ(kept_way[i], fresh_way[i]) << "at z " << z << ": point " << i;
    }
  }
  EXPECT_GT(steps, 400);
}

struct GridCase {
  const char* name;
  Point from, to;
  float length_m;  // the shortest way along the streets
};

class Grid : public Roads, public ::testing::WithParamInterface<GridCase> {};

TEST_P(Grid, FindsAShortestWayThroughStreetsOfEqualWays) {
  // Five streets each way, 10 m apart: ways of one length everywhere, and many
  // crossings reached at once.
  for (int i = 0; i <= 40; i += 10) {
    std::vector<Point> across, along;
    for (int j = 0; j <= 40; j += 10) {
      across.push_back({float(j), 0, float(i)});
      along.push_back({float(i), 0, float(j)});
    }
    road(across);
    road(along);
  }
  const GridCase c = GetParam();
  const auto way = route(c.from, c.to);
  ASSERT_GE(way.size(), 2u);
  EXPECT_NEAR(rw::route_length(way), c.length_m, 1e-3f) << c.name;
  auto on_grid = [](float v) { return std::fabs(v - 10 * std::round(v / 10)) < 1e-3f; };
  for (size_t i = 1; i + 2 < way.size(); ++i)  // between the ends' projections: crossings only
    EXPECT_TRUE(on_grid(way[i].x) && on_grid(way[i].z)) << c.name << ": point " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Streets, Grid,
    ::testing::Values(GridCase{"CornerToCorner", {0, 0, 0}, {40, 0, 40}, 80},
                      GridCase{"AcrossTheMiddle", {0, 0, 20}, {40, 0, 20}, 40},
                      GridCase{"FromMidStreetToAFarCrossing", {13, 0, 10}, {40, 0, 30}, 27 + 20},
                      GridCase{"MidStreetToMidStreet", {10, 0, 3}, {37, 0, 40}, 37 + 27},
                      GridCase{"BackAlongTheSameStreet", {36, 0, 0}, {2, 0, 0}, 34}),
    [](const auto& info) { return std::string(info.param.name); });

