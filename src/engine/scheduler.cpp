/*
 * Walks two vectors whose entries can be added or ended by the very callbacks being run. Both
 * passes therefore fix the count first, go by index, and mark ended entries in place (empty handle
 * or cancelled flag), erasing them after the walk. A sequence enters through start(), leaves its
 * slot while it is resumed, and returns if its owner still stands. running_owner_ and
 * running_killed_ carry a stop request made inside a resumed sequence back to run_routines().
 */
#include "engine/scheduler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/log.h"
#include "engine/object.h"

namespace rw {
namespace {
// Makes up for rounding in summed frame times: ten steps of 0.1 add up to 0.9999999999999999,
// which must still count as reaching 1.0.
constexpr double kTimeEpsilon_s = 1e-9;
// Ended slots are swept once the lists grow past these sizes, not every frame.
constexpr size_t kRoutineSweepSize = 64;
constexpr size_t kTimerSweepSize = 16;
}  // namespace

void Routine::promise_type::unhandled_exception() noexcept {
  try {
    // Rethrows the exception in flight to learn its type. Returning normally then takes the
    // coroutine to its final suspend, so the caller sees done() and destroys the frame.
    throw;
  } catch (const std::exception& e) {
    log_error(std::string("timed sequence stopped by an exception: ") + e.what());
  } catch (...) {
    log_error("timed sequence stopped by an exception");
  }
}

Scheduler::~Scheduler() {
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
}

void Scheduler::start(Component& owner, Routine routine) {
  // From here the frame belongs to this function, which must either destroy it or store it in a
  // slot.
  Routine::Handle h = routine.release();
  if (!h) return;
  h.promise().clock = clock_;
  h.resume();
  if (h.done()) {
    h.destroy();
    return;
  }
  routines_.push_back({h, &owner, Ref<Component>(&owner)});
}

void Scheduler::stop_routines_of(const Component& owner) {
  // The sequence being resumed has an empty slot, so the loop below cannot find it, and a running
  // frame must not be destroyed. The flag has run_routines() destroy it once it suspends.
  if (&owner == running_owner_) running_killed_ = true;
  for (auto& r : routines_)
    if (r.owner == &owner && r.handle) {
      r.handle.destroy();
      // The slot stays, because erasing it would shift the indices run_routines() may be using.
      r.handle = {};
    }
}

void Scheduler::invoke_repeating(Component& owner, std::function<void()> fn, double first_delay_s,
                                 double period_s) {
  const double now = clock_->time_s;
  if (first_delay_s <= 0) {
    // Stored before the first call so that fn can cancel it; fn is copied because it is still
    // needed below.
    timers_.push_back({Ref<Component>(&owner), &owner, fn, now + period_s, period_s});
    fn();
  } else {
    timers_.push_back({Ref<Component>(&owner), &owner, std::move(fn), now + first_delay_s, period_s});
  }
}

void Scheduler::cancel_timers_of(const Component& owner) {
  for (auto& t : timers_)
    if (t.owner_raw == &owner) t.cancelled = true;
}

void Scheduler::run() {
  run_routines();
  run_timers();
}

size_t Scheduler::routine_count() const {
  return static_cast<size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](const RoutineSlot& r) { return bool(r.handle); }));
}

size_t Scheduler::timer_count() const {
  return static_cast<size_t>(
      std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return !t.cancelled; }));
}

void Scheduler::run_routines() {
  // Sequences started during the pass land at or beyond n and wait for the next run.
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    Routine::Handle h = routines_[i].handle;
    if (!h) continue;
    if (!routines_[i].owner_ref) {
      h.destroy();
      routines_[i].handle = {};
      continue;
    }
    auto& p = h.promise();
    bool ready = false;
    switch (p.wait) {
      case Routine::promise_type::Wait::None: ready = true; break;
      case Routine::promise_type::Wait::Seconds: ready = clock_->time_s + kTimeEpsilon_s >= p.resume_at_s; break;
      case Routine::promise_type::Wait::Frame: ready = clock_->frame >= p.resume_frame; break;
      case Routine::promise_type::Wait::Until: ready = !p.until || p.until(); break;
    }
    if (!ready) continue;
    // A resumed routine may stop its owner's routines (itself included) or
    // start new ones; the handle is cleared first so nothing destroys it twice.
    routines_[i].handle = {};
    // Cleared before resuming, since the coroutine sets its next wait during resume() and a later
    // reset would wipe it.
    p.wait = Routine::promise_type::Wait::None;
    p.until = nullptr;
    running_owner_ = routines_[i].owner;
    running_killed_ = false;
    h.resume();
    running_owner_ = nullptr;
    if (h.done()) {
      h.destroy();
    } else {
      // Re-file it unless its owner was destroyed or deactivated meanwhile.
      const Component* owner = routines_[i].owner;
      // The Ref is tested first, so the raw pointer is not followed once the owner is gone.
      if (routines_[i].owner_ref && !running_killed_ && owner->game_object().active_in_hierarchy())
        routines_[i].handle = h;
      else
        h.destroy();
    }
  }
  if (routines_.size() > kRoutineSweepSize && n > 0) {
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineSlot& r) { return !r.handle; }),
                    routines_.end());
  }
}

void Scheduler::run_timers() {
  const size_t n = timers_.size();
  for (size_t i = 0; i < n; ++i) {
    if (timers_[i].cancelled) continue;
    if (!timers_[i].owner) {
      timers_[i].cancelled = true;
      continue;
    }
    // Catches up after a long frame: with next_s 1.0, period 0.5 and the clock at 2.1, it fires
    // for 1.0, 1.5 and 2.0 and leaves 2.5. A period of 0 would never get past the clock.
    while (!timers_[i].cancelled && clock_->time_s + kTimeEpsilon_s >= timers_[i].next_s) {
      // Advancing from the due time, not from the clock, keeps late frames from adding drift.
      timers_[i].next_s += timers_[i].period_s;
      auto fn = timers_[i].fn;  // copy: the call may add timers and move the vector
      fn();
    }
  }
  if (timers_.size() > kTimerSweepSize)
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.cancelled; }),
                  timers_.end());
}

}  // namespace rw
