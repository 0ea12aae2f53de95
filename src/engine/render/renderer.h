// renderer: the interface the game draws through, one frame at a time.
//
// Two implementations: GlRenderer (OpenGL 3.3 / ES 3.0, in a Window) and
// NullRenderer (headless, records what it was asked to draw). Per frame:
// render(scene, ui), then the window swaps. Pixel read-back and screenshots
// see the frame last rendered and must come before the swap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/font.h"
#include "engine/render/render_list.h"

namespace rw::render {

struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // top row first

  const uint8_t* pixel(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  /// Size of the drawable in pixels; UI coordinates use the same pixels.
  virtual void set_viewport(int width_px, int height_px) = 0;
  virtual int viewport_width() const = 0;
  virtual int viewport_height() const = 0;

  /// Draws the scene, then the UI commands in order over it.
  virtual void render(const RenderList& scene, const UiDrawList& ui) = 0;
  /// Blocks until the frame's drawing has finished (frame-time measurement).
  virtual void finish() = 0;

  /// Keeps an RGBA picture for UiImage::sprite; returns its id (>= 0), or -1
  /// for an empty or malformed image.
  virtual int create_sprite(const PixelImage& image) = 0;

  virtual TextSize measure_text(std::string_view text, float size_px, bool bold = false) const = 0;
  /// The GL_RENDERER string, or "null" for the headless renderer.
  virtual std::string renderer_string() const = 0;

  /// The frame last rendered; false (and `error`) when there is none.
  virtual bool read_pixels(PixelImage& out, std::string* error) = 0;
  /// read_pixels written as a PNG file.
  bool save_screenshot(const std::string& path, std::string* error);

  /// Share of the window's pixels the 3D scene is drawn at before it is
  /// scaled up to the window: 1, 0.75, 2/3 or 0.5 (anything else snaps to
  /// the nearest of them; 2/3 is only the GL renderer's Auto). The UI is always drawn at the window's size, and
  /// read_pixels gives the window's size whatever the scale.
  void set_render_scale(float fraction);
  float render_scale() const { return render_scale_; }
  /// The scale drawn at when the player leaves it to the program (the GL renderer lowers it on a software rasteriser).
  virtual float automatic_render_scale() const { return 1.0f; }

  /// Timing of the renderer's passes (each waits for the GPU, so frames get
  /// slower while it is on): for benchmarks. Off by default.
  virtual void set_pass_timing(bool on) { (void)on; }
  /// One line naming each pass with its median in ms over the frames timed,
  /// empty when nothing was timed.
  virtual std::string pass_timing_summary() const { return {}; }

 private:
  float render_scale_ = 1.0f;
};

/// The render scale `fraction` snaps to: 1, 0.75, 2/3 or 0.5.
float snap_render_scale(float fraction);

/// Writes RGBA pixels (top row first) as a PNG.
bool write_png(const std::string& path, const PixelImage& image, std::string* error);

}  // namespace rw::render
