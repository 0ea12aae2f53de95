// tween: animates a scene object's local scale over game time.
//
// Tweens live in the Tweens frame system (installed by install_components)
// and advance every frame with the scaled frame time, so time scale 0 freezes
// them. A tween created during a frame starts counting from the next frame:
// its elapsed time is the game time since its creation. The delay comes
// first, then each cycle of duration_s. scale_from sets the start scale at
// once (also during the delay); scale_to reads its start scale when the delay
// is over. A new scale tween on an object replaces the running one where it
// stands; a tween whose object is destroyed ends quietly. Finished tweens
// leave exactly their end value (the target for None and Loop, and for
// PingPong the end of its last cycle).
// Limits: scale only; Loop and PingPong repeat for ever unless loop_count is set.
// Dependencies: engine core.
#pragma once

#include <vector>

#include "engine/engine.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/registry.h"

namespace rw {

enum class Ease { Linear, InOutQuad, OutBack };
enum class LoopMode { None, Loop, PingPong };

template <>
struct EnumNames<Ease> {
  static constexpr std::pair<Ease, const char*> values[] = {
      {Ease::Linear, "Linear"}, {Ease::InOutQuad, "InOutQuad"}, {Ease::OutBack, "OutBack"}};
};
template <>
struct EnumNames<LoopMode> {
  static constexpr std::pair<LoopMode, const char*> values[] = {
      {LoopMode::None, "None"}, {LoopMode::Loop, "Loop"}, {LoopMode::PingPong, "PingPong"}};
};

struct TweenParams {
  float duration_s = 1;
  float delay_s = 0;
  Ease ease = Ease::Linear;
  LoopMode loop = LoopMode::None;
  /// Cycles to play with Loop / PingPong; -1 for ever. Ignored with None.
  int loop_count = -1;
};

/// The eased fraction for t in [0, 1]; 0 and 1 map exactly to 0 and 1.
float ease_value(Ease ease, float t);

/// Animates from `from` back to the object's current local scale.
void tween_scale_from(GameObject& o, Vec3 from, TweenParams p);
/// Animates from the object's local scale (when the delay ends) to `to`.
void tween_scale_to(GameObject& o, Vec3 to, TweenParams p);
/// Stops the object's scale tween where it stands; false if it had none.
bool kill_scale_tween(GameObject& o);

class Tweens : public FrameSystem {
 public:
  void add_scale(GameObject& o, Vec3 from, Vec3 to, bool from_current, TweenParams p);
  bool kill(GameObject& o);
  /// Tweens still running (or waiting out their delay).
  size_t active_count() const { return tweens_.size(); }
  bool has_tween(const GameObject& o) const;

  void frame_update(Engine& engine, float dt_s) override;

 private:
  struct ScaleTween {
    Ref<GameObject> target;
    const GameObject* key;  // identity, for replacement
    Vec3 from, to;
    bool from_current;  // start value read when the delay ends
    TweenParams params;
    double elapsed_s = 0;
    long long created_frame = 0;
    bool started = false;
  };
  std::vector<ScaleTween> tweens_;
};

}  // namespace rw
