/*
 * Ties the buttons and the water sprayer to what enters and leaves the area. Both trigger handlers
 * use TaskButton() to turn an object's name into a button, so entering and leaving act on the same
 * one. The sprayer has three parts that change together: waterSplitterState, the visible spray
 * with its sound, and GameManager's canWater, which decides whether CollideWithRoadPatch counts
 * mud.
 */
#include "tasks/ContructionArea.h"

#include "engine/components/audio_source.h"
#include "engine/engine.h"
#include "engine/field_readers.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "state/GameManager.h"
#include "tasks/task_support.h"

namespace {
constexpr const char* kWho = "ContructionArea";
constexpr const char* kUnknownVehicle = "Incorrect intelligence level.";
}  // namespace

void ContructionArea::start() {
  waterSplitterState = false;
  tasks::SetObjectShown(waterSprlinkerBtn, false, "ContructionArea.waterSprlinkerBtn");
  // Looked up by name once. If nothing is found, SpraySound() warns and the sprayer works
  // silently.
  waterSpraySound = engine().find("WaterSprayer");
}

void ContructionArea::on_trigger_enter(rw::GameObject& other) { ButtonCase(other.name(), true); }

ContructionArea::TaskButtonRef ContructionArea::TaskButton(const std::string& vehicleName) {
  if (vehicleName == "TankerTruck") return {&waterSprlinkerBtn, "ContructionArea.waterSprlinkerBtn"};
  // This vehicle has two jobs: unloading in level 3, placing lamps in the other levels.
  if (vehicleName == "Truck1") {
    if (GameManager::Instance().CurrentLevel == 3) return {&unloadTruckBtn, "ContructionArea.unloadTruckBtn"};
    return {&placementLampBtn, "ContructionArea.placementLampBtn"};
  }
  if (vehicleName == "Truck2" || vehicleName == "RoadRoller")
    return {&unloadTruckBtn, "ContructionArea.unloadTruckBtn"};
  // The default value has a null ref, which callers must test before using it.
  return {};
}

void ContructionArea::ButtonCase(const std::optional<std::string>& vehicleName, bool status) {
  if (!vehicleName) {
    rw::log_info(kUnknownVehicle);
    return;
  }
  if (*vehicleName == "Truck1")
    rw::log_info("Enter in Level =  " + std::to_string(GameManager::Instance().CurrentLevel));
  const TaskButtonRef button = TaskButton(*vehicleName);
  if (!button.ref) {
    rw::log_info(kUnknownVehicle);
    return;
  }
  tasks::SetObjectShown(*button.ref, status, button.who);
}

void ContructionArea::WaterSplitterMethod() {
  GameManager& gm = GameManager::Instance();
  // The flag, not the visibility of the spray, decides which way the press goes. Code that hides
  // the spray must therefore clear the flag too, as on_trigger_exit() does, or the next press
  // would switch off what is already off.
  if (waterSplitterState) {
    SpraySound(false);
    gm.canWater = false;
    waterSplitterState = false;
    tasks::SetShown(waterSplitter, false, "ContructionArea.waterSplitter");
  } else {
    gm.canWater = true;
    waterSplitterState = true;
    SpraySound(true);
    tasks::SetShown(waterSplitter, true, "ContructionArea.waterSplitter");
  }
}

bool ContructionArea::AreaSwitchedOff() {
  if (!game_object().active_in_hierarchy()) return true;
  // One enabled trigger is enough for the area to count as on; solid colliders are ignored. An
  // object hidden through its parent was already caught above.
  for (auto* collider : game_object().get_components<rw::Collider>())
    if (collider->is_trigger && collider->enabled()) return false;
  return true;
}

void ContructionArea::on_trigger_exit(rw::GameObject& other) {
  // A task button is for the vehicle inside the area; one that drove off
  // must not be able to start the job from elsewhere. An area switched off
  // under the vehicle (a lamp marker hidden once reached) is not left.
  if (const TaskButtonRef button = TaskButton(other.name()); button.ref && !AreaSwitchedOff())
    tasks::SetObjectShown(*button.ref, false, button.who);
  // In other levels the sprayer keeps its state when something leaves, and only the button stops
  // it.
  if (GameManager::Instance().CurrentLevel != 2) return;
  // Watering stops with the spray the player sees: mud outside the area
  // does not count.
  tasks::SetShown(waterSplitter, false, "ContructionArea.waterSplitter");
  tasks::SetObjectShown(waterSprlinkerBtn, false, "ContructionArea.waterSprlinkerBtn");
  waterSplitterState = false;
  GameManager::Instance().canWater = false;
  SpraySound(false);
}

void ContructionArea::SpraySound(bool play) {
  rw::GameObject* sprayer = waterSpraySound.get();
  // A missing object and a missing audio source both end as a null source, so one check covers
  // them and the warning tells them apart.
  auto* source = sprayer ? sprayer->get_component<rw::AudioSource>() : nullptr;
  if (!source) {
    tasks::Warn(kWho, sprayer ? "\"WaterSprayer\" has no audio source; spray sound skipped"
                              : "no object named \"WaterSprayer\"; spray sound skipped");
    return;
  }
  if (play)
    source->play();
  else
    source->stop();
}

void ContructionArea::reflect(rw::ClassBuilder<ContructionArea>& c) {
  // waterSpraySound is not registered, since start() overwrites it with the object it finds by
  // name.
  c.field("waterSplitter", &ContructionArea::waterSplitter)
      .field("waterSprlinkerBtn", &ContructionArea::waterSprlinkerBtn)
      .field("unloadTruckBtn", &ContructionArea::unloadTruckBtn)
      .field("placementLampBtn", &ContructionArea::placementLampBtn)
      .op("WaterSplitterMethod", &ContructionArea::WaterSplitterMethod);
}
