/*
 * Maps a vehicle's speed and the dust of its ground to the rate and size of particle emitters.
 * update() reads the controller, RateFor and SizeFor both scale by SpeedShare, and Apply pushes
 * the results out. A missing or inactive controller, like disabling this component, goes through
 * Apply with rate 0, which stops emission.
 */
#include "play/DustTrail.h"

#include <algorithm>
#include <cmath>

#include "engine/components/particle_emitter.h"
#include "engine/field_readers.h"
#include "engine/physics/physics.h"

float DustTrail::SpeedShare(float speed_km_h) const {
  const float v = std::fabs(speed_km_h);
  if (!(v > StartSpeed)) return 0;
  // The floor avoids dividing by zero when FullSpeed does not exceed StartSpeed. With the
  // defaults, 20.5 km/h gives 14.5 / 29 = 0.5.
  const float span = std::max(FullSpeed - StartSpeed, 0.001f);
  return std::clamp((v - StartSpeed) / span, 0.0f, 1.0f);
}

float DustTrail::RateFor(float speed_km_h, float dust) const {
  // At that half share, dust 0.5 and FullRate 16 give 16 * 0.5 * 0.5 = 4 particles a second.
  return std::max(FullRate, 0.0f) * std::clamp(dust, 0.0f, 1.0f) * SpeedShare(speed_km_h);
}

float DustTrail::SizeFor(float speed_km_h) const {
  return SmallSize + (LargeSize - SmallSize) * SpeedShare(speed_km_h);
}

void DustTrail::Apply(float rate, float size) {
  for (const rw::Ref<rw::ParticleEmitter>& ref : Emitters) {
    rw::ParticleEmitter* e = ref.get();
    if (!e) continue;
    e->rate = rate;
    // A dying trail keeps its last size, so the cloud left behind does not shrink.
    if (rate > 0) e->size = size;
    e->set_emitting(rate > 0);
  }
}

void DustTrail::update() {
  const auto* drive = game_object().get_component<rw::VehicleController>();
  if (!drive || !drive->is_active_and_enabled()) {
    Apply(0, SmallSize);
    return;
  }
  const float speed = drive->speed_km_h();
  Apply(RateFor(speed, drive->ground_dust()), SizeFor(speed));
}

void DustTrail::on_disable() { Apply(0, SmallSize); }

void DustTrail::reflect(rw::ClassBuilder<DustTrail>& c) {
  c.field("Emitters", &DustTrail::Emitters)
      .field("StartSpeed", &DustTrail::StartSpeed, rw::editor_range(0, 200))
      .field("FullSpeed", &DustTrail::FullSpeed, rw::editor_range(0, 200))
      .field("FullRate", &DustTrail::FullRate, rw::editor_range(0, 200))
      .field("SmallSize", &DustTrail::SmallSize, rw::editor_range(0, 20))
      .field("LargeSize", &DustTrail::LargeSize, rw::editor_range(0, 20));
}
