// The ground collider of a Heightmap: rays meet it where the heightmap says
// the surface is (the surface its mesh shows), it follows changes to the grid,
// it refuses what it cannot be, and a vehicle rolls over its hills.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/heightmap.h"
#include "engine/log.h"
#include "physics_test_support.h"

namespace rw {
namespace {

using test::PhysicsFixture;
using test::add_truck;

constexpr uint32_t kAllLayers = ~0u;

class Heightfield : public PhysicsFixture {
 protected:
  GameObject* ground = nullptr;
  Heightmap* grid = nullptr;

  /// A ground at `at` of `size` metres (y: the heights' scale) with heights
  /// h(column, row).
  template <class F>
  void make_ground(Vec3 at, Vec3 size, int columns, int rows, F h) {
    ground = engine.create_object("Ground");
    ground->transform().set_position(at);
    ground->transform().set_local_scale(size);
    grid = ground->add_component<Heightmap>();
    grid->columns = columns;
    grid->rows = rows;
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < columns; ++i) grid->heights.push_back(h(i, j));
    ground->add_component<HeightfieldCollider>();
  }

  /// World height of the surface the heightmap describes at world (x, z).
  float expected_y(float x, float z) const {
    const Vec3 at = ground->transform().position(), size = ground->transform().lossy_scale();
    return at.y + size.y * grid->height_at((x - at.x) / size.x, (z - at.z) / size.z);
  }

  /// Where a ray straight down from high above (x, z) meets a collider.
  bool ray_down(float x, float z, RaycastHit& hit) {
    return raycast(engine, {x, 200, z}, {0, -1, 0}, 400, kAllLayers, hit);
  }
};

TEST_F(Heightfield, RaysMeetTheGroundWhereItsHeightmapPutsTheSurface) {
  // Uneven on purpose: a wrong cell split, a swapped axis or a lost offset shows.
  make_ground({10, 2, -5}, {80, 1.5f, 60}, 9, 7, [](int i, int j) {
    return 0.8f * float(i) - 0.5f * float(j) + ((i * 7 + j * 3) % 4 == 0 ? 3.0f : 0.0f);
  });
  const Vec3 at = ground->transform().position();
  int hits = 0;
  // Cell corners, points on either side of cell diagonals, edges: 10 m cells in x, 10 m in z.
  for (float fx : {-0.5f, -0.43f, -0.2f, 0.0f, 0.07f, 0.31f, 0.5f})
    for (float fz : {-0.5f, -0.38f, -0.1f, 0.02f, 0.25f, 0.44f, 0.5f}) {
      // Just inside the outer edge, where the ray cannot miss.
      const float x = at.x + std::clamp(fx, -0.499f, 0.499f) * 80, z = at.z + std::clamp(fz, -0.499f, 0.499f) * 60;
      RaycastHit hit;
      ASSERT_TRUE(ray_down(x, z, hit)) << x << ", " << z;
      EXPECT_EQ(hit.object, ground);
      EXPECT_NEAR(hit.point.y, expected_y(x, z), 0.02f) << "at " << x << ", " << z;
      ++hits;
    }
  EXPECT_EQ(hits, 49);
  RaycastHit outside;
  EXPECT_FALSE(ray_down(at.x + 41, at.z, outside)) << "the ground ends at its edge";
}

TEST_F(Heightfield, FollowsTheGridOnceItIsChanged) {
  make_ground({0, 0, 0}, {20, 1, 20}, 3, 3, [](int, int) { return 0.0f; });
  RaycastHit hit;
  ASSERT_TRUE(ray_down(0, 0, hit));
  EXPECT_NEAR(hit.point.y, 0.0f, 0.02f);
  grid->heights[4] = 6.0f;  // the middle point
  grid->changed();
  run(1);
  ASSERT_TRUE(ray_down(0, 0, hit));
  EXPECT_NEAR(hit.point.y, 6.0f, 0.02f);
  // Halfway to a corner: along a cell's split the slope runs down from the
  // middle, across the other diagonal the cell stays flat.
  ASSERT_TRUE(ray_down(-5, -5, hit));
  EXPECT_NEAR(hit.point.y, 3.0f, 0.02f);
  ASSERT_TRUE(ray_down(5, -5, hit));
  EXPECT_NEAR(hit.point.y, 0.0f, 0.02f);
}

TEST_F(Heightfield, WithoutAValidHeightmapItWarnsAndStopsNothing) {
  LogCapture log;
  GameObject* bare = engine.create_object("BareGround");
  bare->add_component<HeightfieldCollider>();
  GameObject* broken = engine.create_object("BrokenGround");
  broken->add_component<Heightmap>()->columns = 4;  // no rows, no heights
  broken->add_component<HeightfieldCollider>();
  run(1);
  RaycastHit hit;
  EXPECT_FALSE(ray_down(0, 0, hit));
  EXPECT_EQ(log.count("physics: HeightfieldCollider on \"BareGround\" has no valid Heightmap; skipped"), 1);
  EXPECT_EQ(log.count("physics: HeightfieldCollider on \"BrokenGround\" has no valid Heightmap; skipped"), 1);
}

TEST_F(Heightfield, OnABodyItIsSkippedWithAWarning) {
  LogCapture log;
  make_ground({0, 0, 0}, {20, 1, 20}, 3, 3, [](int, int) { return 1.0f; });
  ground->add_component<Rigidbody>()->use_gravity = false;
  run(1);
  RaycastHit hit;
  EXPECT_FALSE(ray_down(0, 0, hit));
  EXPECT_EQ(log.count("physics: HeightfieldCollider on body \"Ground\" skipped (static only)"), 1);
}

TEST_F(Heightfield, AVehicleCoastsOntoASlopeClimbsItOnItsWheelsAndRollsBack) {
  // Flat for z < 0, then rising 1 in 8: 2 m cells along z.
  make_ground({0, 0, 0}, {40, 1, 400}, 3, 201, [](int, int j) {
    const float z = -200.0f + 2.0f * float(j);
    return std::max(z, 0.0f) / 8.0f;
  });
  VehicleController* vc = add_truck(engine, "Truck", {0, 1, -40}, 8000, {2.5f, 1.5f, 6}, {0, 1.0f, 0});
  GameObject* truck = &vc->game_object();
  auto* rb = truck->get_component<Rigidbody>();
  vc->top_speed_km_h = 40;
  vc->rolling_resistance = 0.5f;
  run(50);  // settle on the suspension
  ASSERT_EQ(vc->wheels_in_contact(), 4);
  rb->set_velocity({0, 0, 11});  // about 40 km/h, no input: coasting
  float highest = 0, lowest_clearance = 1e9f, highest_clearance = -1e9f;
  int fewest_wheels = 4;
  for (int step = 0; step < 60 * 12; ++step) {
    run(1);
    const Vec3 p = truck->transform().position();
    highest = std::max(highest, p.y);
    const float clearance = p.y - expected_y(p.x, p.z);
    lowest_clearance = std::min(lowest_clearance, clearance);
    highest_clearance = std::max(highest_clearance, clearance);
    fewest_wheels = std::min(fewest_wheels, vc->wheels_in_contact());
  }
  EXPECT_GT(highest, 2.5f) << "it climbed the slope";
  EXPECT_LT(highest, 11.0f * 11.0f / (2 * 9.81f) + 1.0f) << "no higher than its speed can carry it";
  EXPECT_EQ(fewest_wheels, 4) << "its wheels stayed on the ground";
  EXPECT_GT(lowest_clearance, 0.0f) << "it never sank into the slope";
  EXPECT_LT(highest_clearance - lowest_clearance, 0.5f) << "it rode the slope, neither bounced nor dropped";
  EXPECT_LT(rb->velocity().z, 0.0f) << "the slope turned it back";
}

}  // namespace
}  // namespace rw
