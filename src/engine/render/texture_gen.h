// texture_gen: the procedural textures, one RGBA image per TextureKind.
//
// Made once at start-up from fixed seeds, so every run and every machine gets
// the same pixels. Every image tiles seamlessly (the noise lattice wraps at
// the image size). Colour channels hold the albedo; alpha holds glossiness
// (0 matte .. 255 mirror-like) for the renderer's highlight, not opacity.
// Pure C++, no GL.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/render_list.h"

namespace rw::render {

struct TextureImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // row-major, top row first, 4 bytes per pixel

  const uint8_t* pixel(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

inline constexpr int kTextureSize_px = 256;

/// `size_px` must be a power of two >= 16.
TextureImage generate_texture(TextureKind kind, int size_px = kTextureSize_px);

/// The image at half the size, each pixel the mean of a 2x2 block (mipmaps
/// are made here, not by the driver, which is slow at it in software).
/// `image` must be at least 2x2 with even sides.
TextureImage half_size(const TextureImage& image);

const char* texture_kind_name(TextureKind kind);

}  // namespace rw::render
