// ChuteSwing: a concrete truck's chute follows the truck's unloading
// animation, out and back, and rests otherwise.
#include <gtest/gtest.h>

#include "engine/components/animator.h"
#include "task_fixture.h"
#include "tasks/ChuteSwing.h"

namespace {

// Puts a chute under a truck whose animator has a ten-second unloading state, then checks at
// chosen engine times how far the chute has swung and whether the concrete flow shows. The
// constructor wires everything with the animator off and runs one frame, so a test begins with the
// chute folded. Enabling the animator starts the motion, and times are counted from that moment.
const rw::Vec3 kRest{10, 90, 0};
const rw::Vec3 kOut{-28, 0, 0};

class Chute : public TaskTest {
 protected:
  Chute() {
    rw::GameObject* truck = object("ConcreteTruck");
    anim = truck->add_component<rw::Animator>();
    anim->states = {{"Unload", 10, false}, {"TruckBack", 2, false}};
    anim->default_state = "Unload";
    anim->set_enabled(false);
    rw::GameObject* pivot = object("Chute", {}, truck);
    flow = object("ConcreteFlow", {}, pivot);
    flow->set_active(false);
    swing = pivot->add_component<ChuteSwing>();
    swing->unloading = anim;
    swing->flow = flow;
    swing->restAngles = kRest;
    swing->outAngles = kOut;
    swing->swingSeconds = 1.5f;
    frame();
  }
  float angle_from(rw::Vec3 euler) const {
    return rw::angle_between(swing->transform().local_rotation(), rw::Quat::euler(euler));
  }

  rw::Animator* anim = nullptr;
  rw::GameObject* flow = nullptr;
  ChuteSwing* swing = nullptr;
};

TEST_F(Chute, SwingsOutWhileTheTruckUnloadsAndFoldsBackAtTheEnd) {
  EXPECT_LT(angle_from(kRest), 0.01f) << "folded before the unloading";
  run_s(2);
  EXPECT_EQ(swing->out_fraction(), 0.0f) << "the animator is off";

  anim->set_enabled(true);
  const double began = engine().time_s();
  // Half of the 1.5 s swing. The wide band from 0.2 to 0.8 asks only that the chute is under way,
  // not for a particular easing.
  run_until(began + 0.75);
  EXPECT_GT(swing->out_fraction(), 0.2f);
  EXPECT_LT(swing->out_fraction(), 0.8f);
  EXPECT_FALSE(flow->active_self()) << "no concrete before the chute is out";

  run_until(began + 2);
  EXPECT_EQ(swing->out_fraction(), 1.0f);
  EXPECT_LT(angle_from(kOut), 0.01f);
  EXPECT_TRUE(flow->active_self()) << "concrete runs down the chute";

  // 0.8 s of the ten remain, less than the 1.5 s a swing takes, so the folding must have begun and
  // the flow must have stopped.
  run_until(began + 9.2);
  EXPECT_LT(swing->out_fraction(), 1.0f) << "folding back";
  EXPECT_FALSE(flow->active_self());

  run_until(began + 10.5);
  EXPECT_EQ(swing->out_fraction(), 0.0f);
  EXPECT_LT(angle_from(kRest), 0.01f) << "folded once the animation has ended";
}

TEST_F(Chute, RestsWhileTheAnimatorPlaysAnotherStateAndHoldsStillWhenPaused) {
  anim->set_enabled(true);
  run_s(3);
  ASSERT_EQ(swing->out_fraction(), 1.0f);
  // At time scale 0 frames still run but game time stands still, so a chute that counted frames
  // would move here.
  engine().set_time_scale(0);
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_EQ(swing->out_fraction(), 1.0f) << "paused with the animation";
  engine().set_time_scale(1);
  // Leaving the unloading state puts the chute at rest within a single frame, not over the 1.5 s
  // of a swing.
  anim->play("TruckBack");
  frame();
  EXPECT_EQ(swing->out_fraction(), 0.0f);
  EXPECT_LT(angle_from(kRest), 0.01f);
}

}  // namespace
