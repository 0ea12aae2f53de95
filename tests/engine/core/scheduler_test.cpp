// Scheduler on its own, on a clock advanced by hand: when sequences resume
// and timers fire, and how both end with their owner.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scheduler.h"

using namespace rw;

namespace {

struct Owner : Component {};

// Sets a flag when a coroutine frame holding it is destroyed.
struct FrameGuard {
  bool* gone;
  ~FrameGuard() { *gone = true; }
};

// Drives a Scheduler by hand. Sequences and callbacks append to `calls`, so comparing one list
// checks both what ran and in which order. Time moves only through frame(), not with the wall
// clock, so results do not depend on the speed of the machine.
class SchedulerTest : public ::testing::Test {
 protected:
  Owner* owner(const std::string& name) { return engine.create_object(name)->add_component<Owner>(); }
  // Advances the clock by one frame of `dt_s` and runs the scheduler.
  void frame(double dt_s) {
    // Time and frame number move before run(), so a wait that ends exactly at the new time is
    // resumed in this same call.
    clock.time_s += dt_s;
    ++clock.frame;
    scheduler.run();
  }

  Engine engine;  // owns the owners; never stepped, so only `scheduler` runs
  GameClock clock;
  Scheduler scheduler{clock};
  std::vector<std::string> calls;
};

// `label` is taken by value so that it lives in the coroutine frame: callers pass a temporary
// string, which is gone by the time the `.end` entry is written. `calls` is a reference and must
// outlive the last resumption.
Routine waits_seconds(std::vector<std::string>& calls, std::string label, double seconds) {
  calls.push_back(label + ".begin");
  co_await wait_seconds(seconds);
  calls.push_back(label + ".end");
}

Routine counts_frames(std::vector<std::string>& calls) {
  for (int i = 0;; ++i) {
    calls.push_back("frame " + std::to_string(i));
    co_await next_frame();
  }
}

Routine guarded(bool* gone, std::vector<std::string>& calls) {
  // Lives in the coroutine frame, so its destructor runs when a suspended frame is destroyed as
  // well as when the body ends.
  FrameGuard guard{gone};
  co_await wait_seconds(1);
  calls.push_back("resumed");
}

}  // namespace

TEST_F(SchedulerTest, ASequenceRunsAtOnceToItsFirstWaitAndResumesWhenTheClockReachesIt) {
  scheduler.start(*owner("O"), waits_seconds(calls, "a", 0.5));
  EXPECT_EQ(calls, std::vector<std::string>{"a.begin"});
  EXPECT_EQ(scheduler.routine_count(), 1u);
  frame(0.25);
  EXPECT_EQ(calls.size(), 1u);
  frame(0.25);
  EXPECT_EQ(calls, (std::vector<std::string>{"a.begin", "a.end"}));
  EXPECT_EQ(scheduler.routine_count(), 0u);
}

TEST_F(SchedulerTest, AWaitEndsOnTheFrameWhoseTimeReachesItDespiteRoundingInTheSumOfFrames) {
  scheduler.start(*owner("O"), waits_seconds(calls, "a", 0.3));
  for (int i = 0; i < 17; ++i) frame(1.0 / 60.0);
  EXPECT_EQ(calls.size(), 1u);
  frame(1.0 / 60.0);  // 18 frames of 1/60 s sum to a hair under 0.3 s
  EXPECT_EQ(calls.back(), "a.end");
}

TEST_F(SchedulerTest, DueSequencesResumeInTheOrderTheyWereStarted) {
  Owner* o = owner("O");
  scheduler.start(*o, waits_seconds(calls, "late", 0.2));
  scheduler.start(*o, waits_seconds(calls, "early", 0.1));
  scheduler.start(*owner("P"), waits_seconds(calls, "other", 0.1));
  calls.clear();
  // All three are due by 0.5 s. `late` ends first although its wait is the longest, because start
  // order decides, across owners too.
  frame(0.5);
  EXPECT_EQ(calls, (std::vector<std::string>{"late.end", "early.end", "other.end"}));
}

TEST_F(SchedulerTest, ANextFrameWaitResumesOnceAFrameAndAWaitUntilWhenItsConditionHolds) {
  Owner* o = owner("O");
  scheduler.start(*o, counts_frames(calls));
  bool open = false;
  // The closure is kept in a named variable because the coroutine reads its captures through it; a
  // temporary would be gone before the first resumption.
  auto gate = [&]() -> Routine {
    co_await wait_until([&open] { return open; });
    calls.push_back("gate");
  };
  scheduler.start(*o, gate());
  frame(0);  // a frame of no game time still counts
  frame(0.1);
  EXPECT_EQ(calls, (std::vector<std::string>{"frame 0", "frame 1", "frame 2"}));
  open = true;
  frame(0.1);
  EXPECT_EQ(calls, (std::vector<std::string>{"frame 0", "frame 1", "frame 2", "frame 3", "gate"}));
}

TEST_F(SchedulerTest, AStandingClockHoldsEverySequenceAndTimer) {
  Owner* o = owner("O");
  scheduler.start(*o, waits_seconds(calls, "a", 0.1));
  scheduler.invoke_repeating(*o, [&] { calls.push_back("tick"); }, 0.1, 0.1);
  for (int i = 0; i < 100; ++i) frame(0);
  EXPECT_EQ(calls, std::vector<std::string>{"a.begin"});
}

TEST_F(SchedulerTest, ASequenceThatStopsItsOwnersSequencesIsNotResumedAgain) {
  Owner* o = owner("O");
  auto stopper = [&]() -> Routine {
    co_await next_frame();
    calls.push_back("stopping");
    // Called from inside the sequence it stops, whose body still runs on to its next co_await and
    // ends there.
    scheduler.stop_routines_of(*o);
    co_await next_frame();
    calls.push_back("after stop");
  };
  scheduler.start(*o, stopper());
  scheduler.start(*o, waits_seconds(calls, "sibling", 1));
  frame(0.1);
  frame(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"sibling.begin", "stopping"}));
  EXPECT_EQ(scheduler.routine_count(), 0u);
}

TEST_F(SchedulerTest, ASequenceWhoseOwnerIsDestroyedIsDestroyedWithoutResuming) {
  bool gone = false;
  Owner* o = owner("O");
  scheduler.start(*o, guarded(&gone, calls));
  engine.destroy(&o->game_object());
  engine.step(0);  // destruction happens at the end of the engine's frame
  // The scheduler drops the sequence only in its own run, so the frame is still there. The 2 s
  // below also make the 1 s wait due, which shows that the owner is checked before anything is
  // resumed.
  EXPECT_FALSE(gone);
  frame(2);
  EXPECT_TRUE(gone);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(scheduler.routine_count(), 0u);
}

TEST_F(SchedulerTest, ASequenceThatDeactivatesItsOwnersObjectIsDestroyedAtItsNextWait) {
  bool gone = false;
  Owner* o = owner("O");
  GameObject& object = o->game_object();
  auto hides = [&]() -> Routine {
    FrameGuard guard{&gone};
    co_await next_frame();
    object.set_active(false);
    co_await next_frame();
    calls.push_back("resumed");
  };
  scheduler.start(*o, hides());
  // One run covers it all: the sequence resumes, hides its object, goes on to the second wait and
  // is destroyed. Making the object active again does not bring it back.
  frame(0.1);
  EXPECT_TRUE(gone);
  object.set_active(true);
  frame(0.1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(scheduler.routine_count(), 0u);
}

TEST_F(SchedulerTest, ATimerFiresAtOnceWithoutDelayThenEveryPeriodCatchingUpOnLongFrames) {
  Owner* o = owner("O");
  int ticks = 0;
  // A delay of 0 makes the first call inside invoke_repeating itself. The next are due at 0.5,
  // 1.0, 1.5 and 2.0 s, while the clock stops at 0.4, 0.5 and 2.1 s.
  scheduler.invoke_repeating(*o, [&] { ++ticks; }, 0, 0.5);
  EXPECT_EQ(ticks, 1);
  frame(0.4);
  EXPECT_EQ(ticks, 1);
  frame(0.1);
  EXPECT_EQ(ticks, 2);
  frame(1.6);  // three periods fit
  EXPECT_EQ(ticks, 5);
}

TEST_F(SchedulerTest, ATimerWithAFirstDelayWaitsForItAndStopsWhenCancelledOrItsOwnerGoes) {
  Owner* cancelled = owner("Cancelled");
  Owner* destroyed = owner("Destroyed");
  int a = 0, b = 0;
  scheduler.invoke_repeating(*cancelled, [&] { ++a; }, 1.0, 0.25);
  scheduler.invoke_repeating(*destroyed, [&] { ++b; }, 1.0, 0.25);
  frame(0.9);
  EXPECT_EQ(a + b, 0);
  frame(0.1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  scheduler.cancel_timers_of(*cancelled);
  engine.destroy(&destroyed->game_object());
  engine.step(0);
  // Four more calls, at 1.25, 1.5, 1.75 and 2.0 s, would fall into this frame if either timer were
  // still alive.
  frame(1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(scheduler.timer_count(), 0u);
}

TEST_F(SchedulerTest, SequencesResumeBeforeTimersFireAndTimersAddedDuringARunWaitForTheNext) {
  Owner* o = owner("O");
  bool added = false;
  scheduler.invoke_repeating(*o, [&] {
    calls.push_back("timer");
    // exchange returns the old value, which is false on the first call only, so a single timer is
    // added. Its delay is tiny but not 0, since a delay of 0 would fire within the call that adds
    // it.
    if (std::exchange(added, true)) return;
    // Due within the clock's tolerance already, yet not fired in this run.
    scheduler.invoke_repeating(*o, [&] { calls.push_back("added"); }, 1e-12, 1.0);
  }, 0.1, 1.0);
  scheduler.start(*o, waits_seconds(calls, "seq", 0.1));
  calls.push_back("--");
  frame(0.1);
  EXPECT_EQ(calls, (std::vector<std::string>{"seq.begin", "--", "seq.end", "timer"}));
  frame(0.05);
  EXPECT_EQ(calls, (std::vector<std::string>{"seq.begin", "--", "seq.end", "timer", "added"}));
}

TEST_F(SchedulerTest, AnExceptionEndsItsSequenceWithAnErrorAndOthersGoOn) {
  Owner* o = owner("O");
  auto thrower = [&]() -> Routine {
    // Waits first so that the throw happens inside run(), not inside start().
    co_await next_frame();
    throw std::runtime_error("no such lamp");
  };
  LogCapture log;
  scheduler.start(*o, thrower());
  scheduler.start(*o, waits_seconds(calls, "a", 0.1));
  frame(0.1);
  EXPECT_EQ(log.texts(LogLevel::Error),
            std::vector<std::string>{"timed sequence stopped by an exception: no such lamp"});
  EXPECT_EQ(calls.back(), "a.end");
  EXPECT_EQ(scheduler.routine_count(), 0u);
}
