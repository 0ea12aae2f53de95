/*
 * Checks waits, repeating timers and fixed steps through a whole engine, where game time moves
 * only with Engine::step and follows the time scale. A sequence notes the game time at each stage
 * in `marks`, so the number of marks tells how far it has come. The tests step many frames and
 * then compare such counts, because a wait may end up to a frame after its exact time.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"

using namespace rw;

namespace {

struct Sequencer : Component {
  std::vector<double> marks;
  int ticks = 0;
  bool flag = false;
  Routine Waits() {
    marks.push_back(engine().time_s());
    co_await wait_seconds(1.0);
    marks.push_back(engine().time_s());
    co_await wait_until([this] { return flag; });
    marks.push_back(engine().time_s());
  }
};

void run(Engine& e, double seconds, float dt = 1.0f / 60.0f) {
  // Rounds to the nearest whole frame: 0.55 s at 1/60 s gives 33 frames, where cutting off the
  // fraction could give 32.
  int frames = static_cast<int>(seconds / dt + 0.5);
  for (int i = 0; i < frames; ++i) e.step(dt);
}

}  // namespace

TEST(TimedSequences, RunAtOnceToTheirFirstWaitThenResumeAfterGameTime) {
  Engine e;
  auto* s = e.create_object("S")->add_component<Sequencer>();
  s->start_routine(s->Waits());
  ASSERT_EQ(s->marks.size(), 1u);
  run(e, 0.5);
  EXPECT_EQ(s->marks.size(), 1u);
  run(e, 0.55);
  ASSERT_EQ(s->marks.size(), 2u);
  EXPECT_NEAR(s->marks[1], 1.0, 1.0 / 60.0 + 1e-6);
  run(e, 2);
  EXPECT_EQ(s->marks.size(), 2u);
  s->flag = true;
  e.step(1.0f / 60.0f);
  EXPECT_EQ(s->marks.size(), 3u);
}

TEST(TimedSequences, StopAtTimeScaleZeroAndGoOnAtOne) {
  Engine e;
  auto* s = e.create_object("S")->add_component<Sequencer>();
  s->start_routine(s->Waits());
  run(e, 0.5);
  e.set_time_scale(0);
  run(e, 5);
  EXPECT_EQ(s->marks.size(), 1u);
  EXPECT_NEAR(e.time_s(), 0.5, 1e-6);
  e.set_time_scale(1);
  run(e, 0.55);
  EXPECT_EQ(s->marks.size(), 2u);
}

TEST(TimedSequences, EndWithTheirOwnerObjectsDeactivationOrDestruction) {
  Engine e;
  GameObject* o = e.create_object("S");
  auto* s = o->add_component<Sequencer>();
  s->start_routine(s->Waits());
  // Off and on again between two frames still ends the sequence, so the 2 s below pass its 1 s
  // wait without a second mark.
  o->set_active(false);
  o->set_active(true);
  run(e, 2);
  EXPECT_EQ(s->marks.size(), 1u);
  s->start_routine(s->Waits());
  e.destroy(o);
  run(e, 2);  // the frame is destroyed with the owner, never resumed
  SUCCEED();
}

TEST(RepeatingTimers, CallAtOnceThenEveryPeriodAndStopAtTimeScaleZero) {
  Engine e;
  auto* s = e.create_object("S")->add_component<Sequencer>();
  s->invoke_repeating([s] { ++s->ticks; }, 0, 1.0);
  EXPECT_EQ(s->ticks, 1);
  // Calls fall at 0, 1 and 2 s. The second added after the pause reaches 3.5 s and brings only the
  // one at 3 s.
  run(e, 2.5);
  EXPECT_EQ(s->ticks, 3);
  e.set_time_scale(0);
  run(e, 10);
  EXPECT_EQ(s->ticks, 3);
  e.set_time_scale(1);
  run(e, 1.0);
  EXPECT_EQ(s->ticks, 4);
  s->cancel_invokes();
  run(e, 3);
  EXPECT_EQ(s->ticks, 4);
}

namespace {
struct Stepper : Component {
  int fixed = 0;
  void fixed_update() override { ++fixed; }
};
}  // namespace

TEST(Physics, FixedStepsFollowScaledGameTime) {
  Engine e;
  auto* s = e.create_object("S")->add_component<Stepper>();
  run(e, 1.0);
  EXPECT_NEAR(s->fixed, 50, 1);
  e.set_time_scale(0);
  run(e, 1.0);
  EXPECT_NEAR(s->fixed, 50, 1);
}
