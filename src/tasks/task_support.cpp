/*
 * Applies particle effects to a whole object tree through one recursive walk, and formats indexed
 * names for warnings.
 */
#include "tasks/task_support.h"

#include "engine/components/particle_emitter.h"

namespace tasks {
namespace {

// Visits root first, then its children depth first; below an object without an emitter the search
// still goes on.
template <class F>
void each_emitter(rw::GameObject* root, const F& f) {
  if (!root) return;
  if (auto* e = root->get_component<rw::ParticleEmitter>()) f(*e);
  for (rw::GameObject* child : root->children()) each_emitter(child, f);
}

}  // namespace

void BurstParticles(rw::GameObject* root, int n) {
  each_emitter(root, [n](rw::ParticleEmitter& e) { e.burst(n); });
}

void SetParticlesEmitting(rw::GameObject* root, bool on) {
  each_emitter(root, [on](rw::ParticleEmitter& e) { e.set_emitting(on); });
}

std::string Indexed(std::string_view who, std::int64_t i) {
  return std::string(who) + "[" + std::to_string(i) + "]";
}

}  // namespace tasks
