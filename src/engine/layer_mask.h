// layer_mask: a set of object layers (0..31) as bits, bit n for layer n, as
// ray casts take them. Scene data writes one as a bit mask (a number from 0 to
// 4294967295) or as a list of layer numbers.
#pragma once

#include <cstdint>

namespace rw {

struct LayerMask {
  std::uint32_t bits = 0;

  constexpr LayerMask() = default;
  // Implicit both ways: a field of this type reads and writes as the number.
  constexpr LayerMask(std::uint32_t mask_bits) : bits(mask_bits) {}  // NOLINT
  constexpr operator std::uint32_t() const { return bits; }           // NOLINT

  constexpr bool contains(int layer) const { return layer >= 0 && layer < 32 && ((bits >> layer) & 1u) != 0; }
};

}  // namespace rw
