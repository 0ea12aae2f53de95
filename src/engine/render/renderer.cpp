/*
 * Renderer code shared by the implementations: a screenshot goes from read_pixels to write_png,
 * with the error text of whichever step fails, and render scales snap to fixed steps.
 */
#include "engine/render/renderer.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace rw::render {

bool write_png(const std::string& path, const PixelImage& image, std::string* error) {
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() < size_t(image.width) * image.height * 4) {
    if (error) *error = "no pixels to write";
    return false;
  }
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

float snap_render_scale(float fraction) {
  constexpr float kTwoThirds = 2.0f / 3.0f;
  // Cuts lie midway between neighbouring steps, about 0.583, 0.708 and 0.875: 0.6 gives 2/3, 0.72
  // gives 0.75, and anything from 0.875 up gives 1.
  if (!(fraction > (0.5f + kTwoThirds) / 2)) return 0.5f;  // NaN too
  if (fraction < (kTwoThirds + 0.75f) / 2) return kTwoThirds;
  return fraction < 0.875f ? 0.75f : 1.0f;
}

void Renderer::set_render_scale(float fraction) { render_scale_ = snap_render_scale(fraction); }

bool Renderer::save_screenshot(const std::string& path, std::string* error) {
  PixelImage img;
  if (!read_pixels(img, error)) return false;
  return write_png(path, img, error);
}

}  // namespace rw::render
