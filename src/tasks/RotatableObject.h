// RotatableObject: turns an object about its own axes at set rates, every
// frame, while at least one rate is positive.
#pragma once

#include "engine/object.h"
#include "engine/registry.h"

class RotatableObject : public rw::Component {
 public:
  /// Degrees per second about the forward (angleX), up (angleY) and right
  /// (angleZ) axes.
  float angleX = 0;
  float angleY = 0;
  float angleZ = 0;
  /// The object's own transform (it outlives this component).
  rw::Transform* thistransform = nullptr;

  void awake() override;
  void update() override;

  static void reflect(rw::ClassBuilder<RotatableObject>& c);
};
