// ContructionArea: on a construction area's trigger volume. A vehicle driving
// in shows the button for its work (chosen by the vehicle object's name); the
// sprinkler button toggles the water sprayer and GameManager.canWater. The
// vehicle leaving takes its button back; in level 2 anything leaving switches
// the sprayer and watering off.
#pragma once

#include <optional>
#include <string>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "engine/ui/ui.h"

class ContructionArea : public rw::Component {
 public:
  rw::Ref<rw::GameObject> waterSplitter;
  bool waterSplitterState = false;
  rw::Ref<rw::Button> waterSprlinkerBtn;
  rw::Ref<rw::Button> unloadTruckBtn;
  rw::Ref<rw::Button> placementLampBtn;
  /// The object named "WaterSprayer", found at start; its audio source sprays.
  rw::Ref<rw::GameObject> waterSpraySound;

  void start() override;
  void on_trigger_enter(rw::GameObject& other) override;
  void on_trigger_exit(rw::GameObject& other) override;

  /// Shows (status true) or hides the button for `vehicleName`; an absent
  /// or unknown name logs "Incorrect intelligence level.".
  void ButtonCase(const std::optional<std::string>& vehicleName, bool status);
  void WaterSplitterMethod();

  static void reflect(rw::ClassBuilder<ContructionArea>& c);

 private:
  struct TaskButtonRef {
    const rw::Ref<rw::Button>* ref = nullptr;
    const char* who = "";
  };
  /// The button for a vehicle's work, by its object's name; none for others.
  TaskButtonRef TaskButton(const std::string& vehicleName);
  /// The area's own trigger is gone (object hidden or collider off).
  bool AreaSwitchedOff();
  void SpraySound(bool play);
};
