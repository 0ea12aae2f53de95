// particle_render: the scene's particles as sprites in the frame's render
// list, beside the mesh instances that build_render_list fills.
//
// Every enabled ParticleEmitter on an active object adds its live particles:
// each grows from the emitter's size to twice that and fades out over its
// lifetime. Pure translation (no GL).
#pragma once

#include "engine/engine.h"
#include "engine/render/render_list.h"

namespace rw {

/// Replaces `out.particles` with this frame's particles.
void collect_particles(Engine& engine, render::RenderList& out);

}  // namespace rw
