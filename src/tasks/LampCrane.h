// LampCrane: the lamp truck's crane, which carries each lamp from the truck's
// load to the roadside while a lamp placement runs.
//
// The component sits on the crane's slewing part (it turns about its y axis).
// Lift() starts one movement towards a target on the ground: the crane slews
// round, raises and extends its boom so that a lamp hanging from the hook
// hovers over the target, pays out cable to lower it onto its base by the
// time of placement, lets go of it then (the hanging lamp is hidden) and goes
// back to its rest pose. The pose is a function of the game time since
// Lift() alone, so a paused game (time scale 0) freezes the crane and every
// run moves it the same way. It aims at the target every frame, from where
// the truck stands then. The rest pose is the one the scene gives the crane.
// Geometry: the boom pivot lies on the slewing axis and the boom points along
// the pivot's -z; the cable and hook are children of this object, placed
// below the boom's tip each frame.
#pragma once

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/registry.h"

class LampCrane : public rw::Component {
 public:
  rw::Ref<rw::GameObject> boomPivot;      // pitches about its x axis; positive raises the boom
  rw::Ref<rw::GameObject> boomExtension;  // inner boom section, slides out of the outer one
  rw::Ref<rw::GameObject> cable;          // a unit-high box, stretched to the cable's length
  rw::Ref<rw::GameObject> hook;
  rw::Ref<rw::GameObject> hangingLamp;  // shown on the hook while a lamp is carried
  float boomLength = 2.6f;              // m, pivot to the outer section's tip
  float maxExtension = 12.0f;           // m the inner section reaches beyond the outer one
  float restCable = 0.8f;               // m of cable below the tip at rest
  float liftCable = 0.6f;               // m of cable below the tip while the lamp is lifted
  float hookHeight = 9.0f;              // m of hook above a lamp's base when the lamp stands
  float hoverHeight = 1.2f;             // m the lamp hangs above the ground before it is lowered
  float raiseShare = 0.7f;              // of the time to placement spent slewing and raising
  float returnSeconds = 1.5f;           // s from letting go back to rest

  /// The crane's joint values: slew (degrees about y), boom pitch (degrees),
  /// boom extension (m) and cable below the tip (m).
  struct Pose {
    float slew_deg = 0;
    float pitch_deg = 0;
    float extension_m = 0;
    float cable_m = 0;
  };

  /// Starts carrying a lamp to where `lamp` stands (its base on the ground),
  /// to stand there as `lamp` does `place_after_s` seconds of game time from
  /// now. A lift while one runs starts over from the crane's rest pose.
  void Lift(rw::GameObject& lamp, float place_after_s);
  /// Whether a movement runs (false at rest).
  bool moving() const { return moving_; }
  Pose pose() const { return pose_; }
  Pose rest_pose() const { return rest_; }
  /// The world position of the cable's end, where the hanging lamp's top is held.
  rw::Vec3 hook_position() const;

  void start() override;
  void update() override;

  static void reflect(rw::ClassBuilder<LampCrane>& c);

 private:
  /// The pose that hangs the lamp's base hoverHeight over the target.
  Pose hover_pose() const;
  rw::Vec3 hook_point_local(const Pose& p) const;
  void apply(const Pose& p);
  void set_lamp_carried(bool carried);

  Pose rest_;
  Pose pose_;
  bool rested_ = false;  // rest_ read from the scene
  bool moving_ = false;
  double elapsed_s_ = 0;
  float place_after_s_ = 2;
  rw::Ref<rw::GameObject> target_;
};
