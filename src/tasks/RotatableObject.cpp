/*
 * Turns the object each frame by rate times frame time, using the transform stored in awake().
 */
#include "tasks/RotatableObject.h"

#include "engine/engine.h"
#include "engine/field_readers.h"

void RotatableObject::awake() { thistransform = &transform(); }

void RotatableObject::update() {
  // A rate of -10 alone turns nothing, but it does apply once another rate is positive.
  if (!(angleX > 0 || angleY > 0 || angleZ > 0)) return;
  const float dt = engine().delta_time_s();
  // Turns about different axes do not commute, so changing this order changes the resulting
  // orientation.
  thistransform->rotate_local(rw::Vec3::up(), angleY * dt);
  thistransform->rotate_local(rw::Vec3::forward(), angleX * dt);
  thistransform->rotate_local(rw::Vec3::right(), angleZ * dt);
}

void RotatableObject::reflect(rw::ClassBuilder<RotatableObject>& c) {
  c.field("angleX", &RotatableObject::angleX)
      .field("angleY", &RotatableObject::angleY)
      .field("angleZ", &RotatableObject::angleZ);
}
