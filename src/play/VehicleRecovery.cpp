#include "play/VehicleRecovery.h"

#include "engine/components/screen_fade.h"
#include "engine/engine.h"
#include "engine/field_readers.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "play/road_steering.h"
#include "state/GameManager.h"
#include "tasks/Level2.h"
#include "tasks/ParkingPoint.h"

void VehicleRecovery::start() {
  startTime = engine().time_s();
  recovering = false;
  road.clear();
  if (rw::GameObject* b = recoverButton.get()) b->set_active(false);
}

void VehicleRecovery::on_destroy() {
  // The fade outlives the scene: a recovery cut short (retry, main menu) must not leave it covered.
  if (recovering) rw::ScreenFade::instance(engine()).set_cover(0);
}

void VehicleRecovery::update() {
  rw::GameObject* b = recoverButton.get();
  if (!b) return;
  const bool offered = Refusal().empty();
  if (b->active_self() != offered) b->set_active(offered);
}

rw::VehicleController* VehicleRecovery::Vehicle() {
  for (rw::GameObject* o : engine().with_tag("Player"))
    if (auto* v = o->get_component<rw::VehicleController>(); v && v->is_active_and_enabled()) return v;
  return nullptr;
}

const std::vector<play::RoadSegment>& VehicleRecovery::Road() {
  if (road.empty()) road = play::level_road(engine());
  return road;
}

bool VehicleRecovery::TaskHolds() {
  // The unloading flag is shared and outlives its scene; only a level with a delivery task reads it.
  if (Level2::unloading && engine().find_object_of_type<Level2>() != nullptr) return true;
  for (ParkingPoint* spot : engine().find_objects_of_type<ParkingPoint>())
    if (spot->currentPlayer.get()) return true;  // parking started (its fade may still be to come)
  return false;
}

std::string_view VehicleRecovery::Refusal() {
  if (recovering) return "a recovery is running";
  if (engine().time_s() - startTime < offerAfter) return "the level has only just started";
  const GameManager& gm = GameManager::Instance();
  if (engine().time_scale() <= 0 || gm.Objectives < 1 || !gm.GameStatus.empty()) return "the game is paused or over";
  // Parking and lamp placement run behind a fade; unloading does not.
  const rw::ScreenFade& fade = rw::ScreenFade::instance(engine());
  if (fade.cover() > 0 || fade.fading()) return "a task sequence holds the vehicle";
  if (TaskHolds()) return "a task sequence holds the vehicle";
  rw::VehicleController* vehicle = Vehicle();
  if (!vehicle) return "there is no vehicle";
  if (auto* body = vehicle->game_object().get_component<rw::Rigidbody>(); !body || body->is_kinematic())
    return "a task sequence holds the vehicle";
  if (Road().empty()) return "the level has no road";
  return "";
}

void VehicleRecovery::Recover() {
  if (const std::string_view why = Refusal(); !why.empty()) {
    rw::log_info(std::string("recovery refused: ").append(why));
    return;
  }
  recovering = true;
  start_routine(RecoverySequence());
}

rw::Routine VehicleRecovery::RecoverySequence() {
  rw::ScreenFade::instance(engine()).fade_in(fadeTime);
  co_await rw::wait_seconds(fadeTime);
  // A task may have taken the vehicle during the fade (it rolled into the
  // parking spot): it stays where the task holds it, and the task's own
  // sequence uncovers the screen.
  rw::VehicleController* vehicle = Vehicle();
  auto* body = vehicle ? vehicle->game_object().get_component<rw::Rigidbody>() : nullptr;
  if (TaskHolds()) {
    recovering = false;
    co_return;
  }
  if (vehicle && body && !body->is_kinematic()) PutOnRoad(*vehicle);
  rw::ScreenFade::instance(engine()).fade_out(fadeTime);
  co_await rw::wait_seconds(fadeTime);
  recovering = false;
}

void VehicleRecovery::PutOnRoad(rw::VehicleController& vehicle) {
  rw::Transform& t = vehicle.transform();
  const auto nearest = play::nearest_road_point(Road(), t.position());
  if (!nearest) return;
  const auto spot = play::road_point_at(Road(), nearest->along_m - backOff);
  t.set_position(spot->position + rw::Vec3::up() * dropHeight);
  t.set_rotation(rw::Quat::look_rotation(spot->direction));
  if (auto* body = vehicle.game_object().get_component<rw::Rigidbody>()) {
    body->set_velocity(rw::Vec3::zero());
    body->set_angular_velocity(rw::Vec3::zero());
  }
  vehicle.set_input(0, 0, 0);
}

void VehicleRecovery::reflect(rw::ClassBuilder<VehicleRecovery>& c) {
  c.field("recoverButton", &VehicleRecovery::recoverButton)
      .field("offerAfter", &VehicleRecovery::offerAfter)
      .field("backOff", &VehicleRecovery::backOff)
      .field("dropHeight", &VehicleRecovery::dropHeight)
      .field("fadeTime", &VehicleRecovery::fadeTime)
      .op("Recover", &VehicleRecovery::Recover);
}
