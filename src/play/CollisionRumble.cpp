/*
 * Converts the contact impulse on the player's vehicle into gamepad rumble. fixed_update() leaves
 * early without haptics, with vibration off or without a vehicle; otherwise it passes impulse over
 * mass to StrengthFor and rumbles once the cooldown has passed. The setting and the vehicle are
 * cached and rechecked before use.
 */
#include "play/CollisionRumble.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_readers.h"
#include "engine/physics/physics.h"
#include "engine/platform/haptics.h"
#include "state/GameSettings.h"

namespace {
constexpr float kLightest = 0.3f;  // the weakest rumble a hand still feels
}

void CollisionRumble::start() { ReadSetting(); }

void CollisionRumble::ReadSetting() {
  settings_revision_ = GameSettings::Revision();
  vibration_on_ = GameSettings::Load(engine()).VibrationOn;
}

rw::Rigidbody* CollisionRumble::Vehicle() {
  rw::Rigidbody* rb = vehicle_.get();
  // A cached body that was disabled or lost its tag is dropped and searched for again, so a change
  // of vehicle is picked up.
  if (rb && rb->is_active_and_enabled() && rb->game_object().tag() == "Player") return rb;
  vehicle_.reset();
  for (rw::GameObject* o : engine().find_all_with_tag("Player"))
    if (auto* found = o->get_component<rw::Rigidbody>(); found && found->is_active_and_enabled()) {
      vehicle_ = found;
      return found;
    }
  return nullptr;
}

float CollisionRumble::StrengthFor(float speed_change_m_s) const {
  // Written as a negation so that a NaN speed change also gives 0.
  if (!(speed_change_m_s >= MinSpeedChange)) return 0;
  const float span = std::max(FullSpeedChange - MinSpeedChange, 0.001f);
  // With the defaults, 3.75 m/s is halfway from 1.5 to 6: 0.3 + 0.7 * 0.5 = 0.65.
  return std::clamp(kLightest + (1 - kLightest) * (speed_change_m_s - MinSpeedChange) / span, kLightest, 1.0f);
}

void CollisionRumble::fixed_update() {
  auto* haptics = engine().service<rw::Haptics>();
  if (!haptics) return;
  if (settings_revision_ != GameSettings::Revision()) ReadSetting();
  if (!vibration_on_) return;
  rw::Rigidbody* rb = Vehicle();
  if (!rb) return;
  auto* drive = rb->game_object().get_component<rw::VehicleController>();
  const float mass = drive && drive->mass > 0 ? drive->mass : rb->mass;
  if (!(mass > 0)) return;
  const float strength = StrengthFor(rb->contact_impulse_ns() / mass);
  if (strength <= 0 || engine().time_s() < next_rumble_s_) return;
  haptics->rumble(strength, Duration);
  next_rumble_s_ = engine().time_s() + Cooldown;
}

void CollisionRumble::reflect(rw::ClassBuilder<CollisionRumble>& c) {
  c.field("MinSpeedChange", &CollisionRumble::MinSpeedChange)
      .field("FullSpeedChange", &CollisionRumble::FullSpeedChange)
      .field("Duration", &CollisionRumble::Duration)
      .field("Cooldown", &CollisionRumble::Cooldown);
}
