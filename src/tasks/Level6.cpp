/*
 * Places one lamp per button press. start() takes the number of rounds from the truck's load,
 * LampPlacement() starts a round only while lamps remain, and PlacementSequence() carries it out
 * over time. lampCounter ties the lists together: one index picks the parking point, street lamp
 * and truck lamp of a round.
 */
#include "tasks/Level6.h"

#include "engine/components/screen_fade.h"
#include "engine/engine.h"
#include "engine/field_readers.h"
#include "state/GameManager.h"
#include "tasks/task_support.h"

void Level6::start() {
  lampCounter = 0;
  numberOfLamps = static_cast<std::int32_t>(truckLamp.size());
  tasks::SetShown(truckLampParent, true, "Level6.truckLampParent");
  tasks::SetShownAt(parkingPoints, 0, true, "Level6.parkingPoints");
}

void Level6::LampPlacement() {
  // With 3 lamps the counter ends at 3, so a later press starts nothing.
  if (lampCounter < numberOfLamps) start_routine(PlacementSequence());
}

namespace {
constexpr float kPlaceAfter_s = 2.0f;  // from the press to the lamp standing
// Specks of light when a lamp is set.
constexpr int kLampBurst = 40;
}  // namespace

rw::Routine Level6::PlacementSequence() {
  // Hidden before the wait, because lampCounter moves only after it: a second sequence started
  // meanwhile would still pass the check in LampPlacement().
  tasks::SetObjectShown(lampBtn, false, "Level6.lampBtn");
  rw::ScreenFade::instance(engine()).fade_in(1.5f);
  // A missing lamp is reported at 2 s, where it would be shown.
  const auto* lamp = tasks::At(streetLamps, lampCounter);
  // The crane gets the same 2 s as the wait below, so its lift is timed to the moment the standing
  // lamp is shown.
  if (LampCrane* crane = lampCrane.get(); crane && lamp && lamp->get()) crane->Lift(**lamp, kPlaceAfter_s);
  co_await rw::wait_seconds(kPlaceAfter_s);

  const std::int32_t c = lampCounter;
  tasks::SetShownAt(parkingPoints, c, false, "Level6.parkingPoints");
  tasks::SetShownAt(streetLamps, c, true, "Level6.streetLamps");
  if (const auto* placed = tasks::At(streetLamps, c)) tasks::BurstParticles(placed->get(), kLampBurst);
  tasks::SetShownAt(truckLamp, c, false, "Level6.truckLamp");
  lampCounter += 1;
  rw::ScreenFade::instance(engine()).fade_out(1.0f);
  // Tested after the increment: with 3 lamps, going from 1 to 2 shows parking point 2, and going
  // from 2 to 3 reports the task.
  if (lampCounter < numberOfLamps)
    tasks::SetShownAt(parkingPoints, lampCounter, true, "Level6.parkingPoints");
  else
    GameManager::Instance().TaskComplete(engine());
}

void Level6::reflect(rw::ClassBuilder<Level6>& c) {
  c.field("lampBtn", &Level6::lampBtn)
      .field("truckLampParent", &Level6::truckLampParent)
      .field("truckLamp", &Level6::truckLamp)
      .field("parkingPoints", &Level6::parkingPoints)
      .field("streetLamps", &Level6::streetLamps)
      .field("lampCrane", &Level6::lampCrane)
      .op("LampPlacement", &Level6::LampPlacement);
}
