#include "engine/components/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/field_readers.h"

namespace rw {

float ParticleEmitter::next_unit() {
  // xorshift32: cheap, and the same sequence every run.
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  return (seed_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleEmitter::emit_one() {
  if (particles_.size() >= size_t(kMaxParticles)) return;
  const Transform& t = game_object().transform();
  const Quat q = t.rotation();
  // A direction within the cone about local up, spread evenly over its cap.
  const float cos_max = std::cos(std::clamp(spread, 0.0f, 180.0f) * kDegToRad);
  const float cos_a = 1.0f - next_unit() * (1.0f - cos_max);
  const float sin_a = std::sqrt(std::max(0.0f, 1.0f - cos_a * cos_a));
  const float around = next_unit() * 2.0f * kPi;
  const Vec3 local{sin_a * std::cos(around), cos_a, sin_a * std::sin(around)};
  // Speeds vary a little so a stream does not move as one sheet.
  const float s = speed * (0.8f + 0.4f * next_unit());
  particles_.push_back({t.position(), (q * local) * s, 0.0f});
}

void ParticleEmitter::burst(int n) {
  ++burst_count_;
  for (int i = 0; i < n; ++i) emit_one();
}

void ParticleEmitter::step(float dt_s) {
  if (dt_s <= 0) return;
  const float life = std::max(lifetime, 1e-3f);
  for (Particle& p : particles_) {
    p.age_s += dt_s;
    p.velocity.y -= gravity * dt_s;
    p.position = p.position + p.velocity * dt_s;
  }
  std::erase_if(particles_, [life](const Particle& p) { return p.age_s >= life; });
  if (!emitting || rate <= 0) {
    owed_ = 0;
    return;
  }
  owed_ += rate * dt_s;
  // A long stall does not turn into a cloud at once.
  owed_ = std::min(owed_, float(kMaxParticles));
  while (owed_ >= 1.0f) {
    emit_one();
    owed_ -= 1.0f;
  }
}

void ParticleEmitter::update() { step(engine().delta_time_s()); }

void ParticleEmitter::reflect(ClassBuilder<ParticleEmitter>& c) {
  c.field("rate", &ParticleEmitter::rate, editor_range(0, 1000))
      .field("lifetime", &ParticleEmitter::lifetime, editor_range(0, 60))
      .field("speed", &ParticleEmitter::speed, editor_range(0, 100))
      .field("spread", &ParticleEmitter::spread, editor_range(0, 180))
      .field("size", &ParticleEmitter::size, editor_range(0, 20))
      .field("color", &ParticleEmitter::color)
      .field("gravity", &ParticleEmitter::gravity, editor_range(-100, 100))
      .field("emitting", &ParticleEmitter::emitting);
}

}  // namespace rw
