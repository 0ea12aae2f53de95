// null_renderer: the headless Renderer for tests and the headless runner.
//
// Draws nothing; keeps the last frame's scene and UI lists and counts frames
// so tests can check what the game asked for (shapes, camera, texts). A list
// built in place on the one it keeps (see RenderList::revision) is recorded
// by copying only what changed. Text is
// measured with the real font atlas, baked on first use, so layouts match the
// window; without the font files it falls back to 0.55 em per code point.
// Keeps no pixels: read_pixels fails.
#pragma once

#include <array>
#include <memory>

#include "engine/render/renderer.h"

namespace rw::render {

class NullRenderer final : public Renderer {
 public:
  NullRenderer(int width_px = 1280, int height_px = 720);
  ~NullRenderer() override;

  void set_viewport(int width_px, int height_px) override;
  int viewport_width() const override { return width_; }
  int viewport_height() const override { return height_; }
  void render(const RenderList& scene, const UiDrawList& ui) override;
  void finish() override {}
  int create_sprite(const PixelImage& image) override;
  TextSize measure_text(std::string_view text, float size_px, bool bold = false) const override;
  std::string renderer_string() const override { return "null"; }
  bool read_pixels(PixelImage& out, std::string* error) override;
  float automatic_render_scale() const override { return automatic_scale_; }

  /// What automatic_render_scale answers, 1 until set: a test's stand-in for
  /// a renderer that picks a lower scale.
  void set_automatic_render_scale(float fraction) { automatic_scale_ = fraction; }

  int frames() const { return frames_; }
  /// Instances of a shape in the last frame.
  int count(MeshShape shape) const { return shape_counts_[static_cast<int>(shape)]; }
  const RenderList& last_scene() const { return scene_; }
  const CameraDesc& last_camera() const { return scene_.camera; }
  const UiDrawList& last_ui() const { return ui_; }
  /// Texts of the last frame's UI, in drawing order.
  std::vector<std::string> texts() const;
  /// Whether any text of the last frame contains `part`.
  bool shows_text(std::string_view part) const;
  /// Alpha of the last fade command of the last frame, 0 without one.
  float fade_alpha() const;
  int sprite_count() const { return static_cast<int>(sprite_sizes_.size()); }

 private:
  void record(const RenderList& scene);
  void record(const UiDrawList& ui);

  int width_, height_;
  int frames_ = 0;
  float automatic_scale_ = 1.0f;
  std::array<int, kMeshShapeCount> shape_counts_{};
  std::vector<std::pair<int, int>> sprite_sizes_;
  RenderList scene_;
  UiDrawList ui_;
  mutable std::unique_ptr<FontAtlas> font_;
  mutable bool font_tried_ = false;
};

}  // namespace rw::render
