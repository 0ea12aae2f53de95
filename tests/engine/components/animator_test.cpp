/*
 * Steps Animator components through an Engine in frames of 0.1 s and checks which state they are
 * in and how far its clock has run. Entering a state, by enabling or by play(), sets the clock;
 * each step then moves it by speed times frame time over the state's length. Loops wrap between 0
 * and 1, and other states hold at the end they reach.
 */
#include "engine/components/animator.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/log.h"

namespace rw {
namespace {

constexpr float kFrame_s = 0.1f;

class AnimatorTest : public ::testing::Test {
 protected:
  // A truck's animator as scene data gives it: disabled until its task enables it.
  Animator* make_truck_animator() {
    GameObject* o = engine.create_object("Truck");
    // The object stays inactive until its fields are set; otherwise the animator would be enabled
    // before it had a default state to enter.
    o->set_active(false);
    auto* a = o->add_component<Animator>();
    // Each state is its name, its length in seconds and whether it loops.
    a->states = {{"Unload", 2.0f, false}, {"TruckBack", 1.0f, false}, {"Idle", 0.5f, true}};
    a->default_state = "Unload";
    a->set_enabled(false);
    o->set_active(true);
    return a;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.step(kFrame_s);
  }
  Engine engine;
};

TEST_F(AnimatorTest, EnablingEntersTheDefaultStateAndOnlyAnEnabledAnimatorAdvances) {
  Animator* a = make_truck_animator();
  frames(3);
  EXPECT_EQ(a->current_state, "");
  EXPECT_EQ(a->entered_count(), 0);
  a->set_enabled(true);
  EXPECT_EQ(a->current_state, "Unload");
  frames(5);  // 5 updates of 0.1 s on a 2 s state
  EXPECT_NEAR(a->normalised_time(), 0.25f, 1e-4f);
  // Disabling freezes the clock where it stands, so five more frames leave it at 0.25.
  a->set_enabled(false);
  frames(5);
  EXPECT_NEAR(a->normalised_time(), 0.25f, 1e-4f);
}

TEST_F(AnimatorTest, PlaySwitchesStateAndRestartsItsClock) {
  Animator* a = make_truck_animator();
  a->set_enabled(true);
  frames(6);
  a->play("Idle");
  EXPECT_EQ(a->current_state, "Idle");
  EXPECT_EQ(a->normalised_time(), 0.0f);
  frames(1);
  // One frame of 0.1 s in a 0.5 s state.
  EXPECT_NEAR(a->normalised_time(), 0.2f, 1e-4f);
  a->play("Idle");
  EXPECT_EQ(a->normalised_time(), 0.0f) << "playing the current state restarts it";
}

struct ClockCase {
  const char* what;
  const char* state;
  float speed;
  int frames;
  float expected;
};

TEST_F(AnimatorTest, NormalisedTimeFollowsSpeedOverLengthWrappingOrHolding) {
  // Worked for Idle, 0.5 s long: 7 frames are 0.7 / 0.5 = 1.4 lengths. Forwards that wraps to 0.4;
  // backwards it starts at 1 and 1 - 1.4 = -0.4 wraps to 0.6. In the 1 s state, 15 frames would
  // reach 1.5 and are held at 1.
  const ClockCase cases[] = {
      {"forward", "TruckBack", 1, 3, 0.3f},
      {"double speed", "TruckBack", 2, 3, 0.6f},
      {"holds at the end", "TruckBack", 1, 15, 1.0f},
      {"backwards starts at the end", "TruckBack", -1, 3, 0.7f},
      {"backwards holds at the start", "TruckBack", -1, 15, 0.0f},
      {"loop wraps forwards", "Idle", 1, 7, 0.4f},
      {"loop wraps backwards", "Idle", -1, 7, 0.6f},
  };
  for (const auto& c : cases) {
    Engine e;
    GameObject* o = e.create_object("O");
    auto* a = o->add_component<Animator>();
    a->states = {{"TruckBack", 1.0f, false}, {"Idle", 0.5f, true}};
    e.step(kFrame_s);  // start
    // Speed is set before play(), which looks at its sign to start the clock at 0 or at 1.
    a->speed = c.speed;
    a->play(c.state);
    for (int i = 0; i < c.frames; ++i) e.step(kFrame_s);
    EXPECT_NEAR(a->normalised_time(), c.expected, 1e-4f) << c.what;
  }
}

TEST_F(AnimatorTest, ReversingAsTheTruckDoesPlaysTruckBackFromItsEndTowardsItsStart) {
  Animator* a = make_truck_animator();
  a->set_enabled(true);
  frames(2);
  // The clock of Unload was running forwards; play() drops it and starts TruckBack at 1, and four
  // frames back give 0.6.
  a->speed = -1;
  a->play("TruckBack");
  EXPECT_EQ(a->current_state, "TruckBack");
  EXPECT_EQ(a->normalised_time(), 1.0f);
  frames(4);
  EXPECT_NEAR(a->normalised_time(), 0.6f, 1e-4f);
}

TEST_F(AnimatorTest, UnknownStateIsRefusedWhenStatesAreDeclaredAndAcceptedWhenNoneAre) {
  Animator* a = make_truck_animator();
  a->set_enabled(true);
  // Begins capturing before play(), so that the warning is caught.
  LogCapture log;
  a->play("Dance");
  EXPECT_EQ(a->current_state, "Unload");
  EXPECT_TRUE(log.contains(LogLevel::Warning, "Animator on \"Truck\": no state named \"Dance\""));

  // Without declared states there is no list to check a name against, so any name is taken and
  // given a length of 1 s.
  auto* bare = engine.create_object("Bare")->add_component<Animator>();
  EXPECT_EQ(bare->current_state, "") << "nothing to enter on enable";
  bare->play("TruckBack");
  EXPECT_EQ(bare->current_state, "TruckBack");
  frames(4);
  EXPECT_NEAR(bare->normalised_time(), 0.4f, 1e-4f) << "a state of 1 s";
}

}  // namespace
}  // namespace rw
