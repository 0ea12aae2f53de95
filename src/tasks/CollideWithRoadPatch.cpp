/*
 * Counts road patches off against a total taken once at start and reveals the next goal when that
 * total is reached. The trigger exit only filters by tag; FinishPatch then changes the patch's
 * look, removes its collider and records it in finished_ before raising patchCounter. start() has
 * to run before the first exit, because a total of zero makes FinishPatch return at once.
 */
#include "tasks/CollideWithRoadPatch.h"

#include <algorithm>

#include "engine/components/mesh_renderer.h"
#include "engine/engine.h"
#include "engine/field_readers.h"
#include "engine/physics/physics.h"
#include "state/GameManager.h"
#include "tasks/Player.h"
#include "tasks/task_support.h"

namespace {
constexpr const char* kWho = "CollideWithRoadPatch";
/// Specks thrown up when a patch is finished.
constexpr int kPatchBurst = 30;
/// The finished spot's size in the level (flat marker on the road).
constexpr rw::Vec3 kLastParkingPointScale{9.661434f, 0.02576707f, 9.79304f};
}  // namespace

void CollideWithRoadPatch::start() {
  // The total is not refreshed later, so patches added to or taken from the parent afterwards do
  // not change the goal. Without a parent it stays 0.
  if (rw::GameObject* parent = patchParent.get())
    numberOfPatch = static_cast<std::int32_t>(parent->children().size());
  else
    tasks::Warn(kWho, "patchParent not set; no patch will count");
  // Swapping the reference here lets FinishPatch use lastParkingPoint in every level.
  if (GameManager::Instance().CurrentLevel == 3) lastParkingPoint = lastParkingPointLevel3;
}

void CollideWithRoadPatch::on_trigger_exit(rw::GameObject& other) {
  const std::string& tag = other.tag();
  // Mud counts only while canWater is set, which ContructionArea switches with its sprayer. Mud
  // crossed dry stays unfinished and can be driven over again.
  const bool counts = (tag == "MudRoad" && GameManager::Instance().canWater) || tag == "CarpetedRoad" ||
                      tag == "Tar" || tag == "PaintRoad";
  if (counts) FinishPatch(other);
}

void CollideWithRoadPatch::FinishPatch(rw::GameObject& patch) {
  if (patchCounter >= numberOfPatch) return;
  // Counting one patch twice would end the task early: with three patches, the third count would
  // come while one was still untouched.
  if (std::any_of(finished_.begin(), finished_.end(), [&](const auto& p) { return p.get() == &patch; }))
    return;

  // A missing renderer or collider only warns. The patch is still counted, or the total could not
  // be reached.
  if (auto* renderer = patch.get_component<rw::MeshRenderer>()) {
    if (patch.tag() == "PaintRoad")
      renderer->set_enabled(false);
    else
      renderer->set_material(newRoadMaterial);
  } else {
    tasks::Warn(kWho, "patch \"" + patch.name() + "\" has no mesh renderer; its look stays");
  }

  if (auto* collider = patch.get_component<rw::BoxCollider>()) {
    // Off at once so it makes no more contacts; gone at the end of the frame.
    collider->set_enabled(false);
    engine().destroy(collider);
  } else {
    tasks::Warn(kWho, "patch \"" + patch.name() + "\" has no box collider");
  }
  finished_.emplace_back(&patch);
  tasks::BurstParticles(&patch, kPatchBurst);

  patchCounter += 1;
  // The counter rises by one and the check at the top stops it at the total, so the steps below
  // run once.
  if (patchCounter != numberOfPatch) return;
  if (Player* player = engine().find_object_of_type<Player>())
    player->game_object().send_message("EnableArrow");
  else
    tasks::Warn(kWho, "no active Player to show its guidance arrow");
  if (rw::GameObject* spot = lastParkingPoint.get()) {
    spot->set_active(true);
    spot->transform().set_local_scale(kLastParkingPointScale);
  } else {
    tasks::Warn(kWho, "lastParkingPoint not set; no parking spot shown");
  }
}

void CollideWithRoadPatch::reflect(rw::ClassBuilder<CollideWithRoadPatch>& c) {
  c.field("patchParent", &CollideWithRoadPatch::patchParent)
      .field("newRoadMaterial", &CollideWithRoadPatch::newRoadMaterial)
      .field("lastParkingPoint", &CollideWithRoadPatch::lastParkingPoint)
      .field("lastParkingPointLevel3", &CollideWithRoadPatch::lastParkingPointLevel3);
}
