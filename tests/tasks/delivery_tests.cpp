// Level2 and Testing: the unloading trigger reached by a real body, the
// unloading sequence's times, tweens, sound and camera values, the two trucks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/components/animator.h"
#include "engine/components/audio_source.h"
#include "engine/components/camera.h"
#include "engine/components/particle_emitter.h"
#include "task_fixture.h"
#include "tasks/Level2.h"
#include "tasks/Testing.h"
#include "tasks/VehicleCamera.h"

namespace {

// Plays the unloading task on engine time: a body enters a trigger, a button press starts a
// ten-second sequence, and checks wait for moments counted from that press. The constructor builds
// two sets of truck, animator, load, heap, parking area and arrows in parallel lists, then runs a
// frame so that Level2 starts. press() begins a sequence and returns its time, and run_until()
// moves on to the next moment. Level2::truckIndex links the sequences: finishing the first raises
// it, so the next press handles the second truck.
const rw::Vec3 kHeapStart{0.1f, 0.1f, 0.1f};
const rw::Vec3 kHeapEnd{0.88f, 0.41f, 1.3f};

// A tolerance of 0 demands the exact value on each axis; `what` tells failures apart when one test
// checks several objects.
void ExpectScale(rw::GameObject* o, rw::Vec3 s, float tolerance, const char* what) {
  const rw::Vec3 v = o->transform().local_scale();
  EXPECT_NEAR(v.x, s.x, tolerance) << what;
  EXPECT_NEAR(v.y, s.y, tolerance) << what;
  EXPECT_NEAR(v.z, s.z, tolerance) << what;
}

class Delivery : public TaskTest {
 protected:
  Delivery() {
    // The double counts the reports of a finished task, which checks->checks() returns.
    checks = controller();
    rw::GameObject* cam_object = object("Camera");
    cam_object->add_component<rw::Camera>();
    camera = cam_object->add_component<VehicleCamera>();

    rw::GameObject* zone = trigger("UnloadZone", {0, 0, 5}, "Untagged", nullptr, {3, 3, 3});
    level = zone->add_component<Level2>();
    level->animatorButton = button("UnloadBtn", false);
    // Index i must mean the same truck in all the lists, because Level2 picks from each of them
    // with truckIndex.
    for (int i = 0; i < 2; ++i) {
      const std::string n = std::to_string(i);
      // At x = 20 and 40 the scene's trucks stand clear of the trigger around x = 0, so only
      // bodies that a test drives can enter it.
      rw::GameObject* truck = object("ConcreteTruck" + n, {20.0f * float(i + 1), 0, 0});
      auto* anim = truck->add_component<rw::Animator>();
      anim->set_enabled(false);
      truck->set_active(i == 0);
      level->trucks.emplace_back(truck);
      level->truckOneAnim.emplace_back(anim);
      level->concreteLoad.emplace_back(hidden("Load" + n));
      rw::GameObject* heap = object("Heap" + n);
      heap->transform().set_local_scale(kHeapStart);
      level->concreteUnload.emplace_back(heap);
      level->parkingArea.emplace_back(hidden("Area" + n));
      level->arrowPointingParent.emplace_back(object("Arrows" + n));
    }
    level->roadMaker = hidden("RoadMaker");
    rw::GameObject* sound_object = object("ConcreteSound");
    sound = sound_object->add_component<rw::AudioSource>();
    sound->clip = std::make_shared<rw::AudioClip>(rw::AudioClip{"concrete", "concrete", 4.0f, false});
    level->concreteSound = sound_object;
    frame();
  }
  rw::GameObject* hidden(const std::string& name) {
    rw::GameObject* o = object(name);
    o->set_active(false);
    return o;
  }
  rw::GameObject* at(const std::vector<rw::Ref<rw::GameObject>>& list, int i) { return list[size_t(i)].get(); }
  rw::Button* unload_button() { return level->animatorButton.get(); }
  /// Presses the unloading button as a player would and returns the press time.
  double press() {
    unload_button()->game_object().set_active(true);
    // Clearing first keeps repeated calls from piling up listeners; with two, one click would call
    // UnloadTruck twice. The button is shown beforehand because an earlier press has hidden it.
    unload_button()->onClick.remove_all_listeners();
    unload_button()->onClick.add_listener([this] { level->UnloadTruck(); });
    unload_button()->click();
    return engine().time_s();
  }

  ControllerDouble* checks = nullptr;
  VehicleCamera* camera = nullptr;
  Level2* level = nullptr;
  rw::AudioSource* sound = nullptr;
};

TEST_F(Delivery, StartShowsTheFirstTrucksLoadArrowsAndArea) {
  EXPECT_EQ(Level2::truckIndex, 0);
  EXPECT_TRUE(at(level->concreteLoad, 0)->active_self());
  EXPECT_TRUE(at(level->arrowPointingParent, 0)->active_self());
  // Both sets of arrows were created shown, so it is the start of Level2 that hides the second.
  EXPECT_FALSE(at(level->arrowPointingParent, 1)->active_self());
  EXPECT_TRUE(at(level->parkingArea, 0)->active_self());
}

TEST_F(Delivery, AVehicleTaggedPlayerReachingTheTriggerShowsTheButtonAndLeavingTakesItBack) {
  rw::GameObject* truck = vehicle("Truck2", {0, 0, 0});
  drive(truck, {0, 0, 10});
  // 10 m/s for 0.5 s ends at z = 5, the middle of a box spanning z 3.5 to 6.5. The later 0.6 s
  // legs move 6 m, out to about 11 and back to 5.
  run_s(0.5);
  drive(truck, {0, 0, 0});
  frame();
  EXPECT_TRUE(unload_button()->game_object().active_self());
  EXPECT_TRUE(level->game_object().get_component<rw::BoxCollider>()->enabled()) << "armed until pressed";

  drive(truck, {0, 0, 10});
  run_s(0.6);  // out beyond the trigger
  EXPECT_FALSE(unload_button()->game_object().active_self());
  drive(truck, {0, 0, -10});
  run_s(0.6);  // back in
  drive(truck, {0, 0, 0});
  frame();
  EXPECT_TRUE(unload_button()->game_object().active_self());
}

TEST_F(Delivery, ThePressDisarmsTheTriggerSoThatNoLaterEntryOffersTheButton) {
  rw::GameObject* truck = vehicle("Truck2", {0, 0, 0});
  drive(truck, {0, 0, 10});
  run_s(0.5);
  drive(truck, {0, 0, 0});
  frame();
  // Connected by hand instead of through press(), which would show the button itself and hide
  // whether the entry had done so.
  unload_button()->onClick.add_listener([this] { level->UnloadTruck(); });
  unload_button()->click();
  frame();
  EXPECT_FALSE(level->game_object().get_component<rw::BoxCollider>()->enabled());
  // From z = 5 back to about -1 and forward to 5 again: this would be a fresh entry if the
  // collider were still on.
  drive(truck, {0, 0, -10});
  run_s(0.6);  // out
  drive(truck, {0, 0, 10});
  run_s(0.6);  // and through again
  EXPECT_FALSE(unload_button()->game_object().active_self());
}

TEST_F(Delivery, AnotherTagDoesNothingAndTheTriggerStaysArmed) {
  // The tag decides, not the shape or the motion: the vehicle helper tags its body as the player
  // unless told otherwise.
  rw::GameObject* crate = vehicle("Crate", {0, 0, 0}, "Untagged");
  drive(crate, {0, 0, 10});
  run_s(1.0);  // through and out
  EXPECT_FALSE(unload_button()->game_object().active_self());
  EXPECT_TRUE(level->game_object().get_component<rw::BoxCollider>()->enabled());

  rw::GameObject* truck = vehicle("Truck2", {0, 0, 0});
  drive(truck, {0, 0, 10});
  run_s(0.5);
  EXPECT_TRUE(unload_button()->game_object().active_self());
}

TEST_F(Delivery, TheUnloadingSequenceRunsOnItsTimesWithItsTweensSoundAndCamera) {
  // Counted from the press, the tweens run from 2 to 10 s, the sound starts at 3 s and the next
  // truck takes over at 10 s. Checks sit about 0.1 s either side of those moments, because a wait
  // may end a frame late.
  const double pressed = press();
  EXPECT_FALSE(unload_button()->game_object().active_self()) << "hidden at once: one press, one sequence";
  EXPECT_TRUE(level->truckOneAnim[0]->enabled());
  EXPECT_FALSE(level->truckOneAnim[1]->enabled());
  EXPECT_EQ(logs.count("Enter in Co Routine -----------"), 1);
  EXPECT_EQ(camera->distance, 20.0f);
  EXPECT_EQ(camera->height, 3.0f);

  rw::GameObject* heap = at(level->concreteUnload, 0);
  rw::GameObject* load = at(level->concreteLoad, 0);
  run_until(pressed + 1.9);
  ExpectScale(heap, kHeapStart, 0, "no tween before 2 s");
  ExpectScale(load, rw::Vec3::one(), 0, "no tween before 2 s");
  run_until(pressed + 6.0);  // halfway through the 8 s linear tweens (a wait may end a frame late)
  // (6 - 2) / 8 is 0.5, so the heap should be near (0.49, 0.255, 0.7) and the load near 0.5. The
  // heap's z grows fastest, 1.2 over 8 s or 0.15 per second, so 0.01 allows for about 0.07 s of
  // delay.
  ExpectScale(heap, rw::lerp(kHeapStart, kHeapEnd, 0.5f), 0.01f, "heap halfway");
  ExpectScale(load, {0.5f, 0.5f, 0.5f}, 0.01f, "load halfway");
  EXPECT_TRUE(sound->is_playing()) << "the concrete sound started at 3 s";
  run_until(pressed + 9.9);
  EXPECT_EQ(Level2::truckIndex, 0);
  EXPECT_TRUE(at(level->trucks, 0)->active_self());
  run_until(pressed + 10.1);
  EXPECT_EQ(Level2::truckIndex, 1);
  ExpectScale(heap, kHeapEnd, 1e-5f, "heap at its final size");
  ExpectScale(load, rw::Vec3::zero(), 1e-5f, "load gone");
  EXPECT_FALSE(at(level->arrowPointingParent, 0)->active_self());
  EXPECT_FALSE(at(level->parkingArea, 0)->active_self());
  EXPECT_FALSE(at(level->trucks, 0)->active_self());
  EXPECT_TRUE(at(level->trucks, 1)->active_self());
  EXPECT_TRUE(at(level->parkingArea, 1)->active_self());
  EXPECT_TRUE(at(level->arrowPointingParent, 1)->active_self());
  // The first truck only hands over; the task is reported after the second.
  EXPECT_EQ(checks->checks(), 0);
  EXPECT_EQ(camera->distance, 20.0f) << "nothing restores the framing";
}

TEST_F(Delivery, TheSoundStartsAtThreeSeconds) {
  const double pressed = press();
  run_until(pressed + 2.9);
  EXPECT_FALSE(sound->is_playing());
  run_until(pressed + 3.1);
  EXPECT_TRUE(sound->is_playing());
}

TEST_F(Delivery, ConcretePoursFromTheTrucksChuteWhileItsSoundPlaysAndStopsAfter) {
  // Added after Level2 has started and assigned to none of its fields, so the emitter must be
  // found under the truck later than the start.
  auto* pour = object("Pour", {}, at(level->trucks, 0))->add_component<rw::ParticleEmitter>();
  pour->emitting = false;
  const double pressed = press();
  run_until(pressed + 2.9);
  EXPECT_FALSE(pour->emitting);
  EXPECT_TRUE(pour->particles().empty());
  // Half a second past the start at 3 s leaves time for particles to appear, so the check covers
  // real output and not just the flag.
  run_until(pressed + 3.5);
  EXPECT_TRUE(pour->emitting);
  EXPECT_FALSE(pour->particles().empty());
  run_until(pressed + 10.1);
  EXPECT_FALSE(pour->emitting) << "the pour ends with the unloading";
}

TEST_F(Delivery, TheSecondTruckReportsTheTaskOnceHidesBothTrucksAndShowsTheRoadMaker) {
  // Runs the first truck's sequence to its end; a press before that would be refused.
  run_until(press() + 10.1);
  const double second = press();
  EXPECT_TRUE(level->truckOneAnim[1]->enabled());
  run_until(second + 9.9);
  EXPECT_EQ(checks->checks(), 0);
  run_until(second + 10.1);
  EXPECT_EQ(checks->checks(), 1);
  EXPECT_EQ(Level2::truckIndex, 2);
  EXPECT_FALSE(at(level->trucks, 0)->active_self());
  EXPECT_FALSE(at(level->trucks, 1)->active_self());
  EXPECT_TRUE(level->roadMaker->active_self());
  ExpectScale(at(level->concreteUnload, 1), kHeapEnd, 1e-5f, "second heap");
  // Waits longer so that a second, late report would show up in the count.
  run_s(5);
  EXPECT_EQ(checks->checks(), 1);
}

TEST_F(Delivery, AnotherPressWhileATruckUnloadsOrAfterBothStartsNothing) {
  const double first = press();
  run_until(first + 5);
  press();  // the button offered again, e.g. by driving out and back in
  EXPECT_EQ(warnings_with("truck 0 is already being unloaded"), 1);
  // press() shows the button before clicking it, so finding it hidden means that the refused press
  // hid it again.
  EXPECT_FALSE(unload_button()->game_object().active_self());
  run_until(first + 10.1);
  EXPECT_EQ(Level2::truckIndex, 1) << "the first truck moved the task on once";
  EXPECT_TRUE(at(level->trucks, 1)->active_self());

  const double second = press();
  run_until(second + 5);
  press();
  EXPECT_EQ(warnings_with("truck 1 is already being unloaded"), 1);
  run_until(second + 10.1);
  // Had the press 5 s into the first sequence started one of its own, it would have ended near 15
  // s and raised the index once more, giving 3 by now.
  EXPECT_EQ(Level2::truckIndex, 2);
  EXPECT_EQ(checks->checks(), 1);

  press();
  // Longer than a whole sequence, so one started by this third press would have finished and
  // changed the index or the count.
  run_s(11);
  EXPECT_EQ(warnings_with("both trucks are unloaded"), 1);
  EXPECT_EQ(Level2::truckIndex, 2);
  EXPECT_EQ(checks->checks(), 1) << "the task is reported once";
  EXPECT_EQ(warnings_with("no element"), 0) << "nothing is read past the two trucks";
}

// truckIndex is static, so a second Level2 starting in the same scene sends the first one's
// progress back to 0. The same reset, in the fixture's first frame, keeps the index of one test
// from reaching the next.
TEST_F(Delivery, TheTruckIndexIsSharedByTheClassAndResetByAnyStart) {
  run_until(press() + 10.1);
  ASSERT_EQ(Level2::truckIndex, 1);
  rw::GameObject* other = object("OtherZone");
  other->add_component<Level2>();
  frame();
  EXPECT_EQ(Level2::truckIndex, 0);
}

TEST_F(Delivery, ShortArraysAndNoCameraWarnInsteadOfCrashing) {
  camera->game_object().set_active(false);
  rw::GameObject* bare_object = object("Bare");
  auto* bare = bare_object->add_component<Level2>();
  // Starts the bare component, which sets the index to 0. Its lists are empty and the camera
  // object is inactive, so the sequence has nothing to work on.
  frame();
  bare->UnloadTruck();
  run_s(10.2);
  // The sequence still runs to its end and moves the index on, with warnings in place of the
  // missing objects.
  EXPECT_EQ(Level2::truckIndex, 1);
  EXPECT_EQ(warnings_with("no active VehicleCamera"), 2);
  EXPECT_GT(warnings_with("Level2."), 0);
}

// --- Testing -----------------------------------------------------------------

TEST_F(TaskTest, TestingEnablesItsAnimatorAndPlaysTruckBackBackwards) {
  rw::GameObject* truck = object("Truck");
  auto* anim = truck->add_component<rw::Animator>();
  anim->set_enabled(false);
  auto* testing = object("Tester")->add_component<Testing>();
  testing->truckAnimator = anim;
  frame();
  EXPECT_TRUE(anim->enabled());

  testing->ReverseAnimattion();
  EXPECT_EQ(logs.count("Invoked"), 1);
  EXPECT_EQ(anim->speed, -1.0f);
  EXPECT_EQ(anim->current_state, "TruckBack");
  // Backwards play has to begin at the end: at speed -1 from time 0 there would be nothing left to
  // rewind.
  EXPECT_EQ(anim->normalised_time(), 1.0f) << "played from its end, backwards";
}

}  // namespace
