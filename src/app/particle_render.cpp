#include "app/particle_render.h"

#include <algorithm>
#include <cmath>

#include "engine/components/particle_emitter.h"

namespace rw {

void collect_particles(Engine& engine, render::RenderList& out, ParticleLookups* kept) {
  out.particles.clear();
  // Asked every frame; the emitters change only with the structure.
  ParticleLookups fresh;
  KeptForStructure<ParticleEmitter>& emitters = (kept ? *kept : fresh).emitters;
  if (!emitters.holds(engine, nullptr)) {
    emitters.found = engine.find_objects_of_type<ParticleEmitter>();
    emitters.keep(engine, nullptr);
  }
  size_t total = 0;
  for (const ParticleEmitter* e : emitters.found) total += e->particles().size();
  out.particles.resize(total);
  // Sized once and written through a pointer: the emitter's fields are read
  // once each, not again after every sprite written.
  render::ParticleSprite* to = out.particles.data();
  for (const ParticleEmitter* e : emitters.found) {
    const float life = std::max(e->lifetime, 1e-3f);
    const float size = e->size;
    const Color color = e->color;
    for (const ParticleEmitter::Particle& p : e->particles()) {
      const float t = std::clamp(p.age_s / life, 0.0f, 1.0f);
      render::ParticleSprite& s = *to++;
      s.position = p.position;
      s.size_m = size * (1.0f + t);
      s.color = {color.r, color.g, color.b, color.a * (1.0f - t) * (1.0f - t)};
    }
  }
}

namespace {

void find_exhausts(const GameObject& o, std::vector<ParticleEmitter*>& out) {
  if (o.name() == "Exhaust")
    if (auto* e = o.get_component<ParticleEmitter>()) out.push_back(e);
  for (const GameObject* child : o.children()) find_exhausts(*child, out);
}

}  // namespace

void follow_throttle(GameObject& vehicle, float throttle, ParticleLookups* kept) {
  const float t = std::clamp(std::fabs(throttle), 0.0f, 1.0f);
  // The walk below the vehicle is redone only when names, objects or components changed.
  ParticleLookups fresh;
  KeptForStructure<ParticleEmitter>& exhausts = (kept ? *kept : fresh).exhausts;
  if (!exhausts.holds(vehicle.engine(), &vehicle)) {
    exhausts.found.clear();
    find_exhausts(vehicle, exhausts.found);
    exhausts.keep(vehicle.engine(), &vehicle);
  }
  for (ParticleEmitter* e : exhausts.found) e->rate = kExhaustIdleRate + (kExhaustFullRate - kExhaustIdleRate) * t;
}

}  // namespace rw
