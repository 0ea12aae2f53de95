// CollideWithRoadPatch: patches finished as a real vehicle body leaves them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/particle_emitter.h"
#include "task_fixture.h"
#include "tasks/CollideWithRoadPatch.h"
#include "tasks/Player.h"

namespace {

// Drives a box-shaped vehicle through trigger patches and checks what CollideWithRoadPatch does
// when a contact ends. build lays out the patches, hidden parking spots and the truck, drive_m
// moves the truck along z, and the tests then read patchCounter, the patches' look and the spots.
// Distances decide the outcomes: patches are 2 m deep and the truck 1 m long, so driving forward
// it leaves a patch when its centre is 1.5 m past the patch's centre, at z = 5.5 for the first.
constexpr float kSpeed_m_s = 10;
// The scale expected on the shown spot; the tests compare it with EXPECT_EQ, so a change in the
// component must be repeated here digit for digit.
const rw::Vec3 kSpotScale{9.661434f, 0.02576707f, 9.79304f};

/// A working vehicle with CollideWithRoadPatch and a Player, patches under a
/// parent on its driving line (one every 4 m from z = 4), a hidden parking spot.
class Surfacing : public TaskTest {
 protected:
  // Prepares everything before the single frame at the end. The patches hang under the parent
  // before the truck wakes up, so that they are included in numberOfPatch, and both spots start
  // hidden so that showing one can be detected.
  void build(const std::vector<std::string>& tags, int level = 2) {
    gm().CurrentLevel = level;
    parent = object("Patches");
    for (size_t i = 0; i < tags.size(); ++i) {
      // Patch i is centred at z = 4 + 4i, so patch 1 spans 7 to 9 and 2 m of free road lie between
      // neighbours.
      rw::GameObject* p = trigger("Patch" + std::to_string(i), {0, 0, 4.0f + 4.0f * float(i)}, tags[i], parent);
      p->add_component<rw::MeshRenderer>()->set_material(old_road);
      patches.push_back(p);
    }
    spot = object("LastSpot");
    spot->set_active(false);
    spot3 = object("LastSpotLevel3");
    spot3->set_active(false);

    // Built inactive so that the references below are set before the components awake.
    truck = inactive_object("RoadRoller", {0, 0, 0}, "Player");
    make_body(truck);
    auto* player = truck->add_component<Player>();
    arrow = object("Arrow");
    arrow->set_active(false);
    player->arrow = arrow;
    surfacing = truck->add_component<CollideWithRoadPatch>();
    surfacing->patchParent = parent;
    surfacing->newRoadMaterial = new_road;
    surfacing->lastParkingPoint = spot;
    surfacing->lastParkingPointLevel3 = spot3;
    truck->set_active(true);
    frame();
    arrow->set_active(false);  // shown by the Player's start; hidden as the parking chain would leave it
  }
  /// Drives forward `metres` at 10 m/s and stops.
  void drive_m(float metres) {
    drive(truck, {0, 0, metres > 0 ? kSpeed_m_s : -kSpeed_m_s});
    // The time follows from the distance: 7 m at 10 m/s is 0.7 s, or 35 frames.
    run_s(std::abs(metres) / kSpeed_m_s);
    drive(truck, {0, 0, 0});
    frame();
  }
  // Paint counts as finished when its renderer is off; the other kinds when they carry the new
  // road material.
  bool finished_look(rw::GameObject* p) const {
    auto* r = p->get_component<rw::MeshRenderer>();
    return p->tag() == "PaintRoad" ? !r->enabled() : r->material() == new_road;
  }

  static std::shared_ptr<rw::Material> material(const char* id) {
    auto m = std::make_shared<rw::Material>();
    m->id = id;
    return m;
  }
  std::shared_ptr<rw::Material> old_road = material("old");
  std::shared_ptr<rw::Material> new_road = material("new");
  rw::GameObject* parent = nullptr;
  rw::GameObject* spot = nullptr;
  rw::GameObject* spot3 = nullptr;
  rw::GameObject* truck = nullptr;
  rw::GameObject* arrow = nullptr;
  CollideWithRoadPatch* surfacing = nullptr;
  std::vector<rw::GameObject*> patches;
};

TEST_F(Surfacing, EachKindOfPatchIsFinishedWhenLeftAndTheLastShowsArrowAndScaledSpot) {
  build({"Tar", "PaintRoad", "CarpetedRoad"});
  EXPECT_EQ(surfacing->numberOfPatch, 3);

  drive_m(7);  // leaves the first patch (z 3..5) at ~5.5 m
  EXPECT_EQ(surfacing->patchCounter, 1);
  EXPECT_TRUE(finished_look(patches[0]));
  EXPECT_EQ(patches[0]->get_component<rw::BoxCollider>(), nullptr) << "its collider is gone";
  // At z = 7 the truck's front is at 7.5, already inside the second patch. Entering is not enough;
  // the patch is finished on leaving.
  EXPECT_FALSE(finished_look(patches[1]));
  EXPECT_FALSE(spot->active_self());

  // The truck ends at z = 17, past 13.5 where it leaves the third patch.
  drive_m(10);
  EXPECT_EQ(surfacing->patchCounter, 3);
  for (auto* p : patches) EXPECT_TRUE(finished_look(p)) << p->tag();
  EXPECT_TRUE(patches[1]->get_component<rw::MeshRenderer>()->material() == old_road)
      << "paint is switched off, not re-textured";
  EXPECT_TRUE(arrow->active_self());
  EXPECT_TRUE(spot->active_self());
  EXPECT_EQ(spot->transform().local_scale(), kSpotScale);
  EXPECT_FALSE(spot3->active_self());
}

TEST_F(Surfacing, AFinishedPatchThrowsUpABurstOfSpecksOnceAndTheOthersStayStill) {
  build({"Tar", "Tar"});
  std::vector<rw::ParticleEmitter*> bursts;
  for (auto* p : patches) {
    auto* e = object("Burst", {}, p)->add_component<rw::ParticleEmitter>();
    // Continuous emission is off, so the particles counted later can only come from a burst.
    e->emitting = false;
    e->lifetime = 30;  // still there when counted
    bursts.push_back(e);
  }
  drive_m(7);  // leaves the first patch only
  ASSERT_EQ(surfacing->patchCounter, 1);
  EXPECT_GT(bursts[0]->particles().size(), 10u);
  EXPECT_TRUE(bursts[1]->particles().empty());
  const size_t first = bursts[0]->particles().size();
  // The truck's front reaches into the second patch at z = 7, and backing out ends that contact
  // too, so afterwards only the first emitter is checked.
  drive_m(-7);  // back over the finished patch
  drive_m(7);
  EXPECT_EQ(bursts[0]->particles().size(), first) << "a finished patch bursts only once";
}

TEST_F(Surfacing, MudCountsOnlyWhileTheSprinklerRuns) {
  build({"MudRoad"});
  gm().canWater = false;
  drive_m(7);
  EXPECT_EQ(surfacing->patchCounter, 0);
  EXPECT_FALSE(finished_look(patches[0]));
  // The collider has to survive a dry pass, otherwise the patch could not be finished on the
  // second try.
  EXPECT_NE(patches[0]->get_component<rw::BoxCollider>(), nullptr);

  gm().canWater = true;
  drive_m(-7);  // back through it: left again at ~2.5 m
  EXPECT_EQ(surfacing->patchCounter, 1);
  EXPECT_TRUE(finished_look(patches[0]));
  EXPECT_TRUE(spot->active_self());
}

TEST_F(Surfacing, AFinishedPatchNeverCountsAgainWhenMoreContactsWithItEnd) {
  build({"Tar", "Tar"});
  // Two colliders on parts of the vehicle leave the first patch in the same
  // physics step: two contact ends with the same patch before frame end.
  for (int i = 0; i < 2; ++i) {
    rw::GameObject* part = object("Part" + std::to_string(i), {0, 0, 0}, truck);
    part->add_component<rw::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
  }
  auto* probe = truck->add_component<ContactProbe>();
  drive(truck, {0, 0, kSpeed_m_s});
  // Four steps of 0.2 s carry the truck 8 m. The parts leave the first patch at z = 5.25 and the
  // body at 5.5, all inside the third step (z = 4 to 6), while the second patch, left at 9.5,
  // stays undone.
  for (int i = 0; i < 4; ++i) engine().step(0.2f);  // slow frames, ten physics steps each
  drive(truck, {0, 0, 0});
  frame();
  int exits_from_first = 0;
  for (const auto& e : probe->events) exits_from_first += !e.enter && e.other == "Patch0";
  // Without at least two contact ends the check of patchCounter would prove nothing about repeated
  // counting.
  ASSERT_GE(exits_from_first, 2) << "the vehicle heard more than one contact with the patch end";
  EXPECT_EQ(surfacing->patchCounter, 1);
  EXPECT_FALSE(spot->active_self()) << "the task is not complete with a patch left undone";
  EXPECT_FALSE(finished_look(patches[1]));
}

TEST_F(Surfacing, DrivingBackOverAFinishedPatchChangesNothing) {
  // The second patch is Untagged because the truck touches it at z = 7 and leaves it when backing
  // up; a Tar patch there would raise the counter.
  build({"Tar", "Untagged"});
  drive_m(7);
  drive_m(-7);
  drive_m(7);
  EXPECT_EQ(surfacing->patchCounter, 1);
}

TEST_F(Surfacing, InLevelThreeTheLevelThreeSpotIsShown) {
  build({"Tar"}, 3);
  drive_m(7);
  EXPECT_TRUE(spot3->active_self());
  EXPECT_EQ(spot3->transform().local_scale(), kSpotScale);
  EXPECT_FALSE(spot->active_self());
}

TEST_F(Surfacing, PatchesWithOtherTagsAreIgnored) {
  build({"Untagged", "Grass"});
  // 12 m takes the truck past 5.5 and 9.5, so it leaves both patches.
  drive_m(12);
  EXPECT_EQ(surfacing->patchCounter, 0);
  for (auto* p : patches) EXPECT_NE(p->get_component<rw::BoxCollider>(), nullptr);
}

TEST_F(Surfacing, AParentWithoutChildrenMeansNoPatchEverCounts) {
  build({});
  // Tagged Tar and placed on the driving line, so only the empty parent can explain why it does
  // not count.
  rw::GameObject* loose = trigger("Loose", {0, 0, 4}, "Tar");
  loose->add_component<rw::MeshRenderer>()->set_material(old_road);
  drive_m(7);
  EXPECT_EQ(surfacing->numberOfPatch, 0);
  EXPECT_EQ(surfacing->patchCounter, 0);
  EXPECT_TRUE(loose->get_component<rw::MeshRenderer>()->material() == old_road);
  EXPECT_FALSE(spot->active_self());
}

TEST_F(Surfacing, ACountedPatchThatIsNotAChildStillCounts) {
  build({"Tar", "Tar"});
  // Lies behind the truck, spanning z = -5 to -3, and is not under the parent. Reversing leaves it
  // at -5.5, short of the final -7.
  rw::GameObject* loose = trigger("Loose", {0, 0, -4}, "PaintRoad");
  loose->add_component<rw::MeshRenderer>();
  drive_m(-7);
  EXPECT_EQ(surfacing->patchCounter, 1);
  EXPECT_FALSE(loose->get_component<rw::MeshRenderer>()->enabled());
}

TEST_F(Surfacing, WithoutAnActivePlayerTheLastPatchWarnsAndStillShowsTheSpot) {
  build({"Tar"});
  // Disabled after build has run the first frame, so the Player has already started and is merely
  // inactive when the last patch is finished.
  truck->get_component<Player>()->set_enabled(false);
  drive_m(7);
  EXPECT_EQ(surfacing->patchCounter, 1);
  EXPECT_TRUE(spot->active_self());
  EXPECT_EQ(warnings_with("no active Player"), 1);
}

}  // namespace
