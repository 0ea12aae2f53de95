// particle_render: the scene's particles as sprites in the frame's render
// list, beside the mesh instances that build_render_list fills.
//
// Every enabled ParticleEmitter on an active object adds its live particles:
// each grows from the emitter's size to twice that and fades out over its
// lifetime. Pure translation (no GL). follow_throttle lets a vehicle's
// exhaust puff harder as it accelerates. Both are called every frame: given a
// ParticleLookups, what they look up (the emitters, a vehicle's exhausts) is
// kept there for as long as the engine's structure stays as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/components/particle_emitter.h"
#include "engine/engine.h"
#include "engine/render/render_list.h"

namespace rw {

/// What one look-up found for one state of an engine's structure (its serial
/// and generation, and the object searched below).
template <class T>
struct KeptForStructure {
  uint64_t serial = 0, generation = 0;
  const GameObject* root = nullptr;
  std::vector<T*> found;
  bool holds(const Engine& engine, const GameObject* r) const {
    return serial == engine.serial() && generation == engine.structure_generation() && root == r;
  }
  void keep(const Engine& engine, const GameObject* r) {
    serial = engine.serial();
    generation = engine.structure_generation();
    root = r;
  }
};

/// The look-ups of collect_particles and follow_throttle, kept between frames
/// by their caller (one per engine, as a RenderListCache).
struct ParticleLookups {
  KeptForStructure<ParticleEmitter> emitters;
  KeptForStructure<ParticleEmitter> exhausts;
};

/// Replaces `out.particles` with this frame's particles.
void collect_particles(Engine& engine, render::RenderList& out, ParticleLookups* kept = nullptr);

/// Exhaust puffs per second at idle and at full throttle.
inline constexpr float kExhaustIdleRate = 4;
inline constexpr float kExhaustFullRate = 40;

/// The emitters on objects named "Exhaust" on `vehicle` and below puff with
/// the throttle (-1..1, either way): from the idle rate to the full one.
void follow_throttle(GameObject& vehicle, float throttle, ParticleLookups* kept = nullptr);

}  // namespace rw
