/*
 * Guides the driver along a chain of markers and points the camera at this vehicle. awake()
 * chooses the chain from GameManager's level and objective count and hides it, start() reveals its
 * first marker, and each accepted trigger then advances arrowIndex. GameManager must therefore
 * hold the right level before awake() runs.
 */
#include "tasks/Player.h"

#include <string>

#include "engine/engine.h"
#include "engine/field_readers.h"
#include "engine/log.h"
#include "state/GameManager.h"
#include "tasks/MainCamera.h"
#include "tasks/task_support.h"

namespace {
constexpr const char* kWho = "Player";

void HideAll(const std::vector<rw::Ref<rw::GameObject>>& chain, const char* field) {
  for (size_t i = 0; i < chain.size(); ++i)
    tasks::SetShown(chain[i], false, tasks::Indexed(std::string(kWho) + "." + field, std::int64_t(i)));
}
}  // namespace

void Player::awake() {
  GameManager& gm = GameManager::Instance();
  arrowIndex = 0;
  rw::log_info("GameManager.Instance.Objectives = " + std::to_string(gm.Objectives));
  if (gm.CurrentLevel == 6) {
    // Copied into arrowPointing so that start() and WaypointPassed() need not know which level's
    // chain is in use.
    arrowPointing = arrowPointingLevelSix;
    HideAll(arrowPointing, "arrowPointingLevelSix");
  } else if (gm.CurrentLevel == 3 && gm.Objectives == 1) {
    rw::log_info("Enter in Arrow");
    arrowPointing = arrowPointingLevel3_2;
    HideAll(arrowPointing, "arrowPointingLevel3_2");
  } else {
    HideAll(arrowPointing, "arrowPointing");
  }
}

void Player::start() {
  tasks::SetShownAt(arrowPointing, arrowIndex, true, "Player.arrowPointing");
  tasks::SetShown(arrow, true, "Player.arrow");

  // The markers are already shown by now, so a missing camera costs only the following.
  rw::GameObject* camera_object = GameManager::Instance().mainCamera.get();
  MainCamera* main_camera = camera_object ? camera_object->get_component<MainCamera>() : nullptr;
  if (!main_camera) {
    tasks::Warn(kWho, "GameManager.mainCamera is not set or carries no MainCamera; the camera does not follow \"" +
                          game_object().name() + "\"");
    return;
  }
  main_camera->ChangeCamera(&game_object(), distance, height, cameraAngle);
}

void Player::on_trigger_enter(rw::GameObject& other) {
  // Waypoints are recognised by object name; an object that also carries the tag "ParkingPoint"
  // does not advance the chain.
  if (other.tag() != "ParkingPoint" && other.name() == "ParkingPoint") WaypointPassed();
}

void Player::WaypointPassed() {
  const std::int64_t count = static_cast<std::int64_t>(arrowPointing.size());
  if (arrowIndex >= count) {
    // Past the chain's end there is no marker to hide or show.
    tasks::Warn(kWho, "waypoint passed after the end of the chain (" + std::to_string(count) +
                          " markers); ignored");
    return;
  }
  // True when the last marker but one is passed: with 5 markers, at index 3. Level 1 then shows
  // the arrow and marker 4, while other levels hide the arrow.
  if (count == std::int64_t(arrowIndex) + 2) {
    if (GameManager::Instance().CurrentLevel == 1) {
      tasks::SetShown(arrow, true, "Player.arrow");
      tasks::SetShownAt(arrowPointing, count - 1, true, "Player.arrowPointing");
    } else {
      tasks::SetShown(arrow, false, "Player.arrow");
    }
  }
  tasks::SetShownAt(arrowPointing, arrowIndex, false, "Player.arrowPointing");
  arrowIndex += 1;
  // The last marker is left out on purpose of the limit: with 5 markers, index 4 fails 4 < 4, so
  // only the level 1 branch above reveals it.
  if (arrowIndex < count - 1) tasks::SetShownAt(arrowPointing, arrowIndex, true, "Player.arrowPointing");
}

void Player::EnableArrow() { tasks::SetShown(arrow, true, "Player.arrow"); }

void Player::reflect(rw::ClassBuilder<Player>& c) {
  c.field("distance", &Player::distance)
      .field("height", &Player::height)
      .field("cameraAngle", &Player::cameraAngle)
      .field("arrowPointing", &Player::arrowPointing)
      .field("arrow", &Player::arrow)
      .field("arrowPointingLevelSix", &Player::arrowPointingLevelSix)
      .field("arrowPointingLevel3_2", &Player::arrowPointingLevel3_2)
      .op("EnableArrow", &Player::EnableArrow);
}
