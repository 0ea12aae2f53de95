/*
 * Looks the waypoint up by name every frame, so a change of waypoint needs no call here.
 */
#include "tasks/DirectionalArrow.h"

#include "engine/engine.h"

void DirectionalArrow::update() {
  if (rw::GameObject* waypoint = engine().find("ParkingPoint"))
    transform().look_at(waypoint->transform().position(), rw::Vec3::up());
}

void DirectionalArrow::reflect(rw::ClassBuilder<DirectionalArrow>&) {}
