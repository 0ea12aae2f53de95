// particle_render: the scene's particles as sprites in the frame's render
// list, beside the mesh instances that build_render_list fills.
//
// Every enabled ParticleEmitter on an active object adds its live particles:
// each grows from the emitter's size to twice that and fades out over its
// lifetime. Pure translation (no GL). follow_throttle lets a vehicle's
// exhaust puff harder as it accelerates. Both are called every frame: what
// they look up (the emitters, a vehicle's exhausts) is kept, per thread, for
// as long as the engine's structure stays as it was.
#pragma once

#include "engine/engine.h"
#include "engine/render/render_list.h"

namespace rw {

/// Replaces `out.particles` with this frame's particles.
void collect_particles(Engine& engine, render::RenderList& out);

/// Exhaust puffs per second at idle and at full throttle.
inline constexpr float kExhaustIdleRate = 4;
inline constexpr float kExhaustFullRate = 40;

/// The emitters on objects named "Exhaust" on `vehicle` and below puff with
/// the throttle (-1..1, either way): from the idle rate to the full one.
void follow_throttle(GameObject& vehicle, float throttle);

}  // namespace rw
