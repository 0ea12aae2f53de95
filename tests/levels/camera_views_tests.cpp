// The camera button's fixed viewpoints in each level: each takes in a stretch
// of the level's long road, and wherever the vehicle can be on that road, at
// least one of them has it inside the picture with no wall hiding it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/components/camera.h"
#include "engine/physics/physics.h"
#include "level_fixture.h"
#include "tasks/VehicleCamera.h"

namespace {

using levels_test::kFrame_s;
using levels_test::LevelFixture;

constexpr float kVehicleHeight_m = 1.2f;  // a vehicle body's centre above the road
constexpr float kNarrowestAspect = 4.0f / 3.0f;  // 800 x 600, the smallest window
constexpr float kMargin = 0.95f;                 // keep clear of the very edge of the picture

/// Points where a vehicle can be on the level's roads: along each segment, on
/// its centre line and near both edges.
std::vector<rw::Vec3> road_points(rw::GameObject& level) {
  std::vector<rw::Vec3> out;
  std::vector<rw::GameObject*> stack{&level};
  while (!stack.empty()) {
    rw::GameObject* o = stack.back();
    stack.pop_back();
    for (auto* child : o->children()) stack.push_back(child);
    if (o->name() != "Road") continue;
    const rw::Vec3 scale = o->transform().lossy_scale();
    const float width = scale.x;
    const float half_length = (scale.z - width * 0.5f) / 2;  // segments overlap by half a width
    const rw::Vec3 along = o->transform().forward();
    const rw::Vec3 across = o->transform().rotation() * rw::Vec3{1, 0, 0};
    for (int i = 0; i <= 8; ++i)
      for (float side : {-1.0f, 0.0f, 1.0f}) {
        rw::Vec3 p = o->transform().position() + along * (half_length * (i / 4.0f - 1)) +
                     across * (side * (width / 2 - 1));
        p.y += kVehicleHeight_m;
        out.push_back(p);
      }
  }
  return out;
}

class LevelViews : public LevelFixture, public ::testing::WithParamInterface<int> {
 protected:
  bool press_camera_button() {
    rw::GameObject* o = engine().find("CameraBtn");
    if (!o) return false;
    auto at = ui().center_of(*o->get_component<rw::Button>());
    return at && ui().click_at(*at);
  }
};

TEST_P(LevelViews, SomeViewpointSeesTheVehicleAnywhereOnTheRoadWithNoWallBetween) {
  const int level = GetParam();
  start_level(level);
  rw::GameObject* root = engine().find("Level" + std::to_string(level));
  ASSERT_NE(root, nullptr);
  const std::vector<rw::Vec3> road = road_points(*root);
  ASSERT_GE(road.size(), 27u);
  rw::GameObject* cam_object = engine().find("MainCamera");
  ASSERT_NE(cam_object, nullptr);
  auto* follower = cam_object->get_component<VehicleCamera>();
  auto* camera = cam_object->get_component<rw::Camera>();
  ASSERT_TRUE(follower && camera);

  int views = 0;
  std::vector<int> seen_by(road.size(), 0);
  for (int press = 0; press < 20; ++press) {
    ASSERT_TRUE(press_camera_button());
    if (follower->Switch == 0) break;
    ++views;
    // Long enough for the camera to turn fully into the viewpoint.
    for (int f = 0; f < 120; ++f) game_->step(kFrame_s);
    const rw::Vec3 eye = cam_object->transform().position();
    const rw::Quat to_local = cam_object->transform().rotation().conjugate();
    const float tan_v = std::tan(camera->field_of_view * 0.5f * rw::kDegToRad) * kMargin;
    const float tan_h = tan_v * kNarrowestAspect;
    int seen = 0;
    for (size_t i = 0; i < road.size(); ++i) {
      const rw::Vec3 p = road[i];
      const rw::Vec3 local = to_local * (p - eye);
      const bool in_picture = local.z > camera->near_clip && local.z < camera->far_clip &&
                              std::fabs(local.y) < local.z * tan_v && std::fabs(local.x) < local.z * tan_h;
      if (!in_picture) continue;
      const rw::Vec3 way = p - eye;
      const float length = std::sqrt(rw::dot(way, way));
      rw::RaycastHit hit{};
      if (rw::raycast(engine(), eye, way, length - 1, follower->lineOfSightMask, hit)) continue;
      ++seen_by[i];
      ++seen;
    }
    // Each viewpoint is there for a stretch of road, at least a segment's worth.
    EXPECT_GE(seen, 27) << "view " << follower->Switch << " sees almost none of the road";
  }
  for (size_t i = 0; i < road.size(); ++i)
    EXPECT_GT(seen_by[i], 0) << "no view sees the road at (" << road[i].x << ", " << road[i].y << ", " << road[i].z
                             << ") with nothing in between";
  // A winding road takes more than one view from each end.
  EXPECT_GT(views, 2);
  EXPECT_EQ(follower->Switch, 0) << "the button comes back to following";
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelViews, ::testing::Range(1, 7),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
