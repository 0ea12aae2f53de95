// gl_renderer: the Renderer on OpenGL 3.3 core (or GL ES 3.0) via libepoxy.
//
// Needs a current GL context (Window::open makes one) for its whole life:
// destroy it before the window. At creation it builds
// every shape's mesh into one vertex buffer, uploads the procedural textures
// as one texture array and bakes the glyph atlas. A frame is: opaque
// instances in one instanced draw per shape (without a texture fetch for a
// shape with no textured instance in view), the ground after them; shadows on the ground (each
// caster's mesh flattened along the light onto the plane at its base, one
// draw per shape, a pixel darkened once through the stencil, and a soft
// contact patch under each vehicle); the sky (gradient, sun, clouds, distant
// hills) at the far plane; blended instances back to front; particles as
// camera-facing specks in one instanced draw (gl_particles), all into the
// scene's own target; then that target copied into the window (which has
// colour only), stretched below a render scale of 1; last the UI at the
// window's size in one draw per run of items sharing a fragment program
// (flat, glyphs, or corners and textures) and sprite. Instances
// outside the view or past opaque fog are skipped; round shapes small on
// screen draw a coarser mesh whose outline stays within half a pixel of the
// full one's (mesh_builder's levels of detail). GL types stay in the .cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/renderer.h"

namespace rw::render {

class GlRenderer final : public Renderer {
 public:
  /// Null and `error` set when shaders, font or GL objects cannot be made.
  static std::unique_ptr<GlRenderer> create(int width_px, int height_px, std::string* error);
  ~GlRenderer() override;

  void set_viewport(int width_px, int height_px) override;
  int viewport_width() const override;
  int viewport_height() const override;
  void render(const RenderList& scene, const UiDrawList& ui) override;
  void finish() override;
  int create_sprite(const PixelImage& image) override;
  TextSize measure_text(std::string_view text, float size_px, bool bold = false) const override;
  std::string renderer_string() const override;
  bool read_pixels(PixelImage& out, std::string* error) override;
  /// automatic_render_scale_for the driver's renderer string.
  float automatic_render_scale() const override;
  /// Passes: prepare (culling, grouping, upload, the sky drawn small), opaque,
  /// shadows, sky, blended, particles, upscale (the scene's copy into the
  /// window, not counted), ui; each ends with glFinish
  /// while timing is on. The summary gives each pass's median time and, in
  /// brackets, its median draws, triangles, state changes, bytes uploaded,
  /// pixels written and (where the driver counts them) fragments shaded.
  void set_pass_timing(bool on) override;
  std::string pass_timing_summary() const override;

  /// Draw calls issued by the last render (scene and UI).
  int last_draw_calls() const;
  /// Instances the last render drew after culling those outside the view or
  /// beyond opaque fog (emissive ones are only culled at the far plane).
  int last_drawn_instances() const;
  /// Shadows and contact patches (on by default).
  void set_shadows(bool on);
  /// Instances that cast a shadow in the last render.
  int last_shadow_casters() const;
  /// Coarser meshes for round shapes small on screen (on by default).
  void set_detail_levels(bool on);
  /// Triangles the last render's opaque pass drew (each instance's mesh).
  int64_t last_opaque_triangles() const;

  struct Impl;

 private:
  explicit GlRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

/// The render scale for Auto on the GL renderer named `gl_renderer`: 2/3 on
/// a software rasteriser (Mesa's llvmpipe or softpipe, SwiftShader), whose
/// frame time follows the scene's pixels (44 % of the window's at 2/3, and
/// its frames then fit 10 ms on two CPUs); 1 on a GPU.
float automatic_render_scale_for(std::string_view gl_renderer);

}  // namespace rw::render
