// texel_hash: the integer hash behind every procedural texture's noise, so
// that the ground, road and sky textures draw on one source of randomness.
// Pure C++, no GL.
#pragma once

#include <cstdint>

namespace rw::render {

/// A well-mixed 32-bit hash of a lattice point and a seed.
inline uint32_t texel_hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ (h >> 15);
}

}  // namespace rw::render
