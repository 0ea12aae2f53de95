#include "tasks/ContructionArea.h"

#include "engine/components/audio_source.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "state/GameManager.h"
#include "tasks/task_support.h"

namespace {
constexpr const char* kWho = "ContructionArea";
constexpr const char* kUnknownVehicle = "Incorrect intelligence level.";
}  // namespace

void ContructionArea::start() {
  waterSplitterState = false;
  tasks::SetObjectShown(waterSprlinkerBtn, false, "ContructionArea.waterSprlinkerBtn");
  waterSpraySound = engine().find("WaterSprayer");
}

void ContructionArea::on_trigger_enter(rw::GameObject& other) { ButtonCase(other.name(), true); }

void ContructionArea::ButtonCase(const std::optional<std::string>& vehicleName, bool status) {
  if (!vehicleName) {
    rw::log_info(kUnknownVehicle);
    return;
  }
  const std::string& name = *vehicleName;
  if (name == "TankerTruck") {
    tasks::SetObjectShown(waterSprlinkerBtn, status, "ContructionArea.waterSprlinkerBtn");
  } else if (name == "Truck1") {
    const std::int32_t level = GameManager::Instance().CurrentLevel;
    rw::log_info("Enter in Level =  " + std::to_string(level));
    if (level == 3)
      tasks::SetObjectShown(unloadTruckBtn, status, "ContructionArea.unloadTruckBtn");
    else
      tasks::SetObjectShown(placementLampBtn, status, "ContructionArea.placementLampBtn");
  } else if (name == "Truck2" || name == "RoadRoller") {
    tasks::SetObjectShown(unloadTruckBtn, status, "ContructionArea.unloadTruckBtn");
  } else {
    rw::log_info(kUnknownVehicle);
  }
}

void ContructionArea::WaterSplitterMethod() {
  GameManager& gm = GameManager::Instance();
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

void ContructionArea::on_trigger_exit(rw::GameObject&) {
  if (GameManager::Instance().CurrentLevel != 2) return;
  tasks::SetShown(waterSplitter, false, "ContructionArea.waterSplitter");
  tasks::SetObjectShown(waterSprlinkerBtn, false, "ContructionArea.waterSprlinkerBtn");
  waterSplitterState = false;
  SpraySound(false);
}

void ContructionArea::SpraySound(bool play) {
  rw::GameObject* sprayer = waterSpraySound.get();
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
  c.field("waterSplitter", &ContructionArea::waterSplitter)
      .field("waterSprlinkerBtn", &ContructionArea::waterSprlinkerBtn)
      .field("unloadTruckBtn", &ContructionArea::unloadTruckBtn)
      .field("placementLampBtn", &ContructionArea::placementLampBtn)
      .op("WaterSplitterMethod", &ContructionArea::WaterSplitterMethod);
}
