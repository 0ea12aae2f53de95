// The site's ground: flat at the road's height under every road, the surface
// vehicles drive on is the one drawn, there are hills to see, and the dressing
// stands on the ground wherever it is put.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/heightmap.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_builder.h"
#include "level_fixture.h"

namespace {

using levels_test::LevelFixture;

class SiteGround : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    start_level(1);
    ground_ = engine().find_any("Ground");
    ASSERT_NE(ground_, nullptr);
    grid_ = ground_->get_component<rw::Heightmap>();
    ASSERT_NE(grid_, nullptr);
    ASSERT_TRUE(grid_->valid());
  }

  /// The ground's height at world (x, z), from its heightmap.
  float ground_y(float x, float z) const {
    const rw::Vec3 at = ground_->transform().position(), size = ground_->transform().lossy_scale();
    return at.y + size.y * grid_->height_at((x - at.x) / size.x, (z - at.z) / size.z);
  }

  rw::GameObject* ground_ = nullptr;
  rw::Heightmap* grid_ = nullptr;
};

TEST_F(SiteGround, UnderEveryRoadOfEveryLevelTheGroundIsAtTheRoadsHeight) {
  std::vector<rw::Transform::Pose> pieces;
  for (rw::GameObject* road : engine().objects())
    if (road->name() == "Road") pieces.push_back(road->transform().world_pose());
  // The surfaces of every road piece over (x, z): where pieces overlap (a side
  // road joining a rising one), the ground can meet only one of them.
  auto surfaces_at = [&](float x, float z) {
    std::pair<float, float> range{1e9f, -1e9f};
    for (const rw::Transform::Pose& q : pieces) {
      rw::Vec3 local = q.rotation.conjugate() * (rw::Vec3{x, q.position.y, z} - q.position);
      if (std::fabs(local.x) > q.scale.x / 2 + 1e-3f || std::fabs(local.z) > q.scale.z / 2 + 1e-3f) continue;
      local.y = 0;
      const float y = (q.position + q.rotation * local).y;
      range = {std::min(range.first, y), std::max(range.second, y)};
    }
    return range;
  };
  int points = 0;
  for (const rw::Transform::Pose& pose : pieces) {
    // Across the road and along it, edges included.
    for (float u : {-0.5f, -0.25f, 0.0f, 0.25f, 0.5f})
      for (int k = 0; k <= 20; ++k) {
        const rw::Vec3 local{u, 0, -0.5f + k / 20.0f};
        const rw::Vec3 p = pose.position + pose.rotation * rw::scale(pose.scale, local);
        const auto [low, high] = surfaces_at(p.x, p.z);
        const float g = ground_y(p.x, p.z);
        EXPECT_LE(g, std::max(high, p.y) + 0.005f) << "the ground shows through the road at " << p.x << ", " << p.z;
        EXPECT_GE(g, std::min(low, p.y) - 0.1f) << "the road floats over the ground at " << p.x << ", " << p.z;
        ++points;
      }
  }
  EXPECT_GE(pieces.size(), 6u) << "every level has a road";
  EXPECT_EQ(points, int(pieces.size()) * 105);
}

/// Height of the drawn surface at world (x, z): the mesh's own triangle
/// there, found among all of them.
std::optional<float> mesh_y(const rw::render::MeshData& mesh, rw::Vec3 at, rw::Vec3 size, float x, float z) {
  const float u = (x - at.x) / size.x, v = (z - at.z) / size.z;
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const rw::Vec3 a = mesh.vertices[mesh.indices[t]].position, b = mesh.vertices[mesh.indices[t + 1]].position,
                   c = mesh.vertices[mesh.indices[t + 2]].position;
    if (u < std::min({a.x, b.x, c.x}) || u > std::max({a.x, b.x, c.x}) || v < std::min({a.z, b.z, c.z}) ||
        v > std::max({a.z, b.z, c.z}))
      continue;
    // Barycentric weights in the x-z plane.
    const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
    const float wa = ((b.z - c.z) * (u - c.x) + (c.x - b.x) * (v - c.z)) / d;
    const float wb = ((c.z - a.z) * (u - c.x) + (a.x - c.x) * (v - c.z)) / d;
    const float wc = 1 - wa - wb;
    if (wa >= -1e-4f && wb >= -1e-4f && wc >= -1e-4f) return at.y + size.y * (wa * a.y + wb * b.y + wc * c.y);
  }
  return std::nullopt;
}

TEST_F(SiteGround, VehiclesDriveOnTheSurfaceTheGroundShowsHillsIncluded) {
  const rw::render::MeshData mesh = rw::render::build_heightmap_mesh(*grid_);
  const rw::Vec3 at = ground_->transform().position(), size = ground_->transform().lossy_scale();
  int compared = 0, on_hills = 0;
  float highest = 0;
  for (int a = 1; a < 60; ++a)
    for (int b = 1; b < 20; ++b) {
      // Off the grid's lines: the offsets keep the samples off the cells' corners.
      const float x = at.x + size.x * (a / 60.0f - 0.5f) + 0.37f, z = at.z + size.z * (b / 20.0f - 0.5f) + 0.61f;
      rw::RaycastHit hit;
      if (!rw::raycast(engine(), {x, 100, z}, {0, -1, 0}, 200, ~0u, hit) || hit.object != ground_) continue;
      const std::optional<float> drawn = mesh_y(mesh, at, size, x, z);
      ASSERT_TRUE(drawn.has_value()) << x << ", " << z;
      EXPECT_NEAR(hit.point.y, *drawn, 0.03f) << "at " << x << ", " << z;
      ++compared;
      on_hills += *drawn > 1.0f;
      highest = std::max(highest, *drawn);
    }
  EXPECT_GT(compared, 59 * 19 * 9 / 10) << "most rays meet the ground itself";
  EXPECT_GT(on_hills, compared / 10) << "there are hills away from the roads";
  EXPECT_LT(highest, 8.0f) << "gentle ones";
}

struct Dressing {
  const char* name;
  float base_m;  // the object's origin above its foot
};

class DressingOnTheGround : public SiteGround, public ::testing::WithParamInterface<Dressing> {};

TEST_P(DressingOnTheGround, StandsOnTheGroundWhereverItIs) {
  const Dressing& d = GetParam();
  int found = 0;
  for (rw::GameObject* o : engine().objects()) {
    if (o->name() != d.name || o->get_component<rw::Rigidbody>()) continue;
    const rw::Vec3 p = o->transform().position();
    EXPECT_NEAR(p.y - d.base_m, ground_y(p.x, p.z), 0.02f) << d.name << " at " << p.x << ", " << p.z;
    ++found;
  }
  EXPECT_GT(found, 0) << "no " << d.name << " in the scene";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DressingOnTheGround,
                         ::testing::Values(Dressing{"Tree", 0}, Dressing{"SiteHut", 1.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
