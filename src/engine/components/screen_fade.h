// screen_fade: a full-screen cover that fades in and out, shared by the game.
//
// One instance per engine, created on first use by instance() (or by
// install_components) and owned by the engine; it survives scene loads.
// fade_in covers the screen (cover towards 1) and fade_out uncovers it
// (towards 0), each linearly from the current cover over the given seconds;
// a new fade replaces the running one. Fades advance with the scaled frame
// time, because the sequences that use them run in game time; at time scale
// 0 a fade holds. A fade begun during a frame moves from the next frame on,
// so its cover is the game time since the call over its duration. The cover level is sampled every frame while it moves
// (game time, cover) into a bounded history for tests; the renderer draws
// `color` with alpha `cover()` over the scene.
// Dependencies: engine core.
#pragma once

#include <deque>

#include "engine/engine.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/registry.h"

namespace rw {

class ScreenFade : public FrameSystem {
 public:
  static constexpr size_t kHistoryLimit = 4096;

  struct Sample {
    double time_s;
    float cover;
  };

  /// The engine's shared fade, created (black, uncovered) on first use.
  static ScreenFade& instance(Engine& e);

  void fade_in(float seconds);   // cover
  void fade_out(float seconds);  // uncover
  /// 0 uncovered .. 1 fully covered.
  float cover() const { return cover_; }
  bool fading() const { return duration_s_ > 0; }
  /// Jumps to a cover level, ending any fade.
  void set_cover(float cover);

  Color color = Color::black();

  /// Oldest first; at most kHistoryLimit samples.
  const std::deque<Sample>& history() const { return history_; }
  /// Cover recorded at or just before `time_s` (0 before the first sample).
  float cover_at(double time_s) const;

  void frame_update(Engine& engine, float dt_s) override;

 private:
  explicit ScreenFade(Engine& e) : engine_(&e) {}
  void start(float target, float seconds);
  void record();

  Engine* engine_;
  float cover_ = 0;
  float target_ = 0;
  float from_ = 0;          // cover when the running fade began
  float duration_s_ = 0;    // of the running fade; 0 when none runs
  double elapsed_s_ = 0;    // game time into the running fade
  long long start_frame_ = -1;
  std::deque<Sample> history_;
};

/// Scene-data hook: a component whose operations drive the shared fade
/// ("FadeIn"/"FadeOut" with seconds) and whose "color" field sets its colour.
class ScreenFadeControl : public Component {
 public:
  Color color = Color::black();
  void awake() override;
  void FadeIn(float seconds);
  void FadeOut(float seconds);
  static void reflect(ClassBuilder<ScreenFadeControl>& c);
};

}  // namespace rw
