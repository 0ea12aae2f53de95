// ChuteSwing: a concrete truck's discharge chute, folded along the truck's
// side on the road, swung out behind it and lowered while the truck unloads.
//
// It follows the truck's unloading animation (an animator with no visuals of
// its own): while that animator is enabled and plays `state`, the chute eases
// out over the state's first swingSeconds, stays out, and folds back over its
// last swingSeconds; otherwise it rests. The pose is read from the animator's
// clock each frame, so pause and playback speed act on it as on the animation.
// `flow` (optional) is the concrete running down the chute, shown while the
// chute is fully out. Angles are the local Euler angles of this object, in degrees.
#pragma once

#include <string>

#include "engine/components/animator.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/registry.h"

class ChuteSwing : public rw::Component {
 public:
  rw::Ref<rw::Animator> unloading;
  std::string state = "Unload";
  rw::Ref<rw::GameObject> flow;
  rw::Vec3 restAngles{0, 80, 0};  // folded along the side
  rw::Vec3 outAngles{20, 0, 0};   // straight back, tipped down
  float swingSeconds = 1.5f;

  /// 0 folded at rest, 1 fully out.
  float out_fraction() const { return out_; }

  void start() override;
  void update() override;

  static void reflect(rw::ClassBuilder<ChuteSwing>& c);

 private:
  float target_fraction() const;
  void apply();
  float out_ = 0;
};
