#include "app/particle_render.h"

#include <algorithm>
#include <cmath>

#include "engine/components/particle_emitter.h"

namespace rw {

void collect_particles(Engine& engine, render::RenderList& out) {
  out.particles.clear();
  for (ParticleEmitter* e : engine.find_objects_of_type<ParticleEmitter>()) {
    const float life = std::max(e->lifetime, 1e-3f);
    for (const ParticleEmitter::Particle& p : e->particles()) {
      const float t = std::clamp(p.age_s / life, 0.0f, 1.0f);
      render::ParticleSprite& s = out.particles.emplace_back();
      s.position = p.position;
      s.size_m = e->size * (1.0f + t);
      s.color = {e->color.r, e->color.g, e->color.b, e->color.a * (1.0f - t) * (1.0f - t)};
    }
  }
}

namespace {

void set_exhaust_rate(GameObject& o, float rate) {
  if (o.name() == "Exhaust")
    if (auto* e = o.get_component<ParticleEmitter>()) e->rate = rate;
  for (GameObject* child : o.children()) set_exhaust_rate(*child, rate);
}

}  // namespace

void follow_throttle(GameObject& vehicle, float throttle) {
  const float t = std::clamp(std::fabs(throttle), 0.0f, 1.0f);
  set_exhaust_rate(vehicle, kExhaustIdleRate + (kExhaustFullRate - kExhaustIdleRate) * t);
}

}  // namespace rw
