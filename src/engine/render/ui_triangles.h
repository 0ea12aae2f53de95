// ui_triangles: filled UI triangles (vector icons) as vertices of the UI pass.
//
// The UI pass draws one vertex stream (shaders/ui.vert): position 2, uv 2,
// colour 4, rect 4 (offset from the shape's centre, half size), params 4
// (corner radius, mode, texture layer, unused). Triangles are flat colour
// (mode 0) with a rect test that always passes, so they are drawn as given.
// Pure C++: the GL renderer uploads what this writes.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/render/render_list.h"

namespace rw::render {

inline constexpr int kUiVertexFloats = 16;

/// Appends the complete triangles of `t` to `out`; returns the vertices added.
size_t append_ui_triangles(const UiTriangles& t, std::vector<float>& out);

}  // namespace rw::render
