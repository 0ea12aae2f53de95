/*
 * Builds the generated meshes and checks their geometry: extents, normals, winding, material
 * slots, turning parts, levels of detail, and the opaque variant that leaves hidden triangles out.
 * Tables of cases feed parameterised suites, where one row gives one run of each test written for
 * that suite; plain tests cover single shapes. EveryShape gains further tests in the second half,
 * and they run over the same table. silhouette_errors collects the error reported for each level,
 * which the sphere and level-choice tests compare with measured chords and with sizes in pixels.
 */
#include "engine/render/mesh_builder.h"

#include <gtest/gtest.h>

#include <set>

namespace rw::render {
namespace {

struct ShapeCase {
  MeshShape shape;
  Bounds extents;  // as documented in mesh_builder.h
};

// A row added here also runs through the level-of-detail and ray tests further down, so a new
// shape must satisfy those as well as its extents.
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
  // The check is two-sided, so a mesh that is too small fails as well as one that is too large: an
  // extent of 0.5 accepts 0.46 to 0.54.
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
  // ASSERT ends the test at the first bad index, before the triangle loop below would read past
  // the end of the vertices.
  for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
  // The renderer culls by winding: every triangle must face where its
  // normals point, and none may be degenerate.
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const MeshVertex& a = m.vertices[m.indices[t]];
    const MeshVertex& b = m.vertices[m.indices[t + 1]];
    const MeshVertex& c = m.vertices[m.indices[t + 2]];
    // The cross product follows the index order, so its direction shows the winding, and its
    // length is twice the triangle's area. It is compared with the sum of the three corner normals
    // because on smooth parts each corner may point a different way.
    Vec3 g = cross(b.position - a.position, c.position - a.position);
    ASSERT_GT(length(g), 1e-7f) << "degenerate triangle " << t / 3;
    ASSERT_GT(dot(g, a.normal + b.normal + c.normal), 0.0f) << "triangle " << t / 3;
  }
}

// The returned string becomes part of the test's name, so mesh_shape_name must give each row a
// distinct name of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, EveryShape, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(mesh_shape_name(info.param.shape)); });

TEST(MeshBuilder, ConvexPrimitivesHaveNormalsPointingAwayFromTheirCentre) {
  struct Case {
    MeshShape shape;
    Vec3 centre;
  };
  // The ramp's centre is the centroid of its triangular side: the corners (y, z) are (-0.5, -0.5),
  // (-0.5, 0.5) and (0.5, 0.5), which average to (-1/6, 1/6). The origin would not do, since it
  // lies on the slope itself and the dot product there would be 0.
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
  // Each minimum starts at the top of the range and each maximum at the bottom, so the exact
  // checks below pass only if vertices really reach 0 and 1 and none goes beyond.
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
  // The arrow's front is at z = 0.5, so this picks the vertices within 0.01 of it; they must lie
  // on the centre line, which makes the front a point and not an edge.
  for (const MeshVertex& v : m.vertices)
    if (v.position.z > 0.49f) {
      EXPECT_NEAR(v.position.x, 0.0f, 1e-5f);
    }
}

TEST(MeshBuilder, RampRisesTowardsForward) {
  MeshData m = build_mesh(MeshShape::Ramp);
  // Only vertices at the very top are tested: they must all sit at the +z end, so the high side is
  // forward.
  for (const MeshVertex& v : m.vertices)
    if (v.position.y > 0.49f) {
      EXPECT_NEAR(v.position.z, 0.5f, 1e-5f);
    }
}

// The slots must match exactly, neither missing nor extra. A shape with SpinAxis::None expects 0
// pivots, and one with turning parts uses a single axis for all of them.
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
  // Pivots are told apart by exact float values, so all vertices of one turning part must carry an
  // identical pivot; a rounding difference would count as another part.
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
  // A sum below 0.6 means the three channels average less than 0.2.
  EXPECT_LT(wheel.r + wheel.g + wheel.b, 0.6f);
}

}  // namespace
}  // namespace rw::render

namespace rw::render {
namespace {

// Entry l holds the error that build_mesh reports for level l; the meshes themselves are thrown
// away.
std::array<float, kMeshDetailLevels> silhouette_errors(MeshShape shape) {
  std::array<float, kMeshDetailLevels> e{};
  for (int l = 0; l < kMeshDetailLevels; ++l) build_mesh(shape, l, &e[l]);
  return e;
}

TEST_P(EveryShape, EachLevelOfDetailIsAValidMeshInsideTheFullOneWithNoMoreTriangles) {
  const MeshShape shape = GetParam().shape;
  const MeshData full = build_mesh(shape);
  EXPECT_EQ(build_mesh(shape, 0), full);
  ASSERT_EQ(build_mesh(shape, 0, nullptr), full);
  size_t previous = full.triangle_count();
  float previous_error = 0;
  for (int l = 1; l < kMeshDetailLevels; ++l) {
    // Starting at -1 proves that build_mesh writes the error: left untouched, it would fall below
    // previous_error, which starts at 0.
    float error = -1;
    const MeshData m = build_mesh(shape, l, &error);
    EXPECT_LE(m.triangle_count(), previous) << "level " << l;
    EXPECT_GE(error, previous_error) << "level " << l;
    // An unchanged triangle count must report exactly 0, and any reduction must report a positive
    // error, so a caller can tell from the error alone whether a level differs in shape.
    if (m.triangle_count() == full.triangle_count()) EXPECT_EQ(error, 0.0f) << "level " << l;
    else EXPECT_GT(error, 0.0f) << "level " << l;
    previous = m.triangle_count();
    previous_error = error;
    // Round parts keep their vertices on the same circles: a coarser level
    // stays within the shape's extents, give or take where its segments fall.
    const Bounds b = m.bounds();
    const Bounds& e = GetParam().extents;
    const float tol = 0.1f;
    // These bounds are one-sided, unlike the full mesh's: a coarser level may shrink by any amount
    // but may stick out by at most 0.1, so an extent of 0.5 allows up to 0.6.
    EXPECT_GE(b.min.x, e.min.x - tol);
    EXPECT_GE(b.min.y, e.min.y - tol);
    EXPECT_GE(b.min.z, e.min.z - tol);
    EXPECT_LE(b.max.x, e.max.x + tol);
    EXPECT_LE(b.max.y, e.max.y + tol);
    EXPECT_LE(b.max.z, e.max.z + tol);
    for (const MeshVertex& v : m.vertices) ASSERT_NEAR(length(v.normal), 1.0f, 1e-4f);
    for (size_t t = 0; t < m.indices.size(); t += 3) {
      ASSERT_LT(std::max({m.indices[t], m.indices[t + 1], m.indices[t + 2]}), m.vertices.size());
      const MeshVertex& a = m.vertices[m.indices[t]];
      const MeshVertex& b2 = m.vertices[m.indices[t + 1]];
      const MeshVertex& c = m.vertices[m.indices[t + 2]];
      const Vec3 g = cross(b2.position - a.position, c.position - a.position);
      ASSERT_GT(length(g), 1e-7f) << "level " << l << " degenerate triangle " << t / 3;
      ASSERT_GT(dot(g, a.normal + b2.normal + c.normal), 0.0f) << "level " << l << " triangle " << t / 3;
    }
  }
}

TEST(MeshDetail, RoundShapesLoseTrianglesAndFlatOnesStayTheSame) {
  // Multiplying both sides keeps the comparison in whole numbers: with 300 triangles in the full
  // mesh, the coarsest level may have at most 199.
  for (MeshShape shape : {MeshShape::Sphere, MeshShape::LeafyTree, MeshShape::Wheel, MeshShape::Marker,
                          MeshShape::Cylinder})
    EXPECT_LT(build_mesh(shape, kMeshDetailLevels - 1).triangle_count() * 3,
              build_mesh(shape).triangle_count() * 2)
        << mesh_shape_name(shape) << ": the coarsest level keeps under two thirds";
  for (MeshShape shape : {MeshShape::Box, MeshShape::Plane, MeshShape::Ramp, MeshShape::Arrow,
                          MeshShape::TrackedVehicle})
    EXPECT_EQ(build_mesh(shape, kMeshDetailLevels - 1), build_mesh(shape)) << mesh_shape_name(shape);
}

TEST(MeshDetail, ASphereOutlineFallsInsideTheFullOneByItsReportedError) {
  // The midpoints of the outline's chords sink below the full mesh's by at
  // most the reported error.
  auto deepest_chord = [](int level) {
    const MeshData m = build_mesh(MeshShape::Sphere, level);
    float deepest = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3)
      for (int k = 0; k < 3; ++k) {
        const Vec3 a = m.vertices[m.indices[t + k]].position;
        const Vec3 b = m.vertices[m.indices[t + (k + 1) % 3]].position;
        // Along a parallel or along a meridian: the edges of the outline.
        const bool parallel = std::fabs(a.y - b.y) < 1e-5f;
        // Two points share a meridian when their x, z directions are parallel (cross product near
        // 0) and on the same side of the axis (dot product not negative). A pole has x = z = 0 and
        // so passes with any neighbour. Diagonals inside a quad fail both tests and are left out.
        const bool meridian = std::fabs(a.x * b.z - a.z * b.x) < 1e-5f && a.x * b.x + a.z * b.z >= 0;
        // The sphere's radius is 0.5, so this is how far the chord's midpoint sinks below the true
        // surface. A chord spanning 45 degrees of the equator sinks 0.5 * (1 - cos 22.5°), about
        // 0.038.
        if (parallel || meridian) deepest = std::max(deepest, 0.5f - length((a + b) * 0.5f));
      }
    return deepest;
  };
  const auto error = silhouette_errors(MeshShape::Sphere);
  const float full = deepest_chord(0);
  ASSERT_GT(full, 0.0f);
  for (int l = 1; l < kMeshDetailLevels; ++l) {
    EXPECT_GT(deepest_chord(l), full) << "level " << l << " is coarser";
    EXPECT_LE(deepest_chord(l) - full, error[l] + 1e-5f) << "level " << l;
  }
}

/// Distance along the ray to the nearest triangle it hits (both faces), or
/// -1.
float nearest_hit(const MeshData& m, Vec3 from, Vec3 dir) {
  float best = -1;
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const Vec3 a = m.vertices[m.indices[t]].position;
    const Vec3 e1 = m.vertices[m.indices[t + 1]].position - a, e2 = m.vertices[m.indices[t + 2]].position - a;
    // Solves from + d * dir = a + u * e1 + v * e2 by Cramer's rule (the Möller-Trumbore method);
    // the point is inside the triangle when u and v are not negative and add up to at most 1.
    const Vec3 p = cross(dir, e2);
    const float det = dot(e1, p);
    // A determinant near 0 means the ray runs parallel to the triangle's plane, and dividing by it
    // would give meaningless values. Taking the absolute value lets both faces count.
    if (std::fabs(det) < 1e-9f) continue;
    const Vec3 s = from - a;
    const float u = dot(s, p) / det;
    if (u < 0 || u > 1) continue;
    const Vec3 q = cross(s, e1);
    const float v = dot(dir, q) / det;
    if (v < 0 || u + v > 1) continue;
    const float d = dot(e2, q) / det;
    // Hits behind the start have a negative d and are dropped. A negative best means nothing has
    // been hit yet, so the first hit is always taken.
    if (d > 0 && (best < 0 || d < best)) best = d;
  }
  return best;
}

TEST_P(EveryShape, AnOpaqueMeshShowsWhatTheWholeOneShowsWithNoMoreTriangles) {
  // Rays from all round the shape towards points inside its bounds: each
  // meets the opaque mesh where it meets the whole one.
  const MeshShape shape = GetParam().shape;
  for (int l = 0; l < kMeshDetailLevels; ++l) {
    const MeshData whole = build_mesh(shape, l);
    const MeshData opaque = build_opaque_mesh(shape, l);
    // The opaque mesh may only drop indices; its vertex list has to stay identical to the whole
    // mesh's.
    ASSERT_EQ(opaque.vertices, whole.vertices);
    ASSERT_LE(opaque.triangle_count(), whole.triangle_count());
    if (whole.indices.empty()) continue;
    const Bounds b = whole.bounds();
    const Vec3 centre = (b.min + b.max) * 0.5f, size = b.max - b.min;
    // The box reaches half its diagonal from the centre, so a start a full diagonal plus 1 away is
    // outside the shape.
    const float reach = length(size) + 1;
    // A fixed seed gives the same 400 rays on every run, so a failing ray number can be
    // reproduced.
    uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result is at least
      // 0 and strictly below 1.
      return float(seed >> 8) / float(1 << 24);
    };
    int hits = 0;
    for (int r = 0; r < 400; ++r) {
      // A uniform height together with a uniform angle spreads the starts evenly over the sphere,
      // without crowding at the poles.
      const float th = 2 * kPi * next(), z = 2 * next() - 1;
      const Vec3 from = centre + Vec3{std::sqrt(1 - z * z) * std::cos(th), z, std::sqrt(1 - z * z) * std::sin(th)} * reach;
      const Vec3 to = b.min + Vec3{size.x * next(), size.y * next(), size.z * next()};
      const Vec3 dir = normalize(to - from);
      // A miss is -1 in both meshes, so the comparison also catches a ray that passes through a
      // hole left by a wrongly removed triangle.
      const float want = nearest_hit(whole, from, dir);
      hits += want > 0;
      EXPECT_NEAR(nearest_hit(opaque, from, dir), want, 1e-3f) << "level " << l << " ray " << r;
    }
    // Rays that miss both meshes agree trivially, so enough of the 400 must really hit for the
    // comparison to mean something.
    EXPECT_GT(hits, 50) << "level " << l;
  }
}

TEST(MeshDetail, OpaqueMeshesLeaveOutWhatTheirSolidPartsHide) {
  // A crown of clumps round the trunk's top, rims pressed into the tyre.
  for (MeshShape shape : {MeshShape::LeafyTree, MeshShape::Wheel, MeshShape::StreetLamp})
    EXPECT_LT(build_opaque_mesh(shape, 0).triangle_count(), build_mesh(shape).triangle_count())
        << mesh_shape_name(shape);
  // Under three quarters must remain: of 400 triangles, at most 299.
  EXPECT_LT(build_opaque_mesh(MeshShape::LeafyTree, 0).triangle_count() * 4,
            build_mesh(MeshShape::LeafyTree).triangle_count() * 3);
  for (MeshShape shape : {MeshShape::Box, MeshShape::Sphere, MeshShape::Cylinder, MeshShape::Plane})
    EXPECT_EQ(build_opaque_mesh(shape, 0), build_mesh(shape)) << mesh_shape_name(shape) << ": one solid";
}

struct DetailCase {
  MeshShape shape;
  float size;        // uniform scale
  float distance_m;  // from the camera
  int level;
};

// A 720-pixel-high view with a 60 degree field: 623.5 px a metre at 1 m.
constexpr float kFocalPx = 360.0f / 0.57735f;

// What decides the level is pixels per mesh unit, size * kFocalPx / distance. A sphere of size 1
// has about 125 at 5 m (level 0), 31 at 20 m (level 1) and 10 at 60 m (level 2); at size 4 it
// still has about 42 at 60 m, hence level 1.
const DetailCase kDetailCases[] = {
    {MeshShape::Sphere, 1, 5, 0},
    {MeshShape::Sphere, 1, 20, 1},
    {MeshShape::Sphere, 1, 60, 2},
    {MeshShape::Sphere, 4, 60, 1},    // a larger one keeps its detail further out
    {MeshShape::Sphere, 4, 15, 0},
    {MeshShape::LeafyTree, 1, 30, 0},
    {MeshShape::LeafyTree, 1, 200, 1},
    {MeshShape::LeafyTree, 1, 400, 2},
    {MeshShape::Wheel, 0.9f, 3, 0},
    {MeshShape::Wheel, 0.9f, 80, 2},
    {MeshShape::Box, 1, 1000, 0},     // nothing round: always the full mesh
    {MeshShape::Vehicle, 1, 2, 0},
};

class DetailChoice : public ::testing::TestWithParam<DetailCase> {};

// The box row adds a condition to the name: its levels all report error 0, so every one is within
// tolerance at 1000 m, yet level 0 must be chosen. A coarser level is expected only where it
// really is coarser.
TEST_P(DetailChoice, PicksTheCoarsestLevelWithinHalfAPixel) {
  const DetailCase& c = GetParam();
  const auto error = silhouette_errors(c.shape);
  const int level = mesh_detail_for(error, c.size * kFocalPx / c.distance_m);
  EXPECT_EQ(level, c.level) << mesh_shape_name(c.shape) << " x" << c.size << " at " << c.distance_m << " m";
  EXPECT_LE(error[level] * c.size * kFocalPx / c.distance_m, kMeshDetailTolerance_px);
}

// Without a name function gtest numbers these cases by row, so inserting a row renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Cases, DetailChoice, ::testing::ValuesIn(kDetailCases));

}  // namespace
}  // namespace rw::render
