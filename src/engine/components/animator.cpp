/*
 * Runs a playback clock over named states. on_enable and play choose a state, enter caches its
 * length and loop flag, and update advances the normalised time from those cached values. A change
 * to a state's length or loop flag therefore takes effect when the state is next entered.
 */
#include "engine/components/animator.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/field_readers.h"
#include "engine/log.h"

namespace rw {

void AnimatorState::reflect(RecordBuilder<AnimatorState>& r) {
  r.field("name", &AnimatorState::name).field("length", &AnimatorState::length_s).field("loop", &AnimatorState::loop);
}

const AnimatorState* Animator::find_state(const std::string& name) const {
  for (const auto& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

void Animator::enter(const std::string& state) {
  const AnimatorState* s = find_state(state);
  current_state = state;
  // An undeclared state or a length of zero or less counts as 1 s, which keeps the division in
  // update away from zero.
  length_s_ = s && s->length_s > 0 ? s->length_s : 1.0f;
  loop_ = s && s->loop;
  normalised_time_ = speed < 0 ? 1.0f : 0.0f;
  ++entered_;
}

void Animator::play(const std::string& state) {
  if (!states.empty() && !find_state(state)) {
    log_warning("Animator on \"" + game_object().name() + "\": no state named \"" + state + "\"");
    return;
  }
  enter(state);
}

void Animator::on_enable() {
  if (!default_state.empty() && (states.empty() || find_state(default_state))) enter(default_state);
  else if (!states.empty()) enter(states.front().name);
}

void Animator::update() {
  if (current_state.empty()) return;
  float t = normalised_time_ + speed * engine().delta_time_s() / length_s_;
  // floor rounds down for negatives too, so 1.25 becomes 0.25 and -0.25 becomes 0.75.
  if (loop_) t -= std::floor(t);  // wraps both ways
  else t = clampf(t, 0, 1);
  normalised_time_ = t;
}

void Animator::reflect(ClassBuilder<Animator>& c) {
  c.field("speed", &Animator::speed)
      .field("states", &Animator::states)
      .field("defaultState", &Animator::default_state)
      .op("Play", static_cast<void (Animator::*)(const std::string&)>(&Animator::play));
}

}  // namespace rw
