/*
 * Fills a square RGBA image with two separate fractal noises, one in red and one in green. Each
 * pixel centre becomes (u, v), fractal sums octaves of value_noise, and each octave blends hashed
 * corners of a wrapping lattice. Nothing but the size and the fixed seeds goes in, so equal sizes
 * give equal images.
 */
#include "engine/render/sky_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/render/texel_hash.h"

namespace rw::render {
namespace {

/// Value noise on a lattice of `cells` per side that wraps, at (u, v) in 0..1.
float value_noise(float u, float v, int cells, uint32_t seed) {
  const float x = u * cells, y = v * cells;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  auto at = [&](int i, int j) {
    // At the far edge x0 + 1 equals cells and wraps to 0, so the last cell blends into the first
    // and the tile joins up.
    const uint32_t wi = static_cast<uint32_t>(((i % cells) + cells) % cells);
    const uint32_t wj = static_cast<uint32_t>(((j % cells) + cells) % cells);
    return (texel_hash(wi, wj, seed) & 0xffffu) / 65535.0f;
  };
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

float fractal(float u, float v, int base_cells, int octaves, uint32_t seed) {
  float sum = 0, weight = 0, amp = 1;
  for (int o = 0; o < octaves; ++o) {
    // Doubling keeps the cell count whole, so each octave still wraps: base 4 gives 4, 8, 16, 32,
    // 64.
    sum += amp * value_noise(u, v, base_cells << o, seed + o);
    weight += amp;
    amp *= 0.5f;
  }
  return sum / weight;
}

}  // namespace

TextureImage generate_sky_texture(int size_px) {
  TextureImage img;
  img.width = img.height = size_px;
  img.rgba.resize(size_t(size_px) * size_px * 4);
  for (int y = 0; y < size_px; ++y)
    for (int x = 0; x < size_px; ++x) {
      const float u = (x + 0.5f) / size_px, v = (y + 0.5f) / size_px;
      uint8_t* p = &img.rgba[(size_t(y) * size_px + x) * 4];
      p[0] = static_cast<uint8_t>(std::clamp(fractal(u, v, 4, 5, 11), 0.0f, 1.0f) * 255 + 0.5f);
      p[1] = static_cast<uint8_t>(std::clamp(fractal(u, v, 6, 3, 29), 0.0f, 1.0f) * 255 + 0.5f);
      p[2] = p[3] = 255;
    }
  return img;
}

}  // namespace rw::render
