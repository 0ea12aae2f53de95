/*
 * Yaws a wheel by its vehicle's steer angle, searching the ancestors afresh at each late update,
 * so no controller pointer can go stale.
 */
#include "engine/physics/steered_wheel.h"

#include "engine/physics/physics.h"

namespace rw {

VehicleController* SteeredWheel::controller() const {
  // Starts at the parent: a controller on the wheel's own object is not found.
  for (GameObject* o = game_object().parent(); o; o = o->parent())
    if (auto* vc = o->get_component<VehicleController>()) return vc;
  return nullptr;
}

void SteeredWheel::late_update() {
  // Replaces the whole local rotation, so pitch or roll set on this object is lost.
  if (VehicleController* vc = controller())
    game_object().transform().set_local_rotation(Quat::euler(0, vc->steer_angle_deg(), 0));
}

void SteeredWheel::reflect(ClassBuilder<SteeredWheel>&) {}

}  // namespace rw
