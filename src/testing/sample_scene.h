// sample_scene: a level-sized scene and HUD built from render lists, for the
// render benchmark and the windowed tests (and a look check of the renderer).
// Part of the testing library, which the program does not link.
// Deterministic; depends only on render_list.h.
#pragma once

#include "engine/render/render_list.h"

namespace rw::render {

/// Grass ground, a road of `road_patches` patches (finished carpet behind,
/// mud ahead, tar at the working edge), `props` props along it (lamps, cones,
/// trees, trucks), the player's paver with scrolling tracks, the current
/// marker and the guidance arrow. Camera behind the paver.
RenderList sample_level_scene(float time_s, int road_patches = 40, int props = 60);

/// A game-play HUD: objective text, countdown, buttons, a progress bar.
UiDrawList sample_hud(int width_px, int height_px, int seconds_left = 42);

}  // namespace rw::render
