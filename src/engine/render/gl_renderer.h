// gl_renderer: the Renderer on OpenGL 3.3 core (or GL ES 3.0) via libepoxy.
//
// Needs a current GL context (Window::open makes one) for its whole life:
// destroy it before the window. At creation it builds
// every shape's mesh into one vertex buffer, uploads the procedural textures
// as one texture array and bakes the glyph atlas. A frame is: opaque
// instances in one instanced draw per shape, the sky gradient at the far
// plane, blended instances back to front, then the UI in one draw.
// Instances outside the view or past opaque fog are skipped. No shadows. GL types stay in the .cpp.
#pragma once

#include <memory>
#include <string>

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

  /// Draw calls issued by the last render (scene and UI).
  int last_draw_calls() const;
  /// Instances the last render drew after culling those outside the view or
  /// beyond opaque fog (emissive ones are only culled at the far plane).
  int last_drawn_instances() const;

  struct Impl;

 private:
  explicit GlRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace rw::render
