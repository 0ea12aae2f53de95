/*
 * Connects the construction tasks to the engine. One function registers the component classes
 * under strings; the other feeds the speed reported by the vehicle physics into GameManager, where
 * WorkingPart, for one, reads it. Neither function relies on the other having run.
 */
#include "tasks/register_tasks.h"

#include "engine/physics/physics.h"
#include "engine/registry.h"
#include "state/GameManager.h"
#include "tasks/ChuteSwing.h"
#include "tasks/CollideWithRoadPatch.h"
#include "tasks/ContructionArea.h"
#include "tasks/DirectionalArrow.h"
#include "tasks/GameTutorial.h"
#include "tasks/LampCrane.h"
#include "tasks/Level2.h"
#include "tasks/Level6.h"
#include "tasks/MainCamera.h"
#include "tasks/MarkerLook.h"
#include "tasks/MoveTextureUV.h"
#include "tasks/ObjectRotator.h"
#include "tasks/ParkingPoint.h"
#include "tasks/Player.h"
#include "tasks/RotatableObject.h"
#include "tasks/Testing.h"
#include "tasks/VehicleCamera.h"
#include "tasks/VehicleChainRotation.h"
#include "tasks/WorkingPart.h"

void register_tasks_classes() {
  // Each string has to match the class name written in the scenes, so a renamed C++ class must
  // keep its string or the scenes must change with it.
  rw::register_class<Player>("Player");
  rw::register_class<ParkingPoint>("ParkingPoint");
  rw::register_class<DirectionalArrow>("DirectionalArrow");
  rw::register_class<CollideWithRoadPatch>("CollideWithRoadPatch");
  rw::register_class<ContructionArea>("ContructionArea");
  rw::register_class<Level2>("Level2");
  rw::register_class<Testing>("Testing");
  rw::register_class<ChuteSwing>("ChuteSwing");
  rw::register_class<Level6>("Level6");
  rw::register_class<LampCrane>("LampCrane");
  rw::register_class<VehicleChainRotation>("VehicleChainRotation");
  rw::register_class<MoveTextureUV>("MoveTextureUV");
  rw::register_class<VehicleCamera>("VehicleCamera");
  rw::register_class<MainCamera>("MainCamera");
  rw::register_class<GameTutorial>("GameTutorial");
  rw::register_class<ObjectRotator>("ObjectRotator");
  rw::register_class<RotatableObject>("RotatableObject");
  rw::register_class<MarkerLook>("MarkerLook");
  rw::register_class<WorkingPart>("WorkingPart");
}

void install_vehicle_speed_hook(rw::PhysicsWorld& world) {
  // The lambda captures nothing and looks the singleton up at each call. vehicleSpeed is a single
  // field, so each call replaces the last value.
  world.set_vehicle_speed_hook([](float km_h) { GameManager::Instance().vehicleSpeed = km_h; });
}
