// DustTrail: dust thrown up behind a vehicle's rear wheels on loose ground.
//
// Every frame it reads the VehicleController on its own object: its speed and
// the dust of the ground under its rear wheels (each collider's surfaceDust,
// 0 on asphalt). Its Emitters then puff FullRate × dust particles a second at
// FullSpeed and above, fewer the slower, and none below StartSpeed, at rest or
// on ground without dust; their particles grow from SmallSize to LargeSize
// with the speed. Reads physics only, so it changes nothing in the run.
#pragma once

#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"

namespace rw {
class ParticleEmitter;
class VehicleController;
}  // namespace rw

class DustTrail : public rw::Component {
 public:
  std::vector<rw::Ref<rw::ParticleEmitter>> Emitters;
  float StartSpeed = 6;     // km/h: slower raises no dust
  float FullSpeed = 35;     // km/h: the trail is at its thickest from here
  float FullRate = 16;      // particles/s per emitter at full speed on the dustiest ground
  float SmallSize = 0.7f;   // m across, just above StartSpeed
  float LargeSize = 1.6f;   // m across, at FullSpeed

  void update() override;
  void on_disable() override;

  /// Particles a second per emitter at a speed (km/h, either way) on ground of `dust` (0..1).
  float RateFor(float speed_km_h, float dust) const;
  /// Particle size (m) at a speed (km/h).
  float SizeFor(float speed_km_h) const;

  static void reflect(rw::ClassBuilder<DustTrail>& c);

 private:
  float SpeedShare(float speed_km_h) const;  // 0 at StartSpeed .. 1 at FullSpeed
  void Apply(float rate, float size);
};
