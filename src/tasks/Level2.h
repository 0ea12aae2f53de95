// Level2: the concrete-delivery task. The vehicle reaching the unloading
// trigger shows the unloading button (leaving takes it back); a press
// switches the trigger off and plays the truck's unloading
// animation and a 10 s sequence (camera pulled back, load shrinking, heap
// growing, concrete sound); then the next truck is offered, and after the
// second the task is reported and the road maker shown. A press while a
// truck is being unloaded, or after both, starts nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/components/animator.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "engine/routine.h"
#include "engine/ui/ui.h"

class VehicleCamera;

class Level2 : public rw::Component {
 public:
  rw::Ref<rw::Button> animatorButton;
  /// Per truck (0 first, 1 second): the animator of its unloading animation.
  std::vector<rw::Ref<rw::Animator>> truckOneAnim;
  std::vector<rw::Ref<rw::GameObject>> trucks;
  rw::Ref<rw::GameObject> roadMaker;
  std::vector<rw::Ref<rw::GameObject>> concreteLoad;
  std::vector<rw::Ref<rw::GameObject>> concreteUnload;
  std::vector<rw::Ref<rw::GameObject>> parkingArea;
  std::vector<rw::Ref<rw::GameObject>> arrowPointingParent;
  rw::Ref<rw::GameObject> concreteSound;

  /// The truck being served, shared by every Level2 in the scene.
  static std::int32_t truckIndex;
  /// A truck's unloading sequence is running (shared like truckIndex).
  static bool unloading;

  void start() override;
  void on_trigger_enter(rw::GameObject& other) override;
  void on_trigger_exit(rw::GameObject& other) override;

  void UnloadTruck();
  rw::Routine UnloadConcrete();

  static void reflect(rw::ClassBuilder<Level2>& c);

 private:
  VehicleCamera* FindVehicleCamera();
};
