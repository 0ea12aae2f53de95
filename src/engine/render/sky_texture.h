// sky_texture: the sky's noise, made once at start-up from a fixed seed.
//
// One square RGBA image that tiles seamlessly: r is cloud noise (several
// octaves, fine detail), g a smooth low-frequency profile for the horizon's
// ridges; b and a are unused (255). Pure C++, no GL.
#pragma once

#include "engine/render/texture_gen.h"

namespace rw::render {

inline constexpr int kSkyTextureSize_px = 256;

/// `size_px` must be a power of two >= 16.
TextureImage generate_sky_texture(int size_px = kSkyTextureSize_px);

}  // namespace rw::render
