#include "tasks/ParkingPoint.h"

#include "engine/components/screen_fade.h"
#include "engine/engine.h"
#include "engine/field_readers.h"
#include "engine/physics/physics.h"
#include "state/GameManager.h"
#include "tasks/task_support.h"

void ParkingPoint::on_trigger_enter(rw::GameObject& other) {
  if (other.tag() != "Player") return;
  // The spot stands for one task: a vehicle driving out and back in must not
  // report it again and so finish a later objective.
  if (parkingStarted) return;
  parkingStarted = true;
  currentPlayer = &other;
  start_routine(ParkingSequence());
}

rw::Routine ParkingPoint::ParkingSequence() {
  rw::ScreenFade::instance(engine()).fade_in(1.5f);
  co_await rw::wait_seconds(0.5);
  FreezeCurrentPlayer();
  co_await rw::wait_seconds(1.5);
  rw::ScreenFade::instance(engine()).fade_out(1.0f);
  GameManager::Instance().TaskComplete(engine());
}

void ParkingPoint::FreezeCurrentPlayer() {
  rw::GameObject* vehicle = currentPlayer.get();
  if (!vehicle) {
    tasks::Warn("ParkingPoint", "the vehicle that entered is gone; nothing to freeze");
    return;
  }
  // The entering collider may sit on a part of the vehicle; its body is then
  // on an ancestor.
  for (rw::GameObject* o = vehicle; o; o = o->parent())
    if (auto* body = o->get_component<rw::Rigidbody>()) {
      body->set_kinematic(true);
      return;
    }
  tasks::Warn("ParkingPoint", "\"" + vehicle->name() + "\" has no physics body; not frozen");
}

void ParkingPoint::reflect(rw::ClassBuilder<ParkingPoint>& c) {
  c.field("currentPlayer", &ParkingPoint::currentPlayer);
}
