// VehicleChainRotation: press and release handlers of the on-screen drive
// buttons; records in GameManager the direction chosen last and whether a
// drive button is held, for the track scrolling of MoveTextureUV.
#pragma once

#include "engine/object.h"
#include "engine/registry.h"

class VehicleChainRotation : public rw::Component {
 public:
  void ForwardDown();
  void ForwardUp();
  void BackWardDown();
  void BackWardUp();

  static void reflect(rw::ClassBuilder<VehicleChainRotation>& c);
};
