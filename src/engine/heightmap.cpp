/*
 * Checks a height grid's sizes, interpolates its surface height at a point, and names the fields
 * scene data can fill.
 */
#include "engine/heightmap.h"

#include <algorithm>
#include <cmath>

#include "engine/field_readers.h"
#include "engine/registry.h"

namespace rw {

bool Heightmap::valid() const {
  if (columns < 2 || rows < 2) return false;
  // Widened before multiplying, so a large grid cannot overflow int.
  const size_t n = size_t(columns) * size_t(rows);
  return heights.size() == n && (dirt.empty() || dirt.size() == n);
}

float Heightmap::height_at(float x, float z) const {
  // at() checks no bounds, so an inconsistent grid must stop here.
  if (!valid()) return 0.0f;
  const float gx = std::clamp(x + 0.5f, 0.0f, 1.0f) * float(columns - 1);
  const float gz = std::clamp(z + 0.5f, 0.0f, 1.0f) * float(rows - 1);
  // Keeps i + 1 on the grid at the far edge: 5 columns, x = 0.5 gives gx = 4, i = 3, fx = 1.
  const int i = std::min(int(gx), columns - 2), j = std::min(int(gz), rows - 2);
  const float fx = gx - float(i), fz = gz - float(j);
  const float h00 = at(i, j), h10 = at(i + 1, j), h01 = at(i, j + 1), h11 = at(i + 1, j + 1);
  // Split along (i, j)-(i + 1, j + 1): below the diagonal the triangle holds (i + 1, j).
  if (fx >= fz) return h00 + (h10 - h00) * fx + (h11 - h10) * fz;
  // On the diagonal (fx == fz) both formulas agree, so the surface has no step.
  return h00 + (h11 - h01) * fx + (h01 - h00) * fz;
}

void Heightmap::reflect(ClassBuilder<Heightmap>& c) {
  c.field("columns", &Heightmap::columns)
      .field("rows", &Heightmap::rows)
      .field("heights", &Heightmap::heights)
      .field("dirt", &Heightmap::dirt);
}

}  // namespace rw
