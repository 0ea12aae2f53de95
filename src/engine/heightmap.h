// heightmap: a ground of heights on a regular grid, the data a "Heightmap"
// MeshRenderer draws and a HeightfieldCollider collides with, so that what is
// seen and what is driven on are the same surface.
//
// The grid spans the object's unit square, x and z in [-0.5, 0.5] (the
// object's scale gives its size in metres, like a Plane): `columns` points
// along x, `rows` along z, row by row from -z. `heights` are in the object's
// y units (times its scale). `dirt` (optional, one per point, 0..1) is how far
// the ground is worn to bare earth there: the renderer mixes the secondary
// material's colour in by that share.
//
// Each cell is two triangles split along the diagonal from its (-x, -z)
// corner to its (+x, +z) corner; height_at() interpolates on those triangles,
// so it gives the exact surface both the mesh and the collider are made of.
// Dependencies: engine core.
#pragma once

#include <memory>
#include <vector>

#include "engine/object.h"

namespace rw {

template <class T>
class ClassBuilder;

class Heightmap : public Component {
 public:
  int columns = 0;
  int rows = 0;
  std::vector<float> heights;  // columns * rows, row-major from -z
  std::vector<float> dirt;     // empty, or one share 0..1 per point

  /// At least 2 x 2 points, heights for each, dirt empty or one per point.
  bool valid() const;
  /// Height at the grid point (column i, row j).
  float at(int i, int j) const { return heights[size_t(j) * size_t(columns) + size_t(i)]; }
  float dirt_at(int i, int j) const {
    return dirt.empty() ? 0.0f : dirt[size_t(j) * size_t(columns) + size_t(i)];
  }
  /// Height of the surface above local (x, z) in the unit square (clamped to it).
  float height_at(float x, float z) const;

  /// Bumped by changed(); what is built from the grid is rebuilt when it moves.
  unsigned version() const { return version_; }
  void changed() { ++version_; }

  /// What a back-end built from this grid (the renderer's mesh), kept with it.
  std::shared_ptr<const void> built;
  unsigned built_version = ~0u;

  static void reflect(ClassBuilder<Heightmap>& c);

 private:
  unsigned version_ = 0;
};

}  // namespace rw
