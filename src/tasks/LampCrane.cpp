/*
 * Works out the crane's joint values from the clock and the target, then writes them to the scene
 * objects. start() reads the rest pose and Lift() sets the target and restarts the clock; update()
 * blends between the rest, hover and placed poses and hands the result to apply().
 * hook_point_local() holds the boom geometry that apply() and hook_position() share, and
 * hover_pose() solves the same geometry backwards from the target.
 */
#include "tasks/LampCrane.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/field_readers.h"
#include "tasks/task_support.h"

namespace {

/// Degrees in (-180, 180], as the scene writes a joint's angle.
float signed_deg(float deg) {
  // 350 becomes -10 and -190 becomes 170. blend() moves pitch in a straight line, so a rest pitch
  // left at 350 would travel 310 degrees to reach 40, not 50.
  deg = std::fmod(deg, 360.0f);
  if (deg > 180) deg -= 360;
  if (deg <= -180) deg += 360;
  return deg;
}

/// Starts and ends at rest, fastest halfway: joints ease in and out.
float ease(float t) {
  // Times outside 0 to 1 hold the end values; 0.25 gives about 0.16 and 0.5 gives 0.5.
  t = rw::clampf(t, 0, 1);
  return t * t * (3 - 2 * t);
}

LampCrane::Pose blend(const LampCrane::Pose& a, const LampCrane::Pose& b, float t) {
  const float k = ease(t);
  // Slew takes the shorter way round: from 170 to -170 it turns 20 degrees, not 340. The other
  // joints do not wrap and are blended directly.
  return {a.slew_deg + rw::delta_angle(a.slew_deg, b.slew_deg) * k, a.pitch_deg + (b.pitch_deg - a.pitch_deg) * k,
          a.extension_m + (b.extension_m - a.extension_m) * k, a.cable_m + (b.cable_m - a.cable_m) * k};
}

/// `world` in the frame of `parent` (or world space without one).
rw::Vec3 to_local(const rw::GameObject* parent, rw::Vec3 world) {
  if (!parent) return world;
  const rw::Transform::Pose p = parent->transform().world_pose();
  // Undoes the parent's position, then its rotation, then its scale. An axis with almost no scale
  // is left undivided.
  const rw::Vec3 v = p.rotation.conjugate() * (world - p.position);
  auto div = [](float a, float s) { return std::fabs(s) > 1e-6f ? a / s : a; };
  return {div(v.x, p.scale.x), div(v.y, p.scale.y), div(v.z, p.scale.z)};
}

}  // namespace

void LampCrane::start() {
  if (rested_) return;  // a Lift() before the first frame read it already
  rest_.slew_deg = signed_deg(transform().local_euler_angles().y);
  if (rw::GameObject* pivot = boomPivot.get())
    rest_.pitch_deg = signed_deg(pivot->transform().local_euler_angles().x);
  else
    tasks::Warn("LampCrane", "boomPivot not set; the boom stays where it is");
  rest_.extension_m = 0;
  rest_.cable_m = restCable;
  rested_ = true;
  if (!moving_) {
    pose_ = rest_;
    apply(pose_);
    set_lamp_carried(false);
  }
}

void LampCrane::Lift(rw::GameObject& lamp, float place_after_s) {
  // Without this, rest_ would still be all zeros and apply() would overwrite the scene's angles
  // before they were read.
  if (!rested_) start();
  target_ = &lamp;
  // The minimum keeps both the raising and the lowering time above zero, as update() divides by
  // each.
  place_after_s_ = std::max(place_after_s, 0.1f);
  elapsed_s_ = 0;
  moving_ = true;
  pose_ = rest_;
  apply(pose_);
  set_lamp_carried(true);
}

rw::Vec3 LampCrane::hook_point_local(const Pose& p) const {
  const rw::GameObject* pivot = boomPivot.get();
  const rw::Vec3 base = pivot ? pivot->transform().local_position() : rw::Vec3{};
  // The result is in the slewing part's own frame, so slew does not appear. With the pivot at the
  // origin, pitch 0, a 2.6 m boom and 0.8 m of cable, the hook point is (0, -0.8, -2.6).
  const float pitch = p.pitch_deg * rw::kDegToRad;
  const float reach = boomLength + p.extension_m;
  const rw::Vec3 tip = base + rw::Vec3{0, std::sin(pitch), -std::cos(pitch)} * reach;
  return tip - rw::Vec3{0, p.cable_m, 0};
}

rw::Vec3 LampCrane::hook_position() const { return transform().transform_point(hook_point_local(pose_)); }

LampCrane::Pose LampCrane::hover_pose() const {
  const rw::GameObject* lamp = target_.get();
  // Without a target the rest pose stands in, so the movement can still run to its end.
  if (!lamp) return rest_;
  // The target in the frame the crane slews in, relative to the slewing axis.
  const rw::Vec3 v = to_local(game_object().parent(), lamp->transform().position()) - transform().local_position();
  const rw::GameObject* pivot = boomPivot.get();
  const float pivot_y = pivot ? pivot->transform().local_position().y : 0;
  Pose p;
  // The boom points along -z at slew 0.
  p.slew_deg = std::atan2(-v.x, -v.z) * rw::kRadToDeg;
  p.cable_m = liftCable;
  const float across_m = std::hypot(v.x, v.z);
  // Height of the boom's tip above the pivot that leaves room for cable, lamp and hover gap. With
  // the default sizes and a target 8 m away, level with the pivot, it is 10.8 m: the pitch is
  // about 53 degrees and the extension about 10.8 m. A target out of reach gets the longest boom,
  // one too near the shortest.
  const float up_m = v.y + hoverHeight + hookHeight + liftCable - pivot_y;
  p.pitch_deg = std::atan2(up_m, across_m) * rw::kRadToDeg;
  p.extension_m = rw::clampf(std::hypot(across_m, up_m) - boomLength, 0, maxExtension);
  return p;
}

void LampCrane::update() {
  if (!moving_) return;
  elapsed_s_ += engine().delta_time_s();
  const double t = elapsed_s_;
  // With 2 s to placement and the default share, raising ends at 1.4 s, lowering at 2 s and the
  // return at 3.5 s. Each phase starts from the pose that ends the one before, so the crane does
  // not jump.
  const float raise_s = place_after_s_ * rw::clampf(raiseShare, 0.05f, 0.95f);
  const Pose hover = hover_pose();
  Pose placed = hover;
  placed.cable_m += hoverHeight;  // paying out lowers the lamp onto its base
  if (t < raise_s) {
    pose_ = blend(rest_, hover, float(t / raise_s));
  } else if (t < place_after_s_) {
    pose_ = blend(hover, placed, float((t - raise_s) / (place_after_s_ - raise_s)));
  } else if (t < place_after_s_ + returnSeconds) {
    set_lamp_carried(false);
    pose_ = blend(placed, rest_, float((t - place_after_s_) / std::max(returnSeconds, 1e-3f)));
  } else {
    // A long frame can step over the whole return phase, so the lamp is let go here too; a
    // repeated call does nothing.
    set_lamp_carried(false);
    pose_ = rest_;
    moving_ = false;
  }
  apply(pose_);
}

void LampCrane::apply(const Pose& p) {
  transform().set_local_rotation(rw::Quat::euler(0, p.slew_deg, 0));
  if (rw::GameObject* pivot = boomPivot.get()) pivot->transform().set_local_rotation(rw::Quat::euler(p.pitch_deg, 0, 0));
  if (rw::GameObject* inner = boomExtension.get()) {
    // Slides inside the outer section: from a tenth of the way out to the tip.
    rw::Transform& t = inner->transform();
    // The section is placed by its middle and scaled to its length, which suits a box one unit
    // long. A 2.6 m boom with no extension gives 0.26 to 2.6 m: length 2.34, middle at -1.43.
    const float from_m = 0.1f * boomLength, to_m = boomLength + p.extension_m;
    const rw::Vec3 s = t.local_scale();
    t.set_local_position({0, 0, -(from_m + to_m) / 2});
    t.set_local_scale({s.x, s.y, to_m - from_m});
  }
  const rw::Vec3 end = hook_point_local(p);
  if (rw::GameObject* c = cable.get()) {
    rw::Transform& t = c->transform();
    const rw::Vec3 s = t.local_scale();
    t.set_local_position(end + rw::Vec3{0, p.cable_m / 2, 0});
    t.set_local_rotation(rw::Quat::identity());
    // The minimum keeps the box from collapsing to zero height.
    t.set_local_scale({s.x, std::max(p.cable_m, 0.01f), s.z});
  }
  if (rw::GameObject* h = hook.get()) {
    rw::Transform& t = h->transform();
    t.set_local_position(end - rw::Vec3{0, t.local_scale().y / 2, 0});
    t.set_local_rotation(rw::Quat::identity());
  }
  rw::GameObject* hanging = hangingLamp.get();
  const rw::GameObject* lamp = target_.get();
  if (hanging && lamp && hanging->active_self()) {
    // Hangs by its top, turned and sized as the lamp it becomes.
    rw::Transform& t = hanging->transform();
    // Set in world space, with the lamp's base hookHeight below the cable's end.
    t.set_position(transform().transform_point(end) - rw::Vec3{0, hookHeight, 0});
    t.set_rotation(lamp->transform().rotation());
    const rw::Vec3 want = lamp->transform().lossy_scale();
    const rw::Vec3 parent = hanging->parent() ? hanging->parent()->transform().lossy_scale() : rw::Vec3::one();
    auto div = [](float a, float s) { return std::fabs(s) > 1e-6f ? a / s : a; };
    // Dividing by the parent's scale gives the hanging lamp the target's world size whatever it
    // hangs under.
    t.set_local_scale({div(want.x, parent.x), div(want.y, parent.y), div(want.z, parent.z)});
  }
}

void LampCrane::set_lamp_carried(bool carried) {
  if (rw::GameObject* hanging = hangingLamp.get()) {
    if (hanging->active_self() == carried) return;
    hanging->set_active(carried);
    // apply() skips a hidden lamp, so it is placed now; otherwise it would appear where it last
    // hung.
    if (carried) apply(pose_);
  }
}

void LampCrane::reflect(rw::ClassBuilder<LampCrane>& c) {
  c.field("boomPivot", &LampCrane::boomPivot)
      .field("boomExtension", &LampCrane::boomExtension)
      .field("cable", &LampCrane::cable)
      .field("hook", &LampCrane::hook)
      .field("hangingLamp", &LampCrane::hangingLamp)
      .field("boomLength", &LampCrane::boomLength)
      .field("maxExtension", &LampCrane::maxExtension)
      .field("restCable", &LampCrane::restCable)
      .field("liftCable", &LampCrane::liftCable)
      .field("hookHeight", &LampCrane::hookHeight)
      .field("hoverHeight", &LampCrane::hoverHeight)
      .field("raiseShare", &LampCrane::raiseShare)
      .field("returnSeconds", &LampCrane::returnSeconds);
}
