// MainCamera: on the game-play camera; registers its object as
// GameManager.mainCamera and lets the starting vehicle hand the follow
// camera itself and its framing.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"

class VehicleCamera;

class MainCamera : public rw::Component {
 public:
  rw::Ref<VehicleCamera> vehicleCameraScript;

  void awake() override;
  void start() override;

  /// Follow `playerObj` at this distance and height (m), looking down at
  /// `cameraAngle` degrees.
  void ChangeCamera(rw::GameObject* playerObj, float currentDistance, float currentHeight, float cameraAngle);

  static void reflect(rw::ClassBuilder<MainCamera>& c);
};
