/*
 * Swings the object between two local angles in step with an animator's state, and switches a
 * second object on while fully out. target_fraction computes a position from 0 to 1 out of the
 * animation's time, out_ keeps the last one, and apply turns it into angles.
 */
#include "tasks/ChuteSwing.h"

#include <algorithm>

#include "engine/field_readers.h"

namespace {

float ease(float t) {
  t = rw::clampf(t, 0, 1);
  return t * t * (3 - 2 * t);
}

}  // namespace

// Applies at once, since update does nothing while the fraction is unchanged.
void ChuteSwing::start() {
  out_ = target_fraction();
  apply();
}

void ChuteSwing::update() {
  const float next = target_fraction();
  if (next == out_) return;
  out_ = next;
  apply();
}

float ChuteSwing::target_fraction() const {
  const rw::Animator* anim = unloading.get();
  if (!anim || !anim->is_active_and_enabled() || anim->current_state != state) return 0;
  const rw::AnimatorState* s = anim->find_state(state);
  const float length_s = s && s->length_s > 0 ? s->length_s : 1.0f;
  const float t_s = anim->normalised_time() * length_s;
  // Capped at half the state so both swings fit: a 1 s state with swingSeconds 0.8 uses 0.5.
  const float swing_s = std::clamp(swingSeconds, 1e-3f, length_s / 2);
  // Fully back at the state's end, where a finished animation holds.
  return std::min(ease(t_s / swing_s), ease((length_s - t_s) / swing_s));
}

void ChuteSwing::apply() {
  const rw::Vec3 a = restAngles + (outAngles - restAngles) * out_;
  transform().set_local_euler_angles(a);
  // ease gives exactly 1 at its end, so this test can succeed.
  if (rw::GameObject* f = flow.get(); f && f->active_self() != (out_ >= 1)) f->set_active(out_ >= 1);
}

void ChuteSwing::reflect(rw::ClassBuilder<ChuteSwing>& c) {
  c.field("unloading", &ChuteSwing::unloading)
      .field("state", &ChuteSwing::state)
      .field("flow", &ChuteSwing::flow)
      .field("restAngles", &ChuteSwing::restAngles)
      .field("outAngles", &ChuteSwing::outAngles)
      .field("swingSeconds", &ChuteSwing::swingSeconds);
}
