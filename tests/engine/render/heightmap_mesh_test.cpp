// The ground's mesh is the heightmap's surface: a vertex per grid point at its
// height and dirt share, triangles that face up and lie on the heights
// Heightmap::height_at() gives (the surface the collider is made of too).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/heightmap.h"
#include "engine/render/mesh_builder.h"

namespace rw::render {
namespace {

class HeightmapMesh : public ::testing::Test {
 protected:
  Engine engine;
  Heightmap* grid = engine.create_object("Ground")->add_component<Heightmap>();

  /// A 5 x 4 grid, neither flat nor symmetric, so that a wrong split or
  /// a swapped axis shows.
  void uneven() {
    grid->columns = 5;
    grid->rows = 4;
    grid->heights.clear();
    grid->dirt.clear();
    for (int j = 0; j < grid->rows; ++j)
      for (int i = 0; i < grid->columns; ++i) {
        grid->heights.push_back(0.3f * float(i) + 0.7f * float(j * j) + ((i + j) % 2 ? 0.4f : 0.0f));
        grid->dirt.push_back(float((i * 3 + j) % 5) / 4.0f);
      }
  }
};

TEST_F(HeightmapMesh, HasAVertexAtEveryGridPointsHeightCarryingItsDirt) {
  uneven();
  const MeshData m = build_heightmap_mesh(*grid);
  // One chunk: one vertex per point.
  ASSERT_EQ(m.vertices.size(), 20u);
  int matched = 0;
  for (int j = 0; j < grid->rows; ++j)
    for (int i = 0; i < grid->columns; ++i)
      for (const MeshVertex& v : m.vertices) {
        if (std::fabs(v.position.x - (-0.5f + i / 4.0f)) > 1e-6f || std::fabs(v.position.z - (-0.5f + j / 3.0f)) > 1e-6f)
          continue;
        EXPECT_FLOAT_EQ(v.position.y, grid->at(i, j));
        EXPECT_FLOAT_EQ(v.blend, grid->dirt_at(i, j));
        EXPECT_NEAR(v.uv.x, i / 4.0f, 1e-6f);
        EXPECT_NEAR(v.uv.y, j / 3.0f, 1e-6f);
        EXPECT_EQ(v.slot, 0);
        EXPECT_GT(v.normal.y, 0.0f);
        EXPECT_NEAR(length(v.normal), 1.0f, 1e-5f);
        ++matched;
      }
  EXPECT_EQ(matched, 20);
  EXPECT_EQ(m.triangle_count(), 4u * 3u * 2u);
}

TEST_F(HeightmapMesh, TrianglesFaceUpAndLieOnTheHeightsOfTheSurface) {
  uneven();
  const MeshData m = build_heightmap_mesh(*grid);
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const Vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
               c = m.vertices[m.indices[t + 2]].position;
    EXPECT_GT(cross(b - a, c - a).y, 0.0f) << "triangle " << t / 3 << " faces down";
    // Points inside the triangle, near each corner and at its centre.
    for (Vec3 w : {Vec3{1, 1, 1}, Vec3{4, 1, 1}, Vec3{1, 4, 1}, Vec3{1, 1, 4}}) {
      const float sum = w.x + w.y + w.z;
      const Vec3 p = (a * w.x + b * w.y + c * w.z) * (1.0f / sum);
      EXPECT_NEAR(grid->height_at(p.x, p.z), p.y, 1e-4f) << "triangle " << t / 3;
    }
  }
}

TEST_F(HeightmapMesh, ChunksCoverEveryTriangleOnceInOrderAndBoundTheirVertices) {
  // 39 x 19 cells: chunks of 16, 16 and 7 cells across, 16 and 3 deep.
  grid->columns = 40;
  grid->rows = 20;
  for (int j = 0; j < grid->rows; ++j)
    for (int i = 0; i < grid->columns; ++i) grid->heights.push_back(std::sin(0.3f * float(i)) * 2 + 0.1f * float(j));
  const MeshData m = build_heightmap_mesh(*grid);
  ASSERT_EQ(m.chunks.size(), 6u);
  uint32_t next = 0;
  for (const MeshChunk& c : m.chunks) {
    EXPECT_EQ(c.first_index, next);
    EXPECT_GT(c.index_count, 0u);
    EXPECT_EQ(c.index_count % 3, 0u);
    for (uint32_t k = c.first_index; k < c.first_index + c.index_count; ++k) {
      const Vec3 p = m.vertices[m.indices[k]].position;
      EXPECT_TRUE(p.x >= c.bounds.min.x && p.x <= c.bounds.max.x && p.y >= c.bounds.min.y &&
                  p.y <= c.bounds.max.y && p.z >= c.bounds.min.z && p.z <= c.bounds.max.z)
          << "index " << k << " outside its chunk";
    }
    next = c.first_index + c.index_count;
  }
  // Each chunk has its own copy of the points on its border: (17 + 17 + 8) x (17 + 4).
  EXPECT_EQ(m.vertices.size(), 42u * 21u);
  EXPECT_EQ(next, m.indices.size());
  EXPECT_EQ(m.triangle_count(), 39u * 19u * 2u);
}

TEST_F(HeightmapMesh, WithoutDirtTheGroundIsAllGrass) {
  uneven();
  grid->dirt.clear();
  for (const MeshVertex& v : build_heightmap_mesh(*grid).vertices) EXPECT_EQ(v.blend, 0.0f);
}

struct BadGrid {
  const char* name;
  int columns, rows;
  size_t heights, dirt;
};

class HeightmapMeshOfABadGrid : public HeightmapMesh, public ::testing::WithParamInterface<BadGrid> {};

TEST_P(HeightmapMeshOfABadGrid, IsEmptyAndHeightsAreZero) {
  const BadGrid& c = GetParam();
  grid->columns = c.columns;
  grid->rows = c.rows;
  grid->heights.assign(c.heights, 2.0f);
  grid->dirt.assign(c.dirt, 0.5f);
  EXPECT_FALSE(grid->valid());
  const MeshData m = build_heightmap_mesh(*grid);
  EXPECT_TRUE(m.vertices.empty());
  EXPECT_TRUE(m.indices.empty());
  EXPECT_EQ(grid->height_at(0, 0), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeightmapMeshOfABadGrid,
                         ::testing::Values(BadGrid{"OneColumn", 1, 4, 4, 0}, BadGrid{"NoRows", 3, 0, 0, 0},
                                           BadGrid{"HeightsShort", 3, 3, 8, 0},
                                           BadGrid{"DirtShort", 3, 3, 9, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rw::render
