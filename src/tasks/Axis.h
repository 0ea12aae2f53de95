// Axis: the local axis an ObjectRotator spins about.
#pragma once

#include <utility>

#include "engine/registry.h"

enum class Axis { X = 0, Y = 1, Z = 2 };

template <>
struct rw::EnumNames<Axis> {
  static constexpr std::pair<Axis, const char*> values[] = {{Axis::X, "X"}, {Axis::Y, "Y"}, {Axis::Z, "Z"}};
};
