/*
 * Scales scene objects over time along an easing curve, with an optional delay and repeats. The
 * free functions look up the engine's Tweens service and hand it a start and an end scale;
 * add_scale stores them as one entry per object, and frame_update advances the entries by the
 * frame time and writes the scale. An entry whose target is empty counts as finished and is swept
 * out at the end of the update.
 */
#include "engine/components/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace rw {

float ease_value(Ease ease, float t) {
  t = clampf(t, 0, 1);
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : 1 - (-2 * t + 2) * (-2 * t + 2) / 2;
    case Ease::OutBack: {
      constexpr float c1 = 1.70158f, c3 = c1 + 1;
      const float u = t - 1;
      // At t = 0.5, u is -0.5 and the result is about 1.088, past the end value before it settles
      // back to 1.
      return 1 + c3 * u * u * u + c1 * u * u;
    }
  }
  return t;
}

namespace {
// Frame times are floats summed into a double; without this slack a 0.1 s
// tween in 0.02 s frames would end one frame late.
constexpr double kTimeSlack_s = 1e-6;

Tweens* tweens_of(GameObject& o) {
  Tweens* t = o.engine().service<Tweens>();
  if (!t) log_warning("Tween on \"" + o.name() + "\": no tween system installed, the tween is skipped");
  return t;
}
}  // namespace

void tween_scale_from(GameObject& o, Vec3 from, TweenParams p) {
  // The end scale is read before add_scale stops a running tween and writes `from`, so replacing a
  // tween halfway makes that halfway scale the new end.
  if (Tweens* t = tweens_of(o)) t->add_scale(o, from, o.transform().local_scale(), false, p);
}

void tween_scale_to(GameObject& o, Vec3 to, TweenParams p) {
  if (Tweens* t = tweens_of(o)) t->add_scale(o, o.transform().local_scale(), to, true, p);
}

bool kill_scale_tween(GameObject& o) {
  Tweens* t = o.engine().service<Tweens>();
  return t && t->kill(o);
}

void Tweens::add_scale(GameObject& o, Vec3 from, Vec3 to, bool from_current, TweenParams p) {
  kill(o);
  ScaleTween tw{&o, &o, from, to, from_current, p, 0.0, o.engine().frame_count(), false};
  if (!from_current) o.transform().set_local_scale(from);
  tweens_.push_back(tw);
}

bool Tweens::kill(GameObject& o) {
  return std::erase_if(tweens_, [&](const ScaleTween& t) { return t.key == &o; }) > 0;
}

bool Tweens::has_tween(const GameObject& o) const {
  return std::any_of(tweens_.begin(), tweens_.end(), [&](const ScaleTween& t) { return t.key == &o && t.target; });
}

void Tweens::frame_update(Engine& engine, float dt_s) {
  for (auto& tw : tweens_) {
    GameObject* o = tw.target.get();
    if (!o) continue;
    if (tw.created_frame == engine.frame_count()) continue;  // starts counting next frame
    tw.elapsed_s += dt_s;
    double run_s = tw.elapsed_s - tw.params.delay_s;
    if (run_s + kTimeSlack_s < 0) continue;
    // Time past the delay counts towards the first cycle; the slack can let a tiny negative
    // through, which would floor to cycle -1.
    run_s = std::max(0.0, run_s);
    if (!tw.started) {
      tw.started = true;
      if (tw.from_current) tw.from = o->transform().local_scale();
    }
    const double duration = tw.params.duration_s;
    if (duration <= 0) {  // nothing to animate: the target at once, looping or not
      o->transform().set_local_scale(tw.to);
      tw.target.reset();
      continue;
    }
    double cycles = run_s / duration;  // cycles completed, fractional
    const LoopMode mode = tw.params.loop;
    const double max_cycles = mode == LoopMode::None ? 1.0
                              : tw.params.loop_count < 0 ? INFINITY
                                                         : std::max(1, tw.params.loop_count);
    // With no limit max_cycles is infinite and this stays false; a loop_count of 0 plays one
    // cycle.
    const bool done = run_s + kTimeSlack_s >= max_cycles * duration;
    if (done) cycles = max_cycles;
    double whole = std::floor(cycles);
    float frac = static_cast<float>(cycles - whole);
    // Loop with loop_count 3 stops at cycles = 3, read here as cycle 2 at fraction 1, so it rests
    // on `to` and not on `from`.
    if (done && frac == 0) {  // ends exactly on a cycle boundary: the end value of the last cycle
      whole -= 1;
      frac = 1;
    }
    bool backwards = mode == LoopMode::PingPong && static_cast<long long>(whole) % 2 == 1;
    const float e = ease_value(tw.params.ease, backwards ? 1 - frac : frac);
    // Exact ends; OutBack overshoots past 1 in between, so compare for equality.
    Vec3 v = e == 1 ? tw.to : e == 0 ? tw.from : lerp(tw.from, tw.to, e);
    o->transform().set_local_scale(v);
    if (done) tw.target.reset();
  }
  std::erase_if(tweens_, [](const ScaleTween& t) { return !t.target; });
}

}  // namespace rw
