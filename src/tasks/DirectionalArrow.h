// DirectionalArrow: on the guidance arrow; every frame turns it to point at
// the active object named "ParkingPoint" (the current waypoint), keeping its
// rotation when there is none.
#pragma once

#include "engine/object.h"
#include "engine/registry.h"

class DirectionalArrow : public rw::Component {
 public:
  void update() override;
  static void reflect(rw::ClassBuilder<DirectionalArrow>& c);
};
