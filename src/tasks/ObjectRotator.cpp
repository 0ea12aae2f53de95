/*
 * Adds up a spin angle each frame and writes it over one of the Euler angles saved at the start.
 */
#include "tasks/ObjectRotator.h"

#include "engine/engine.h"
#include "engine/field_readers.h"

void ObjectRotator::start() { OriginalRotate = transform().local_euler_angles(); }

void ObjectRotator::update() {
  // The remainder keeps the sign: a negative spin runs towards -360.
  rotateDegree = rw::repeat_signed(rotateDegree + RotarSpeed * engine().delta_time_s(), 360.0f);
  // Starting from the saved angles discards changes made to the other two axes meanwhile.
  rw::Vec3 euler = OriginalRotate;
  switch (RotateAxis) {
    case Axis::Y: euler.y = rotateDegree; break;
    case Axis::Z: euler.z = rotateDegree; break;
    default: euler.x = rotateDegree; break;
  }
  transform().set_local_euler_angles(euler);
}

void ObjectRotator::reflect(rw::ClassBuilder<ObjectRotator>& c) {
  c.field("RotateAxis", &ObjectRotator::RotateAxis).field("RotarSpeed", &ObjectRotator::RotarSpeed);
}
