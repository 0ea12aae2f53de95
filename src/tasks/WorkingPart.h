// WorkingPart: a machine part that moves while its machine works, such as a
// spray bar let down while the sprinkler runs or a screed lowered onto the
// road while the paver drives.
//
// The machine works while `whileShown` is shown (active in the hierarchy) or,
// with whileMovingKmH above 0, while the vehicle's published speed
// (GameManager.vehicleSpeed, either way) is at least that. The part eases from
// the pose the scene gives it to that pose moved by workOffset (m, in its
// parent's frame) and turned to workAngles (local Euler degrees) over
// easeSeconds, and back when the work stops. While working it also shakes up
// and down by shakeMetres at shakeHz (a vibrating drum or screed). Driven by
// game time, so a paused game holds it still.
#pragma once

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/registry.h"

class WorkingPart : public rw::Component {
 public:
  rw::Ref<rw::GameObject> whileShown;
  float whileMovingKmH = 0;
  rw::Vec3 workOffset{};
  rw::Vec3 workAngles{};
  float easeSeconds = 0.5f;
  float shakeMetres = 0;
  float shakeHz = 0;

  bool working() const;
  /// 0 at rest, 1 in the work pose.
  float work_fraction() const { return fraction_; }

  void start() override;
  void update() override;

  static void reflect(rw::ClassBuilder<WorkingPart>& c);

 private:
  void apply();
  rw::Vec3 rest_position_{};
  rw::Quat rest_rotation_{};
  float fraction_ = 0;
  double work_time_s_ = 0;  // game time spent working, for the shake's phase
};
