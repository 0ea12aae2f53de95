// particle_emitter: small short-lived specks (spray, dust, exhaust, bursts)
// flying from a scene object, for the renderer to draw as soft sprites.
//
// While emitting, `rate` particles a second leave the object's position
// along its local up axis, within `spread` degrees of it, at `speed` m/s;
// burst(n) sends n at once whether emitting or not. Each lives `lifetime`
// seconds, falls with `gravity` m/s² (negative rises, as smoke does), grows
// from `size` to twice that and fades out. Particles keep to the world once
// out, so a moving emitter leaves a trail. Advanced in update() with the
// engine's scaled frame time (time scale 0 freezes them); directions come
// from the emitter's own seeded generator, so runs repeat exactly. At most
// kMaxParticles live per emitter; more are not made.
// Scene data fields: rate, lifetime, speed, spread, size, color, gravity, emitting.
// Dependencies: engine core.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/registry.h"

namespace rw {

class ParticleEmitter : public Component {
 public:
  static constexpr int kMaxParticles = 256;

  float rate = 20;        // particles per second while emitting
  float lifetime = 1.0f;  // s
  float speed = 2.0f;     // m/s
  float spread = 15;      // degrees from the local up axis
  float size = 0.3f;      // m across when made
  Color color{1, 1, 1, 0.8f};
  float gravity = 0;      // m/s², down; negative rises
  bool emitting = true;

  struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age_s = 0;
  };

  void set_emitting(bool on) { emitting = on; }
  /// Sends `n` particles at once (within the limit).
  void burst(int n);
  /// How many bursts were asked for so far: what the effect's sound listens to.
  unsigned burst_count() const { return burst_count_; }
  /// Advances the particles by `dt_s` and emits what the rate owes.
  void step(float dt_s);
  const std::vector<Particle>& particles() const { return particles_; }

  void update() override;
  void on_disable() override { particles_.clear(); }

  static void reflect(ClassBuilder<ParticleEmitter>& c);

 private:
  void emit_one();
  float next_unit();  // 0..1

  std::vector<Particle> particles_;
  float owed_ = 0;       // particles due but not yet made
  unsigned burst_count_ = 0;
  uint32_t seed_ = 0x9e3779b9u;
};

}  // namespace rw
