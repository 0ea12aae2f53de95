// ObjectRotator: spins an object about one local axis, keeping the other two
// Euler angles it had when the scene started.
#pragma once

#include "engine/math.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "tasks/Axis.h"

class ObjectRotator : public rw::Component {
 public:
  Axis RotateAxis = Axis::X;
  /// Degrees per second; negative spins the other way.
  float RotarSpeed = 0;
  /// Current spin angle (degrees), in (-360, 360).
  float rotateDegree = 0;
  /// Local Euler angles (degrees) at the start.
  rw::Vec3 OriginalRotate{};

  void start() override;
  void update() override;

  static void reflect(rw::ClassBuilder<ObjectRotator>& c);
};
