// Player: on every drivable vehicle. Picks the level's waypoint chain when the
// vehicle is first activated, shows the first marker and the guidance arrow,
// hands the follow camera this vehicle and its framing, and moves the chain on
// by one marker per waypoint trigger the vehicle touches.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"

class Player : public rw::Component {
 public:
  /// Follow-camera framing for this vehicle (m, m, degrees of pitch).
  float distance = 0;
  float height = 0;
  float cameraAngle = 0;
  /// Waypoint markers in driving order; replaced at activation in levels 6 and 3.
  std::vector<rw::Ref<rw::GameObject>> arrowPointing;
  rw::Ref<rw::GameObject> arrow;
  std::vector<rw::Ref<rw::GameObject>> arrowPointingLevelSix;
  /// Level 3's chain when exactly one objective is left.
  std::vector<rw::Ref<rw::GameObject>> arrowPointingLevel3_2;
  /// Index in arrowPointing of the current marker.
  std::int32_t arrowIndex = 0;

  void awake() override;
  void start() override;
  void on_trigger_enter(rw::GameObject& other) override;

  /// Shows the guidance arrow (the "EnableArrow" message of the surfacing task).
  void EnableArrow();

  static void reflect(rw::ClassBuilder<Player>& c);

 private:
  void WaypointPassed();
};
