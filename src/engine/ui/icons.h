// icons: the named vector pictures drawn on buttons and panels.
//
// Each icon is a list of filled triangles in a unit square (0..1 on both axes,
// y down), made once from bars, discs, arcs and polygons, and drawn in one
// colour. place_icon() fits one into a screen rect: the largest centred square
// inside it, so an icon keeps its shape on any button. The renderer draws the
// triangles as they are (no outline, no texture).
//
// Names (scene data and code use these; they do not change):
//   pause help camera forward reverse brake steer_left steer_right sprinkler
//   unload lamp retry next home settings recover play back lock store check
//   close star left right
// Depends on engine/math.h only.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace rw {

/// The icon's triangles (three vertices each) in its unit square, or null
/// when no icon has that name.
const std::vector<Vec2>* icon_triangles(std::string_view name);

/// Every icon name, in the order of the list above.
const std::vector<std::string>& icon_names();

/// `unit` (a unit-square triangle list) scaled into the largest square centred
/// in the rect at (x, y) of size w × h, in that rect's units.
std::vector<Vec2> place_icon(std::span<const Vec2> unit, float x, float y, float w, float h);

}  // namespace rw
