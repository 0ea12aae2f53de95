// steered_wheel: a front wheel's visual that turns with the steering.
#pragma once

#include "engine/object.h"
#include "engine/registry.h"

namespace rw {

class VehicleController;

/// Each frame, sets its object's local rotation to a yaw of the nearest
/// ancestor VehicleController's applied steer angle, so front wheels point
/// where the physics steers them (right, towards +x, is positive). Without a
/// controller above it the object stays as it is.
class SteeredWheel : public Component {
 public:
  void late_update() override;
  static void reflect(ClassBuilder<SteeredWheel>& c);
  /// The controller it follows, or null.
  VehicleController* controller() const;
};

}  // namespace rw
