/*
 * Places the camera every frame, after setting the field of view from the vehicle's speed. Switch
 * decides the path: 0 computes a position behind the target, any other value copies a fixed
 * viewpoint. Target and framing are plain fields that MainCamera::ChangeCamera() or
 * CameraTargetChange() overwrite, so a change takes effect at the next update(). Missing
 * references are reported once each, and the step concerned is skipped.
 */
#include "tasks/VehicleCamera.h"

#include "engine/engine.h"
#include "engine/field_readers.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "state/GameManager.h"
#include "tasks/task_support.h"

namespace {
constexpr const char* kWho = "VehicleCamera";
constexpr float kMinFov_deg = 60;
constexpr float kMaxFov_deg = 90;
/// Fraction of the way to a fixed viewpoint's rotation per second.
constexpr float kViewTurnRate = 5;
}  // namespace

void VehicleCamera::awake() { GameManager::Instance().mainCamera = &game_object(); }

void VehicleCamera::start() {
  cam = game_object().get_component<rw::Camera>();
  // With a target set, its controller replaces any car given in scene data.
  if (rw::GameObject* t = target.get()) car = t->get_component<rw::VehicleController>();
}

void VehicleCamera::update() {
  const float dt = engine().delta_time_s();
  UpdateFieldOfView();
  if (Switch != 0)
    FollowFixedView(dt);
  else
    FollowTarget(dt);
}

// Standing still gives 60 degrees, 45 km/h gives 64.5, and from 300 km/h on the limit of 90 holds.
void VehicleCamera::UpdateFieldOfView() {
  rw::VehicleController* vehicle = car.get();
  if (!vehicle) {
    tasks::WarnOnce(warned_no_car_, kWho, "car not set; the field of view stays as it is");
    return;
  }
  rw::Camera* camera = cam.get();
  if (!camera) {
    tasks::WarnOnce(warned_no_cam_, kWho, "no camera on \"" + game_object().name() + "\"; field of view not set");
    return;
  }
  // One degree wider per 10 km/h.
  camera->field_of_view = rw::clampf(vehicle->speed_km_h() / 10.0f + 60.0f, kMinFov_deg, kMaxFov_deg);
}

void VehicleCamera::FollowFixedView(float dt_s) {
  // Viewpoints count from 1 and the list from 0. Switch can come from scene data, so the range is
  // checked before indexing.
  const std::int64_t i = std::int64_t(Switch) - 1;
  rw::GameObject* view =
      i >= 0 && i < std::int64_t(cameraSwitchView.size()) ? cameraSwitchView[size_t(i)].get() : nullptr;
  if (!view) {
    tasks::WarnOnce(warned_bad_view_, kWho,
                    "viewpoint " + std::to_string(Switch) + " missing (" + std::to_string(cameraSwitchView.size()) +
                        " set); the camera holds still");
    return;
  }
  // The position jumps to the viewpoint at once; only the rotation eases in.
  transform().set_position(view->transform().position());
  // A frame of 0.02 s covers 0.1 of the remaining turn. The clamp matters for frames longer than
  // 0.2 s, which would otherwise turn past the viewpoint.
  const float fraction = rw::clampf(kViewTurnRate * dt_s, 0.0f, 1.0f);
  transform().set_rotation(rw::nlerp(transform().rotation(), view->transform().rotation(), fraction));
}

void VehicleCamera::FollowTarget(float dt_s) {
  rw::GameObject* followed = target.get();
  if (!followed) {
    tasks::WarnOnce(warned_no_target_, kWho, "target not set; the camera holds still");
    return;
  }
  // Smoothing starts from the camera's current yaw, and yVelocity carries the turning speed from
  // frame to frame.
  const float yaw = rw::smooth_damp_angle(transform().euler_angles().y, followed->transform().euler_angles().y,
                                          yVelocity, smooth, dt_s);
  transform().set_rotation(rw::Quat::euler(Angle, yaw, 0));
  // Read after the new rotation is set, so the camera backs away along its own view line and keeps
  // facing the pivot. With the defaults (20 degrees, 5 m) it sits about 4.7 m behind and 1.7 m
  // above the pivot.
  const rw::Vec3 direction = transform().rotation() * rw::Vec3::back();
  const rw::Vec3 pivot = followed->transform().position() + rw::Vec3{0, height, 0};
  const float d = AdjustLineOfSight(pivot, direction);
  transform().set_position(pivot + direction * d);
}

float VehicleCamera::AdjustLineOfSight(rw::Vec3 from, rw::Vec3 direction) {
  // No chosen layers means nothing can block, so the ray is not cast.
  if (lineOfSightMask.bits == 0) return distance;
  rw::RaycastHit hit{};
  if (rw::raycast(engine(), from, direction, distance, lineOfSightMask.bits, hit)) return hit.distance;
  return distance;
}

void VehicleCamera::CameraTargetChange(rw::GameObject* newPlayer, float newSmooth, float newDistance,
                                       float newHeight, float newAngle) {
  target = newPlayer;
  smooth = newSmooth;
  distance = newDistance;
  height = newHeight;
  Angle = newAngle;
}

void VehicleCamera::CameraSwitch() {
  // A viewpoint switched off with its part of the scene (another level's) is passed over.
  const auto count = std::int32_t(cameraSwitchView.size());
  // Each pass raises Switch, so the loop ends even if no viewpoint is usable. With 3 viewpoints
  // and the second inactive, presses give 1, 3, then 0, which is following again.
  do {
    Switch += 1;
    if (Switch > count) {
      Switch = 0;
      return;
    }
  } while (!ViewUsable(Switch));
}

bool VehicleCamera::ViewUsable(std::int32_t k) const {
  // Requires k from 1 to the list's size; CameraSwitch() checks the upper end before calling.
  const rw::GameObject* view = cameraSwitchView[size_t(k - 1)].get();
  return !view || view->active_in_hierarchy();  // a missing one is reported when used
}

void VehicleCamera::CamSwitch() {
  CameraSwitch();
  // Logged after the switch, with a fixed text in place of the actual viewpoints.
  rw::log_info(std::string("Cam Switch--------CameraSwitch------") + kViewListText);
}

void VehicleCamera::reflect(rw::ClassBuilder<VehicleCamera>& c) {
  c.field("target", &VehicleCamera::target)
      .field("car", &VehicleCamera::car)
      .field("smooth", &VehicleCamera::smooth)
      .field("distance", &VehicleCamera::distance)
      .field("height", &VehicleCamera::height)
      .field("Angle", &VehicleCamera::Angle)
      .field("cameraSwitchView", &VehicleCamera::cameraSwitchView)
      .field("lineOfSightMask", &VehicleCamera::lineOfSightMask)
      .field("yVelocity", &VehicleCamera::yVelocity)
      .field("Switch", &VehicleCamera::Switch)
      .op("CameraSwitch", &VehicleCamera::CameraSwitch)
      .op("CamSwitch", &VehicleCamera::CamSwitch);
}
