/*
 * Runs the unloading of two trucks, one after the other. The trigger offers the button,
 * UnloadTruck() checks and locks the job, and the routine UnloadConcrete() plays the timed steps,
 * then moves on to the second truck or reports the task. truckIndex picks the entry in each
 * per-truck list, so those lists must keep the same order. It and unloading are static and thus
 * shared by all instances.
 */
#include "tasks/Level2.h"

#include "engine/components/audio_source.h"
#include "engine/components/tween.h"
#include "engine/engine.h"
#include "engine/field_readers.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "state/GameManager.h"
#include "tasks/VehicleCamera.h"
#include "tasks/task_support.h"

namespace {
constexpr const char* kWho = "Level2";
constexpr rw::Vec3 kUnloadedHeapScale{0.88f, 0.41f, 1.3f};
// The load and the heap share one duration, so one shrinks at the pace the other grows.
constexpr float kUnloadTween_s = 8.0f;
/// Camera framing while a truck unloads (m); nothing restores it.
constexpr float kUnloadCameraDistance = 20.0f;
constexpr float kUnloadCameraHeight = 3.0f;

void ScaleTo(const std::vector<rw::Ref<rw::GameObject>>& list, std::int32_t i, rw::Vec3 to, const char* who) {
  // An index without an object skips the tween, and the rest of the sequence goes on.
  if (rw::GameObject* o = tasks::At(list, i, who)) {
    rw::TweenParams p;
    p.duration_s = kUnloadTween_s;
    p.ease = rw::Ease::Linear;
    rw::tween_scale_to(*o, to, p);
  }
}
}  // namespace

std::int32_t Level2::truckIndex = 0;
bool Level2::unloading = false;

void Level2::start() {
  // Static values outlive the level's objects. Without this reset, a replayed level would start
  // with truckIndex at 2 and refuse to unload.
  truckIndex = 0;
  unloading = false;
  tasks::SetShownAt(concreteLoad, 0, true, "Level2.concreteLoad");
  tasks::SetShownAt(arrowPointingParent, 0, true, "Level2.arrowPointingParent");
  tasks::SetShownAt(arrowPointingParent, 1, false, "Level2.arrowPointingParent");
  tasks::SetShownAt(parkingArea, 0, true, "Level2.parkingArea");
}

void Level2::on_trigger_enter(rw::GameObject& other) {
  if (other.tag() != "Player") return;
  tasks::SetObjectShown(animatorButton, true, "Level2.animatorButton");
}

void Level2::on_trigger_exit(rw::GameObject& other) {
  // The button is for the vehicle at the truck: driving off takes it back,
  // driving in again offers it again until it is pressed.
  if (other.tag() != "Player") return;
  tasks::SetObjectShown(animatorButton, false, "Level2.animatorButton");
}

void Level2::UnloadTruck() {
  tasks::SetObjectShown(animatorButton, false, "Level2.animatorButton");
  // Each truck is unloaded once: a second sequence on the same truck would
  // move truckIndex past the two trucks and report the task twice.
  if (unloading || truckIndex >= 2) {
    tasks::Warn(kWho, unloading ? "truck " + std::to_string(truckIndex) + " is already being unloaded"
                                : std::string("both trucks are unloaded"));
    return;
  }
  // Set before the routine starts, so that presses during its waits are refused. UnloadConcrete()
  // clears it once the truck is done.
  unloading = true;
  // The trigger has done its work once the unloading starts.
  if (auto* trigger = game_object().get_component<rw::BoxCollider>())
    trigger->set_enabled(false);
  else
    tasks::Warn(kWho, "\"" + game_object().name() + "\" has no box collider to switch off");
  if (rw::Animator* anim = tasks::At(truckOneAnim, truckIndex, "Level2.truckOneAnim")) anim->set_enabled(true);
  start_routine(UnloadConcrete());
}

VehicleCamera* Level2::FindVehicleCamera() {
  auto* camera = engine().find_object_of_type<VehicleCamera>();
  if (!camera) tasks::Warn(kWho, "no active VehicleCamera; its unloading framing is skipped");
  return camera;
}

// The waits add up to 10 s: scaling starts at 2 s, sound and particles at 3 s, and the particles
// stop at 10 s, when the 8 s tweens also end. A change to one of these times has to be matched in
// the others.
rw::Routine Level2::UnloadConcrete() {
  rw::log_info("Enter in Co Routine -----------");
  if (VehicleCamera* camera = FindVehicleCamera()) camera->distance = kUnloadCameraDistance;
  if (VehicleCamera* camera = FindVehicleCamera()) camera->height = kUnloadCameraHeight;
  co_await rw::wait_seconds(2);

  ScaleTo(concreteUnload, truckIndex, kUnloadedHeapScale, "Level2.concreteUnload");
  ScaleTo(concreteLoad, truckIndex, rw::Vec3::zero(), "Level2.concreteLoad");
  co_await rw::wait_seconds(1);

  rw::GameObject* sound_object = concreteSound.get();
  if (auto* source = sound_object ? sound_object->get_component<rw::AudioSource>() : nullptr)
    source->play();
  else
    tasks::Warn(kWho, "concreteSound is not set or has no audio source; no sound");
  // Points into the trucks list and is used again after the wait, so the list must not be resized
  // while the routine runs. It is null if there is no such entry.
  const rw::Ref<rw::GameObject>* truck = tasks::At(trucks, truckIndex);
  tasks::SetParticlesEmitting(truck ? truck->get() : nullptr, true);
  co_await rw::wait_seconds(7);
  tasks::SetParticlesEmitting(truck ? truck->get() : nullptr, false);

  // Moved on before the scene is switched, so the finished truck is truckIndex - 1 below. After
  // the first truck the values are 1 and 0; after the second, truckIndex is 2, which also makes
  // UnloadTruck() refuse further presses.
  truckIndex += 1;
  unloading = false;
  if (truckIndex < 2) {
    const std::int32_t done = truckIndex - 1;
    // The finished truck's arrow, parking area and body go before the next set appears, so only
    // one set guides the player.
    tasks::SetShownAt(arrowPointingParent, done, false, "Level2.arrowPointingParent");
    tasks::SetShownAt(parkingArea, done, false, "Level2.parkingArea");
    tasks::SetShownAt(trucks, done, false, "Level2.trucks");
    tasks::SetShownAt(trucks, truckIndex, true, "Level2.trucks");
    tasks::SetShownAt(parkingArea, truckIndex, true, "Level2.parkingArea");
    tasks::SetShownAt(arrowPointingParent, truckIndex, true, "Level2.arrowPointingParent");
  } else {
    GameManager::Instance().TaskComplete(engine());
    tasks::SetShownAt(trucks, 0, false, "Level2.trucks");
    tasks::SetShownAt(trucks, 1, false, "Level2.trucks");
    tasks::SetShown(roadMaker, true, "Level2.roadMaker");
  }
}

void Level2::reflect(rw::ClassBuilder<Level2>& c) {
  // truckIndex and unloading are not registered, as start() sets them itself.
  c.field("animatorButton", &Level2::animatorButton)
      .field("truckOneAnim", &Level2::truckOneAnim)
      .field("trucks", &Level2::trucks)
      .field("roadMaker", &Level2::roadMaker)
      .field("concreteLoad", &Level2::concreteLoad)
      .field("concreteUnload", &Level2::concreteUnload)
      .field("parkingArea", &Level2::parkingArea)
      .field("arrowPointingParent", &Level2::arrowPointingParent)
      .field("concreteSound", &Level2::concreteSound)
      .op("UnloadTruck", &Level2::UnloadTruck);
}
