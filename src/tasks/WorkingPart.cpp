/*
 * Eases a part between its rest pose and its work pose. start() captures the rest pose and must
 * run before update(), which moves fraction_ up or down as working() says. apply() then rebuilds
 * the pose from the captured one, so no error builds up over many cycles.
 */
#include "tasks/WorkingPart.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/field_readers.h"
#include "state/GameManager.h"

void WorkingPart::start() {
  rest_position_ = transform().local_position();
  rest_rotation_ = transform().local_rotation();
}

bool WorkingPart::working() const {
  if (const rw::GameObject* o = whileShown.get(); o && o->active_in_hierarchy()) return true;
  return whileMovingKmH > 0 && std::fabs(GameManager::Instance().vehicleSpeed) >= whileMovingKmH;
}

void WorkingPart::update() {
  const float dt = engine().delta_time_s();
  const bool on = working();
  // With dt 0.1 and easeSeconds 0.5 the step is 0.2; at 0 or below the part jumps in one frame.
  const float step = easeSeconds > 0 ? dt / easeSeconds : 1.0f;
  const float before = fraction_;
  fraction_ = rw::clampf(fraction_ + (on ? step : -step), 0, 1);
  if (on) work_time_s_ += dt;
  // The second test keeps the shake going once the fraction has settled at 1.
  if (fraction_ != before || (fraction_ > 0 && shakeMetres > 0)) apply();
}

void WorkingPart::apply() {
  // Smooths both ends of the travel: 0.25 gives 0.15625, 0.5 stays 0.5.
  const float k = fraction_ * fraction_ * (3 - 2 * fraction_);
  rw::Vec3 p = rest_position_ + workOffset * k;
  if (shakeMetres > 0 && shakeHz > 0)
    p.y += shakeMetres * k * float(std::sin(work_time_s_ * shakeHz * 2 * rw::kPi));
  transform().set_local_position(p);
  transform().set_local_rotation(rw::nlerp(rest_rotation_, rest_rotation_ * rw::Quat::euler(workAngles), k));
}

void WorkingPart::reflect(rw::ClassBuilder<WorkingPart>& c) {
  c.field("whileShown", &WorkingPart::whileShown)
      .field("whileMovingKmH", &WorkingPart::whileMovingKmH)
      .field("workOffset", &WorkingPart::workOffset)
      .field("workAngles", &WorkingPart::workAngles)
      .field("easeSeconds", &WorkingPart::easeSeconds)
      .field("shakeMetres", &WorkingPart::shakeMetres)
      .field("shakeHz", &WorkingPart::shakeHz);
}
