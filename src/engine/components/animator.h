// animator: named animation states with a playback clock, no visuals.
//
// States come from scene data (name, length in seconds, loop). Enabling the
// animator enters its default state (or the first one) from the start;
// play(state) switches current_state and restarts it. Each frame an enabled
// animator advances normalised_time by speed × dt / length: looping states
// wrap, others hold at 0 or 1. A restart begins at the start of the playback
// direction: 0 for speed >= 0, 1 for a negative speed (playing backwards).
// An animator with no states declared accepts any state name (length 1 s);
// with states declared, an unknown name logs a warning and changes nothing.
// Limits: no blending, transitions or events. Dependencies: engine core.
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/registry.h"

namespace rw {

struct AnimatorState {
  std::string name;
  float length_s = 1;
  bool loop = false;
  static void reflect(RecordBuilder<AnimatorState>& r);
};

class Animator : public Component {
 public:
  float speed = 1;  // playback rate; negative plays backwards
  std::string current_state;
  std::vector<AnimatorState> states;
  std::string default_state;  // empty: the first state

  void play(const std::string& state);
  /// 0 at the state's start, 1 at its end.
  float normalised_time() const { return normalised_time_; }
  /// Number of times a state was entered (enable or play).
  int entered_count() const { return entered_; }
  const AnimatorState* find_state(const std::string& name) const;

  void on_enable() override;
  void update() override;
  static void reflect(ClassBuilder<Animator>& c);

 private:
  void enter(const std::string& state);
  float length_s_ = 1;
  bool loop_ = false;
  float normalised_time_ = 0;
  int entered_ = 0;
};

}  // namespace rw
