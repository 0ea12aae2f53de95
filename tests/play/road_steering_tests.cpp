// The road as a centre line and steering towards a point, on a small road of
// two strips with a bend, built in code.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/engine.h"
#include "play/road_steering.h"

namespace {

using rw::Vec3;

/// Level 1's shape in small: straight along +z for 40 m, then 30 m towards +x.
class Road : public ::testing::Test {
 protected:
  void SetUp() override {
    strip({0, 0, 20}, 0, 40);
    strip({15, 0, 40}, 90, 30);
    strip({100, 0, 0}, 0, 50)->set_active(false);  // another level's road, not shown
  }
  rw::GameObject* strip(Vec3 centre, float yaw_deg, float length_m) {
    rw::GameObject* o = engine.create_object("Road");
    o->transform().set_position(centre);
    o->transform().set_rotation(rw::Quat::euler(0, yaw_deg, 0));
    o->transform().set_local_scale({8, 1, length_m});
    return o;
  }
  rw::Engine engine;
};

TEST_F(Road, IsTheShownStripsInSceneOrder) {
  const auto road = play::level_road(engine);
  ASSERT_EQ(road.size(), 2u);
  EXPECT_NEAR(road[0].from.z, 0, 1e-4);
  EXPECT_NEAR(road[0].to.z, 40, 1e-4);
  EXPECT_NEAR(road[1].to.x, 30, 1e-4);
  EXPECT_FLOAT_EQ(road[1].width_m, 8);
}

TEST_F(Road, EndsWhereASideRoadStartsAfterTheMainRoadsEnd) {
  // A lane off the first strip's middle, laid after the main road, as the
  // levels lay their side roads: the assistance and the recovery keep to the main road.
  strip({-10, 0, 20}, -90, 20);
  strip({0, 0, 60}, 0, 10);  // carries on from nothing before it: not the main road either
  const auto road = play::level_road(engine);
  ASSERT_EQ(road.size(), 2u);
  EXPECT_NEAR(road[1].to.x, 30, 1e-4);
}

struct NearestCase {
  const char* name;
  Vec3 asked;
  Vec3 point;
  float along_m, offset_m;
  Vec3 direction;
};

class Nearest : public Road, public ::testing::WithParamInterface<NearestCase> {};

TEST_P(Nearest, IsOnTheClosestStripWithItsDistanceAlongTheRoad) {
  const NearestCase c = GetParam();
  const auto p = play::nearest_road_point(play::level_road(engine), c.asked);
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->position.x, c.point.x, 1e-3);
  EXPECT_NEAR(p->position.z, c.point.z, 1e-3);
  EXPECT_NEAR(p->along_m, c.along_m, 1e-3);
  EXPECT_NEAR(p->offset_m, c.offset_m, 1e-3);
  EXPECT_NEAR(p->direction.x, c.direction.x, 1e-4);
  EXPECT_NEAR(p->direction.z, c.direction.z, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Points, Nearest,
    ::testing::Values(NearestCase{"BesideTheFirstStrip", {-6, 3, 10}, {0, 0, 10}, 10, 6, {0, 0, 1}},
                      NearestCase{"BeforeTheStart", {0, 0, -5}, {0, 0, 0}, 0, 5, {0, 0, 1}},
                      NearestCase{"BesideTheSecondStrip", {20, 0, 45}, {20, 0, 40}, 60, 5, {1, 0, 0}},
                      NearestCase{"PastTheEnd", {34, 0, 40}, {30, 0, 40}, 70, 4, {1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Road, PointsAlongItAreClampedToItsEnds) {
  const auto road = play::level_road(engine);
  struct Case {
    float along_m;
    Vec3 at;
  };
  for (const Case c : {Case{-5, {0, 0, 0}}, Case{25, {0, 0, 25}}, Case{50, {10, 0, 40}}, Case{99, {30, 0, 40}}}) {
    const auto p = play::road_point_at(road, c.along_m);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->position.x, c.at.x, 1e-3) << c.along_m;
    EXPECT_NEAR(p->position.z, c.at.z, 1e-3) << c.along_m;
  }
  EXPECT_FALSE(play::road_point_at({}, 3));
  EXPECT_FALSE(play::nearest_road_point({}, {}));
}

TEST(SteerTowards, TurnsInProportionToTheHeadingErrorUpToFullLock) {
  rw::Engine engine;
  rw::Transform& t = engine.create_object("Vehicle")->transform();
  t.set_position({0, 1, 0});
  t.set_rotation(rw::Quat::euler(0, 90, 0));  // facing +x
  struct Case {
    Vec3 target;
    float steer;
  };
  const float tenth = 10.0f / play::kFullLockError_deg;
  for (const Case c : {Case{{10, 5, 0}, 0}, Case{{10, 0, -10 * std::tan(10 * rw::kDegToRad)}, tenth},
                       Case{{10, 0, 10 * std::tan(10 * rw::kDegToRad)}, -tenth}, Case{{0, 0, -10}, 1},
                       Case{{-10, 0, 0.1f}, -1}})
    EXPECT_NEAR(play::steer_towards(t, c.target), c.steer, 1e-3) << c.target.x << ", " << c.target.z;
}

}  // namespace
