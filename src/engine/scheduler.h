// scheduler: timed sequences (routines) and repeating timers, each owned by a
// component.
//
// Both run on game time read from a GameClock that the engine advances; at
// time scale 0 the clock stands and nothing falls due. `run` resumes the
// sequences whose wait is over, in the order they were started, then fires
// the timers that are due, each as often as its period fits. Work started
// during `run` waits for the next one. A sequence ends with its owner: when
// the owner is destroyed, or stops its sequences, or its object is
// deactivated, the coroutine frame is destroyed without resuming it; a timer
// ends when its owner is destroyed or cancels its timers.
// Main thread only. Depends on: object (owners), routine, log.
#pragma once

#include <functional>
#include <vector>

#include "engine/handle.h"
#include "engine/routine.h"

namespace rw {

class Component;

class Scheduler {
 public:
  explicit Scheduler(const GameClock& clock) : clock_(&clock) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  /// Runs `routine` at once up to its first wait, then keeps it for `owner`.
  void start(Component& owner, Routine routine);
  /// Ends `owner`'s sequences, the one running now included (it is not resumed again).
  void stop_routines_of(const Component& owner);
  /// Calls `fn` after `first_delay_s` (at once when 0 or less) and then every
  /// `period_s` seconds of game time (must be above 0).
  void invoke_repeating(Component& owner, std::function<void()> fn, double first_delay_s, double period_s);
  void cancel_timers_of(const Component& owner);

  /// Resumes the sequences that are due, then fires the due timers.
  void run();

  /// Sequences kept (started and not ended).
  size_t routine_count() const;
  /// Timers not cancelled.
  size_t timer_count() const;

 private:
  struct RoutineSlot {
    Routine::Handle handle;
    const Component* owner;
    Ref<Component> owner_ref;
  };
  struct Timer {
    Ref<Component> owner;
    const Component* owner_raw;
    std::function<void()> fn;
    double next_s;
    double period_s;
    bool cancelled = false;
  };

  void run_routines();
  void run_timers();

  const GameClock* clock_;
  std::vector<RoutineSlot> routines_;
  std::vector<Timer> timers_;
  const Component* running_owner_ = nullptr;  // owner of the sequence being resumed
  bool running_killed_ = false;
};

}  // namespace rw
