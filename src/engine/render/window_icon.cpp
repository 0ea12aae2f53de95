/*
 * Turns PNG bytes in memory into RGBA pixels with stb_image, which is compiled into this file with
 * its PNG reader alone.
 */
#include "engine/render/window_icon.h"

#include <climits>

// Static: the tests link their own copy of stb_image beside this one.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace rw::render {

bool decode_png(std::span<const unsigned char> png, PixelImage& out, std::string* error) {
  // stb_image takes the length as an int, so a larger size must be refused before the cast below.
  if (png.empty() || png.size() > size_t(INT_MAX)) {
    if (error) *error = "no PNG data";
    return false;
  }
  int w = 0, h = 0, channels = 0;
  // The final 4 makes stb_image expand grey or RGB files to four channels, which the size computed
  // below relies on.
  unsigned char* pixels = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &channels, 4);
  if (!pixels) {
    if (error) *error = std::string("not a PNG image: ") + stbi_failure_reason();
    return false;
  }
  out.width = w;
  out.height = h;
  // Widening w first keeps the product out of int arithmetic; 128 x 128 gives 65536 bytes.
  out.rgba.assign(pixels, pixels + size_t(w) * h * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace rw::render
