#include "engine/render/ui_triangles.h"

namespace rw::render {

namespace {
// Half size of the rect test: larger than any screen, so nothing is cut.
constexpr float kNoCut_px = 1e6f;
}  // namespace

size_t append_ui_triangles(const UiTriangles& t, std::vector<float>& out) {
  if (t.color.a <= 0) return 0;
  const size_t n = t.vertices.size() / 3 * 3;
  const Color c = t.color;
  out.reserve(out.size() + n * kUiVertexFloats);
  for (size_t i = 0; i < n; ++i) {
    const Vec2 p = t.vertices[i];
    out.insert(out.end(), {p.x, p.y, 0, 0, c.r, c.g, c.b, c.a, 0, 0, kNoCut_px, kNoCut_px, 0, 0, 0, 0});
  }
  return n;
}

}  // namespace rw::render
