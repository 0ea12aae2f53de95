// mesh_builder: vertex and index data for every MeshShape.
//
// Primitives are unit-sized and centred so that an instance's scale is its
// size in metres. Composed props come at a natural size in metres at scale 1
// (so that a uniform scale keeps wheels round) and stand on the origin, facing
// +z. Each vertex carries its material slot (0 main, 1 secondary, 2 glass or
// lamp) and, for moving parts, the axis and pivot it turns about. Triangles
// wind so that (b - a) x (c - a) points out of the surface. Pure C++, no GL.
//
// Extents (x, y, z), in unit space for primitives and metres for props:
//   Box            [-0.5, 0.5]^3
//   Cylinder       radius 0.5 about y, y in [-0.5, 0.5]
//   Plane          x, z in [-0.5, 0.5], y = 0, facing up
//   Ramp           [-0.5, 0.5]^3, top rising from y -0.5 at z -0.5 to y 0.5 at z 0.5
//   Arrow          x [-0.5, 0.5], y [-0.1, 0.1], z [-0.5, 0.5], points to +z
//   Sphere         radius 0.5
//   Vehicle        x [-1.1, 1.1], y [0, 1.9], z [-2, 2]     four wheels turn
//   TrackedVehicle x [-1.2, 1.2], y [0, 2.1], z [-2, 2]     tracks are slot 1
//   ConcreteTruck  x [-1.2, 1.2], y [0, 3.15], z [-3.5, 3.5] drum turns about z
//   Roller         x [-1.1, 1.1], y [0, 2.4], z [-2.2, 2.2] front drum turns
//   StreetLamp     x [-0.2, 0.2], y [0, 6.2], z [-0.2, 1.6] head towards +z
//   Marker         x, z [-1, 1], y [0, 2.3]                 ring on the ground, post
//   Tree           x, z [-1.2, 1.2], y [0, 4]
//   Cone           x, z [-0.25, 0.25], y [0, 0.8]
//   Wheel          [-0.5, 0.5]^3, axle along x     tyre slot 1, rim slot 0; rolls
//   Heightmap      x, z [-0.5, 0.5], y the heights  built per ground by build_heightmap_mesh
//   LeafyTree      x [-1.4, 1.5], z [-1.5, 1.5], y [0, 4.6]  round crown (slot 0), trunk (slot 1)
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "engine/render/render_list.h"

namespace rw {
class Heightmap;
}

namespace rw::render {

enum class SpinAxis : uint8_t { None, X, Z };

struct MeshVertex {
  Vec3 position;
  Vec3 normal;  // unit length
  Vec2 uv;
  uint8_t slot = 0;
  SpinAxis spin = SpinAxis::None;
  Vec3 spin_pivot{};
  /// Share (0..1) of slot 1's colour mixed into slot 0's at this vertex: the
  /// ground's grass worn to dirt. Slot 0 only.
  float blend = 0.0f;
  friend bool operator==(const MeshVertex&, const MeshVertex&) = default;
};

struct Bounds {
  Vec3 min{};
  Vec3 max{};
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

/// A run of a mesh's triangle list that a renderer may cull on its own.
struct MeshChunk {
  uint32_t first_index = 0;
  uint32_t index_count = 0;
  Bounds bounds;  // of its vertices, in mesh space
  friend bool operator==(const MeshChunk&, const MeshChunk&) = default;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangle list
  /// Empty, or runs covering `indices` in order, each triangle once (large
  /// meshes: the ground).
  std::vector<MeshChunk> chunks;
  friend bool operator==(const MeshData&, const MeshData&) = default;

  Bounds bounds() const;
  size_t triangle_count() const { return indices.size() / 3; }
};

MeshData build_mesh(MeshShape shape);

/// Levels of detail: 0 is build_mesh(shape); each further level gives round
/// parts (discs, tubes, cones, spheres, rings) fewer segments, for instances
/// small on screen. Shapes without round parts are the same at every level.
inline constexpr int kMeshDetailLevels = 3;
/// `shape` at `detail` (0..kMeshDetailLevels - 1, clamped). `silhouette_error`,
/// when given, gets how far (mesh units) its outline falls inside level 0's
/// at most. A coarser round part keeps its vertices on the same circles, so
/// where its segments fall differently it may reach a little past level 0's
/// bounds.
MeshData build_mesh(MeshShape shape, int detail, float* silhouette_error = nullptr);
/// build_mesh without the triangles lying wholly inside another closed,
/// convex part of the shape (a trunk's top in the crown, a rim's inner face
/// in the tyre): never seen when the shape is drawn opaque, but seen through
/// a translucent one.
MeshData build_opaque_mesh(MeshShape shape, int detail, float* silhouette_error = nullptr);
/// A level's outline may move this far (pixels) from the full mesh's: a
/// switch between levels stays below what the eye sees move.
inline constexpr float kMeshDetailTolerance_px = 0.5f;
/// The coarsest level whose silhouette error (per level, mesh units) covers
/// at most kMeshDetailTolerance_px at `px_per_unit` pixels per mesh unit; 0
/// for a shape with nothing round (no error at any level).
int mesh_detail_for(const std::array<float, kMeshDetailLevels>& silhouette_error, float px_per_unit);

/// The ground of a Heightmap (engine/heightmap.h): one vertex per grid point
/// with a smooth normal, uv 0..1 across the grid, the dirt share as the
/// vertex's blend, cells split as the heightmap's height_at() says, the
/// triangles in chunks of up to kHeightmapChunkCells x kHeightmapChunkCells
/// cells. Empty for an invalid grid.
MeshData build_heightmap_mesh(const Heightmap& grid);
inline constexpr int kHeightmapChunkCells = 16;

/// Colour of slot 1 when an instance names no secondary material (trunks are
/// brown, everything else dark rubber grey).
Color default_secondary_color(MeshShape shape);

const char* mesh_shape_name(MeshShape shape);

}  // namespace rw::render
