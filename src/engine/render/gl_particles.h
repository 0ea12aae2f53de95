// gl_particles: the renderer's particle pass — every particle sprite of a
// frame as an instanced camera-facing square in one draw, blended over the
// scene with depth test but no depth writes, fading into the fog. Needs a
// current GL context for its whole life; GL types stay in the .cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/render_list.h"

namespace rw::render {

/// What a pass asked of the driver in a frame, for the benchmark's split.
struct DrawCounts {
  int draws = 0;
  int64_t triangles = 0;  // submitted, before clipping and culling
  int changes = 0;        // programs, vertex arrays and textures bound, buffers filled
  int64_t upload_bytes = 0;
};

class GlParticles {
 public:
  /// Null and `error` set when the shaders cannot be built.
  static std::unique_ptr<GlParticles> create(bool gles, std::string* error);
  ~GlParticles();

  /// Draws `scene.particles` with the frame's view-projection (column-major)
  /// and adds what it asked of the driver to `counts`; returns the draw calls
  /// made (0 or 1).
  int draw(const RenderList& scene, const float* view_proj, DrawCounts& counts);

 private:
  GlParticles() = default;
  unsigned program_ = 0, vao_ = 0, vbo_ = 0;
  int u_view_proj_ = -1, u_right_ = -1, u_up_ = -1, u_fog_ = -1;
  std::vector<float> data_;
};

/// Builds a GL program from two embedded shader files; 0 and `error` set on
/// failure (shared by the renderer's passes).
unsigned build_gl_program(const char* vert, const char* frag, bool gles, std::string* error);

}  // namespace rw::render
