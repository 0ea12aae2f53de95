// Level6: the street-lamp task. Each press of the lamp button, behind a
// screen fade, sets up the current point's street lamp, takes one lamp off
// the truck and shows the next point; the last lamp reports the task.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "engine/routine.h"
#include "engine/ui/ui.h"
#include "tasks/LampCrane.h"

class Level6 : public rw::Component {
 public:
  rw::Ref<rw::Button> lampBtn;
  rw::Ref<rw::GameObject> truckLampParent;
  /// The lamps on the truck; its length is the number of lamps to place.
  std::vector<rw::Ref<rw::GameObject>> truckLamp;
  std::vector<rw::Ref<rw::GameObject>> parkingPoints;
  std::vector<rw::Ref<rw::GameObject>> streetLamps;
  /// Optional: the truck's crane, which carries each lamp to its place.
  rw::Ref<LampCrane> lampCrane;
  std::int32_t numberOfLamps = 0;
  std::int32_t lampCounter = 0;

  void start() override;
  void LampPlacement();

  static void reflect(rw::ClassBuilder<Level6>& c);

 private:
  rw::Routine PlacementSequence();
};
