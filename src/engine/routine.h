// routine: timed sequences as C++20 coroutines.
//
// A routine is started on a component (`Component::start_routine`), runs at
// once up to its first wait, and is resumed by the engine's scheduler between
// frames once its wait is over. Waits count game time, so time scale 0 holds
// them. A routine ends with its owner: when the component is destroyed or its
// object deactivated, the coroutine frame is destroyed without resuming it.
//
//   rw::Routine Blink(Light* l) { for (;;) { l->on = !l->on; co_await rw::wait_seconds(0.5f); } }
#pragma once

#include <coroutine>
#include <functional>
#include <utility>

namespace rw {

/// Game time as waits read it; the engine advances it every frame.
struct GameClock {
  double time_s = 0;   // stands still at time scale 0
  long long frame = 0;
};

class Routine {
 public:
  struct promise_type {
    enum class Wait { None, Seconds, Until, Frame };
    const GameClock* clock = nullptr;  // set when the routine is started
    Wait wait = Wait::None;
    double resume_at_s = 0;       // game time, for Wait::Seconds
    long long resume_frame = 0;   // for Wait::Frame
    std::function<bool()> until;  // for Wait::Until

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() { destroy(); }

  bool done() const { return !handle_ || handle_.done(); }
  Handle handle() const { return handle_; }
  Handle release() { return std::exchange(handle_, {}); }

 private:
  void destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

/// Waits `seconds` of game time.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Routine::promise_type::Wait::Seconds;
    p.resume_at_s = (p.clock ? p.clock->time_s : 0.0) + seconds;
  }
  void await_resume() const noexcept {}
};

/// Waits until `condition` holds; checked once per frame.
///
/// GCC 12 destroys the temporaries of a co_await expression twice, so a
/// condition that captures values with destructors (a shared_ptr, a Ref, a
/// string) must be built in a named awaiter first:
///   auto loaded = rw::wait_until([op] { return op->is_done(); });
///   co_await loaded;
/// A condition capturing only `this` or plain values may be awaited inline.
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const { return condition(); }
  void await_suspend(Routine::Handle h) {
    auto& p = h.promise();
    p.wait = Routine::promise_type::Wait::Until;
    p.until = std::move(condition);
  }
  void await_resume() const noexcept {}
};

/// Waits for the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Routine::promise_type::Wait::Frame;
    p.resume_frame = (p.clock ? p.clock->frame : 0) + 1;
  }
  void await_resume() const noexcept {}
};

inline WaitSeconds wait_seconds(double seconds) { return {seconds}; }
inline WaitUntil wait_until(std::function<bool()> condition) { return {std::move(condition)}; }
inline NextFrame next_frame() { return {}; }

}  // namespace rw
