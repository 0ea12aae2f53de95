/*
 * Connects a starting vehicle to the follow camera on the same object. awake() publishes the
 * object through GameManager, where Player::start() finds it and calls ChangeCamera(), which
 * writes straight into the VehicleCamera's fields.
 */
#include "tasks/MainCamera.h"

#include "engine/physics/physics.h"
#include "state/GameManager.h"
#include "tasks/VehicleCamera.h"
#include "tasks/task_support.h"

void MainCamera::awake() { GameManager::Instance().mainCamera = &game_object(); }

void MainCamera::start() { vehicleCameraScript = game_object().get_component<VehicleCamera>(); }

void MainCamera::ChangeCamera(rw::GameObject* playerObj, float currentDistance, float currentHeight,
                              float cameraAngle) {
  // A vehicle starting in the same frame as the camera may come first.
  if (!vehicleCameraScript) vehicleCameraScript = game_object().get_component<VehicleCamera>();
  VehicleCamera* follower = vehicleCameraScript.get();
  if (!follower) {
    tasks::Warn("MainCamera", "no VehicleCamera on \"" + game_object().name() + "\"; ChangeCamera skipped");
    return;
  }
  if (!playerObj) {
    tasks::Warn("MainCamera", "ChangeCamera without a vehicle; skipped");
    return;
  }
  follower->target = playerObj;
  // The speed source changes together with the target, unlike in
  // VehicleCamera::CameraTargetChange(). If the vehicle has no controller, the field of view
  // simply stays as it is.
  follower->car = playerObj->get_component<rw::VehicleController>();
  follower->distance = currentDistance;
  follower->height = currentHeight;
  follower->Angle = cameraAngle;
}

void MainCamera::reflect(rw::ClassBuilder<MainCamera>&) {}
