/*
 * Draws a frame's particles as camera-facing squares with one instanced call. create() builds the
 * program and a vertex array that reads eight floats per particle from one buffer; draw() repacks
 * that buffer from the render list, sets the camera and fog uniforms, draws, and puts back the
 * blend, depth-write and culling state. The depth test is left as the caller set it.
 */
#include "engine/render/gl_particles.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace rw::render {

std::unique_ptr<GlParticles> GlParticles::create(bool gles, std::string* error) {
  std::unique_ptr<GlParticles> p(new GlParticles());
  p->program_ = build_gl_program("particle.vert", "particle.frag", gles, error);
  if (!p->program_) return nullptr;
  p->u_view_proj_ = glGetUniformLocation(p->program_, "u_view_proj");
  p->u_right_ = glGetUniformLocation(p->program_, "u_cam_right");
  p->u_up_ = glGetUniformLocation(p->program_, "u_cam_up");
  p->u_fog_ = glGetUniformLocation(p->program_, "u_fog_range");
  glGenVertexArrays(1, &p->vao_);
  glBindVertexArray(p->vao_);
  glGenBuffers(1, &p->vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, p->vbo_);
  // 32 bytes per particle: attribute 0 holds position and size, attribute 1, at byte 16, the
  // colour.
  const GLsizei stride = 8 * sizeof(float);
  for (int a = 0; a < 2; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(a * 4 * sizeof(float)));
    // Steps once per particle instead of per vertex, so a square's four corners share one record.
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  return p;
}

// GL ignores the name 0, so this also works on the half-made object that create() drops when the
// program fails to build.
GlParticles::~GlParticles() {
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteProgram(program_);
}

int GlParticles::draw(const RenderList& scene, const float* view_proj, DrawCounts& counts) {
  if (scene.particles.empty()) return 0;
  data_.clear();
  data_.reserve(scene.particles.size() * 8);
  for (const ParticleSprite& s : scene.particles)
    data_.insert(data_.end(), {s.position.x, s.position.y, s.position.z, std::max(s.size_m, 0.0f), s.color.r,
                               s.color.g, s.color.b, std::clamp(s.color.a, 0.0f, 1.0f)});
  const Quat q = scene.camera.rotation.normalized();
  const Vec3 right = q * Vec3::right(), up = q * Vec3::up();
  glUseProgram(program_);
  glUniformMatrix4fv(u_view_proj_, 1, GL_FALSE, view_proj);
  glUniform3f(u_right_, right.x, right.y, right.z);
  glUniform3f(u_up_, up.x, up.y, up.z);
  // The floor keeps equal fog distances from dividing by zero. Fog from 50 to 250 m sends 50 and 1
  // / 200 = 0.005.
  const float fog_span = std::max(scene.sky.fog_end_m - scene.sky.fog_start_m, 1e-3f);
  glUniform2f(u_fog_, scene.sky.fog_start_m, 1.0f / fog_span);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, data_.size() * sizeof(float), data_.data(), GL_STREAM_DRAW);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Particles must not write depth, or a near one would hide those drawn after it behind its
  // transparent parts.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(scene.particles.size()));
  counts.draws += 1;
  counts.triangles += 2 * int64_t(scene.particles.size());
  counts.changes += 3;  // program, vertex array, buffer
  counts.upload_bytes += int64_t(data_.size() * sizeof(float));
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  return 1;
}

}  // namespace rw::render
