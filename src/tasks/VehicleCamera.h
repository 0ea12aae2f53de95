// VehicleCamera: the follow camera. Follows the target from behind and above
// with smoothed yaw and a fixed pitch, pulls in when the chosen layers block
// the line of sight, widens the field of view with the vehicle's speed, and
// cycles through fixed viewpoints with the camera button.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/components/camera.h"
#include "engine/handle.h"
#include "engine/layer_mask.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/registry.h"

namespace rw {
class VehicleController;
}

class VehicleCamera : public rw::Component {
 public:
  /// The followed object (its transform).
  rw::Ref<rw::GameObject> target;
  /// Speed source for the field of view.
  rw::Ref<rw::VehicleController> car;
  /// Turning smoothing time (s).
  float smooth = 0.3f;
  /// Greatest distance from the pivot (m).
  float distance = 5;
  /// Pivot height above the target's origin (m).
  float height = 1;
  /// Downward pitch (degrees).
  float Angle = 20;
  /// Fixed viewpoints, in the order the camera button visits them.
  std::vector<rw::Ref<rw::GameObject>> cameraSwitchView;
  /// Layers that block the line of sight; none by default.
  rw::LayerMask lineOfSightMask;
  /// Turning spring state (degrees per second).
  float yVelocity = 0;
  /// 0 following; k in 1..N the fixed viewpoint k.
  std::int32_t Switch = 0;
  rw::Ref<rw::Camera> cam;

  void awake() override;
  void start() override;
  void update() override;

  /// Follow `newPlayer` with new framing; `car` stays (the field of view
  /// keeps the previous vehicle's speed).
  void CameraTargetChange(rw::GameObject* newPlayer, float newSmooth, float newDistance, float newHeight,
                          float newAngle);
  void CameraSwitch();
  void CamSwitch();
  /// Distance from `target` along `direction` (unit) to the first blocking
  /// collider, or `distance` when nothing blocks.
  float AdjustLineOfSight(rw::Vec3 target, rw::Vec3 direction);

  /// Text form of the viewpoint list in the CamSwitch log entry.
  static constexpr const char* kViewListText = "Transform[]";

  static void reflect(rw::ClassBuilder<VehicleCamera>& c);

 private:
  void UpdateFieldOfView();
  void FollowFixedView(float dt_s);
  void FollowTarget(float dt_s);
  /// Viewpoint k (from 1) can be shown: set and active, or missing (warned about when shown).
  bool ViewUsable(std::int32_t k) const;

  bool warned_no_car_ = false;
  bool warned_no_cam_ = false;
  bool warned_no_target_ = false;
  bool warned_bad_view_ = false;
};
