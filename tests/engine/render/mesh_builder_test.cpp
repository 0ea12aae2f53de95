#include "engine/render/mesh_builder.h"

#include <gtest/gtest.h>

#include <set>

namespace rw::render {
namespace {

struct ShapeCase {
  MeshShape shape;
  Bounds extents;  // as documented in mesh_builder.h
};

const ShapeCase kShapes[] = {
    {MeshShape::Box, {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}},
    {MeshShape::Cylinder, {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}},
    {MeshShape::Plane, {{-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}}},
    {MeshShape::Ramp, {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}},
    {MeshShape::Arrow, {{-0.5f, -0.1f, -0.5f}, {0.5f, 0.1f, 0.5f}}},
    {MeshShape::Sphere, {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}},
    {MeshShape::Vehicle, {{-1.1f, 0, -2}, {1.1f, 1.9f, 2}}},
    {MeshShape::TrackedVehicle, {{-1.2f, 0, -2}, {1.2f, 2.1f, 2}}},
    {MeshShape::ConcreteTruck, {{-1.2f, 0, -3.5f}, {1.2f, 3.15f, 3.5f}}},
    {MeshShape::Roller, {{-1.1f, 0, -2.2f}, {1.1f, 2.4f, 2.2f}}},
    {MeshShape::StreetLamp, {{-0.2f, 0, -0.2f}, {0.2f, 6.2f, 1.6f}}},
    {MeshShape::Marker, {{-1, 0, -1}, {1, 2.3f, 1}}},
    {MeshShape::Tree, {{-1.2f, 0, -1.2f}, {1.2f, 4, 1.2f}}},
    {MeshShape::Cone, {{-0.25f, 0, -0.25f}, {0.25f, 0.8f, 0.25f}}},
    {MeshShape::Wheel, {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}},
    {MeshShape::LeafyTree, {{-1.4f, 0, -1.5f}, {1.5f, 4.6f, 1.5f}}},
};

class EveryShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(EveryShape, FitsItsDocumentedExtents) {
  Bounds b = build_mesh(GetParam().shape).bounds();
  const Bounds& e = GetParam().extents;
  // Round parts with few segments may fall a little inside a round extent.
  const float tol = 0.04f;
  EXPECT_NEAR(b.min.x, e.min.x, tol);
  EXPECT_NEAR(b.min.y, e.min.y, tol);
  EXPECT_NEAR(b.min.z, e.min.z, tol);
  EXPECT_NEAR(b.max.x, e.max.x, tol);
  EXPECT_NEAR(b.max.y, e.max.y, tol);
  EXPECT_NEAR(b.max.z, e.max.z, tol);
}

TEST_P(EveryShape, HasUnitNormalsValidIndicesAndOutwardWinding) {
  MeshData m = build_mesh(GetParam().shape);
  ASSERT_GT(m.triangle_count(), 0u);
  ASSERT_EQ(m.indices.size() % 3, 0u);
  for (const MeshVertex& v : m.vertices) ASSERT_NEAR(length(v.normal), 1.0f, 1e-4f);
  for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
  // The renderer culls by winding: every triangle must face where its
  // normals point, and none may be degenerate.
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const MeshVertex& a = m.vertices[m.indices[t]];
    const MeshVertex& b = m.vertices[m.indices[t + 1]];
    const MeshVertex& c = m.vertices[m.indices[t + 2]];
    Vec3 g = cross(b.position - a.position, c.position - a.position);
    ASSERT_GT(length(g), 1e-7f) << "degenerate triangle " << t / 3;
    ASSERT_GT(dot(g, a.normal + b.normal + c.normal), 0.0f) << "triangle " << t / 3;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, EveryShape, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(mesh_shape_name(info.param.shape)); });

TEST(MeshBuilder, ConvexPrimitivesHaveNormalsPointingAwayFromTheirCentre) {
  struct Case {
    MeshShape shape;
    Vec3 centre;
  };
  const Case cases[] = {{MeshShape::Box, {}},
                        {MeshShape::Cylinder, {}},
                        {MeshShape::Sphere, {}},
                        {MeshShape::Ramp, {0, -1.0f / 6, 1.0f / 6}}};
  for (const Case& c : cases) {
    MeshData m = build_mesh(c.shape);
    for (const MeshVertex& v : m.vertices)
      ASSERT_GT(dot(v.normal, v.position - c.centre), 0.0f) << mesh_shape_name(c.shape);
  }
}

TEST(MeshBuilder, PlaneFacesUpWithUvsCoveringOneRepeat) {
  MeshData m = build_mesh(MeshShape::Plane);
  float umin = 1, umax = 0, vmin = 1, vmax = 0;
  for (const MeshVertex& v : m.vertices) {
    EXPECT_EQ(v.normal, (Vec3{0, 1, 0}));
    umin = std::min(umin, v.uv.x), umax = std::max(umax, v.uv.x);
    vmin = std::min(vmin, v.uv.y), vmax = std::max(vmax, v.uv.y);
  }
  EXPECT_EQ(umin, 0);
  EXPECT_EQ(umax, 1);
  EXPECT_EQ(vmin, 0);
  EXPECT_EQ(vmax, 1);
}

TEST(MeshBuilder, ArrowTipPointsForward) {
  MeshData m = build_mesh(MeshShape::Arrow);
  for (const MeshVertex& v : m.vertices)
    if (v.position.z > 0.49f) {
      EXPECT_NEAR(v.position.x, 0.0f, 1e-5f);
    }
}

TEST(MeshBuilder, RampRisesTowardsForward) {
  MeshData m = build_mesh(MeshShape::Ramp);
  for (const MeshVertex& v : m.vertices)
    if (v.position.y > 0.49f) {
      EXPECT_NEAR(v.position.z, 0.5f, 1e-5f);
    }
}

struct PropCase {
  MeshShape shape;
  std::set<int> slots;
  SpinAxis spin;
  size_t spin_pivots;  // distinct pivots among turning vertices
};

const PropCase kProps[] = {
    {MeshShape::Vehicle, {0, 1, 2}, SpinAxis::X, 4},
    {MeshShape::TrackedVehicle, {0, 1, 2}, SpinAxis::None, 0},
    {MeshShape::ConcreteTruck, {0, 1, 2}, SpinAxis::Z, 1},
    {MeshShape::Roller, {0, 1}, SpinAxis::X, 3},
    {MeshShape::StreetLamp, {0, 1, 2}, SpinAxis::None, 0},
    {MeshShape::Tree, {0, 1}, SpinAxis::None, 0},
    {MeshShape::Cone, {0, 1, 2}, SpinAxis::None, 0},
    {MeshShape::Wheel, {0, 1}, SpinAxis::X, 1},
    {MeshShape::LeafyTree, {0, 1}, SpinAxis::None, 0},
};

class EveryProp : public ::testing::TestWithParam<PropCase> {};

TEST_P(EveryProp, KeepsItsPartsMaterialSlotsAndTurningParts) {
  const PropCase& c = GetParam();
  MeshData m = build_mesh(c.shape);
  std::set<int> slots;
  std::set<std::tuple<float, float, float>> pivots;
  for (const MeshVertex& v : m.vertices) {
    slots.insert(v.slot);
    if (v.spin != SpinAxis::None) {
      EXPECT_EQ(v.spin, c.spin);
      pivots.insert({v.spin_pivot.x, v.spin_pivot.y, v.spin_pivot.z});
    }
  }
  EXPECT_EQ(slots, c.slots);
  EXPECT_EQ(pivots.size(), c.spin_pivots);
}

INSTANTIATE_TEST_SUITE_P(Props, EveryProp, ::testing::ValuesIn(kProps),
                         [](const auto& info) { return std::string(mesh_shape_name(info.param.shape)); });

TEST(MeshBuilder, TracksRepeatTheirTextureAlongTheLength) {
  MeshData m = build_mesh(MeshShape::TrackedVehicle);
  float vmax = 0;
  for (const MeshVertex& v : m.vertices)
    if (v.slot == 1 && v.normal.x != 0) vmax = std::max(vmax, v.uv.y);
  // v runs along z on the track sides, several repeats over 4 m.
  EXPECT_GE(vmax, 4.0f);
}

TEST(MeshBuilder, TreeTrunksDefaultToBrownAndOtherSecondariesToDarkGrey) {
  Color trunk = default_secondary_color(MeshShape::Tree);
  Color wheel = default_secondary_color(MeshShape::Vehicle);
  EXPECT_GT(trunk.r, trunk.b + 0.1f);
  EXPECT_LT(wheel.r + wheel.g + wheel.b, 0.6f);
}

}  // namespace
}  // namespace rw::render
