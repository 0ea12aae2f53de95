// VehicleCamera and MainCamera: field of view from a real vehicle's speed,
// line of sight against real colliders, smoothed turning, fixed viewpoints.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/components/camera.h"
#include "engine/math.h"
#include "engine/registry.h"
#include "task_fixture.h"
#include "tasks/MainCamera.h"
#include "tasks/VehicleCamera.h"

namespace {

// Runs the two camera scripts on one camera object against a target, steps frames, and compares
// position, rotation and field of view with worked values. The constructor sets the target before
// the first frame, because the follower looks up its car on the target at start. Where a test
// needs started scripts it calls frame() first, so that whatever it changes afterwards counts as a
// change during play. Parameterised fixtures derive from this one to vary speed, wall layer and
// heading.
class FollowCamera : public TaskTest {
 protected:
  FollowCamera() {
    cam_object = object("MainCamera");
    cam = cam_object->add_component<rw::Camera>();
    follower = cam_object->add_component<VehicleCamera>();
    main = cam_object->add_component<MainCamera>();
    target = object("Target");
    follower->target = target;
  }
  // In degrees, and wrapping: 270 and -90 are the same heading, so tests compare yaws through
  // rw::delta_angle rather than by subtraction.
  float yaw() const { return cam_object->transform().euler_angles().y; }
  rw::Vec3 position() const { return cam_object->transform().position(); }

  rw::GameObject* cam_object = nullptr;
  rw::Camera* cam = nullptr;
  VehicleCamera* follower = nullptr;
  MainCamera* main = nullptr;
  rw::GameObject* target = nullptr;
};

TEST_F(FollowCamera, BothScriptsRegisterTheCameraObjectAndMainCameraFindsTheFollower) {
  EXPECT_EQ(gm().mainCamera.get(), cam_object);
  frame();
  EXPECT_EQ(main->vehicleCameraScript.get(), follower);
  EXPECT_EQ(follower->cam.get(), cam);
}

struct FovCase {
  float km_h;
  float fov_deg;
};

class FieldOfView : public FollowCamera, public ::testing::WithParamInterface<FovCase> {};

TEST_P(FieldOfView, WidensOneDegreePerTenKilometresPerHourBetweenSixtyAndNinety) {
  target->set_name("Truck1");
  make_body(target);
  auto* controller = target->add_component<rw::VehicleController>();
  // Dividing by 3.6 turns km/h into m/s: 150 km/h becomes about 41.7 m/s along z.
  drive(target, {0, 0, GetParam().km_h / 3.6f});
  frame();
  EXPECT_EQ(follower->car.get(), controller) << "looked up on the target at start";
  frame();
  EXPECT_NEAR(cam->field_of_view, GetParam().fov_deg, 0.05f);
}

// The cases take the floor, the slope and the cap: 0 stays at 60, 150 gives 60 + 150 / 10 = 75,
// and 400 would give 100 but stops at 90.
INSTANTIATE_TEST_SUITE_P(Speeds, FieldOfView,
                         ::testing::Values(FovCase{0, 60}, FovCase{150, 75}, FovCase{400, 90}));

TEST_F(FollowCamera, ChangeCameraSetsTargetCarAndFramingButNotSmoothOrSwitch) {
  frame();
  // Made after the first frame, so its controller cannot come from the lookup at start: it reaches
  // the follower through ChangeCamera or not at all.
  rw::GameObject* truck = object("Truck2", {3, 0, 7});
  make_body(truck);
  auto* controller = truck->add_component<rw::VehicleController>();
  follower->smooth = 0.7f;
  main->ChangeCamera(truck, 8, 2.5f, 15);
  EXPECT_EQ(follower->target.get(), truck);
  EXPECT_EQ(follower->car.get(), controller);
  EXPECT_EQ(follower->smooth, 0.7f);
  EXPECT_EQ(follower->Switch, 0);
  frame();
  // The camera orbits a point 2.5 above the truck. With distance 8 and pitch 15 it ends 8 away
  // from that point and 8 * sin(15°), about 2.07, above it.
  const rw::Vec3 pivot = truck->transform().position() + rw::Vec3{0, 2.5f, 0};
  EXPECT_NEAR(rw::distance(position(), pivot), 8.0f, 1e-3f);
  EXPECT_NEAR(cam_object->transform().euler_angles().x, 15.0f, 1e-3f);
  EXPECT_NEAR(position().y - pivot.y, 8.0f * std::sin(15.0f * rw::kDegToRad), 1e-3f);
}

TEST_F(FollowCamera, CameraTargetChangeKeepsTheOldCar) {
  make_body(target);
  auto* controller = target->add_component<rw::VehicleController>();
  frame();
  rw::GameObject* other = object("Other");
  // Unlike ChangeCamera, this call sets smooth and leaves the car found at start in place,
  // although the target moves on.
  follower->CameraTargetChange(other, 0.5f, 9, 4, 30);
  EXPECT_EQ(follower->target.get(), other);
  EXPECT_EQ(follower->car.get(), controller);
  EXPECT_EQ(follower->smooth, 0.5f);
  EXPECT_EQ(follower->distance, 9.0f);
  EXPECT_EQ(follower->height, 4.0f);
  EXPECT_EQ(follower->Angle, 30.0f);
}

// `name` becomes part of the test's name, so it may hold only letters, digits and underscores.
// With distance 10 and no obstacle the camera rests at z = -10.
struct SightCase {
  const char* name;
  int wall_layer;
  uint32_t mask;
  float expected_z;  // camera position along the backward line
};

class LineOfSight : public FollowCamera, public ::testing::WithParamInterface<SightCase> {};

TEST_P(LineOfSight, AWallOnABlockingLayerBringsTheCameraToItsFace) {
  const SightCase& c = GetParam();
  follower->distance = 10;
  follower->height = 1;
  follower->Angle = 0;  // level: the backward line runs along -z at the pivot's height
  follower->lineOfSightMask = c.mask;
  rw::GameObject* wall = object("Wall", {0, 1, -4});
  wall->set_layer(c.wall_layer);
  // The wall is centred at z = -4 and 0.5 deep, so its near face lies at -4 + 0.25 = -3.75,
  // between the pivot and the camera's free place at -10.
  wall->add_component<rw::BoxCollider>()->size = {10, 10, 0.5f};
  frame();
  frame();
  EXPECT_NEAR(position().z, c.expected_z, 1e-3f);
  EXPECT_NEAR(position().y, 1.0f, 1e-4f);
  // The direct call takes the pivot and a direction and answers with a distance, hence the changed
  // sign: z = -3.75 lies 3.75 along -z.
  EXPECT_NEAR(follower->AdjustLineOfSight({0, 1, 0}, {0, 0, -1}), -c.expected_z, 1e-3f);
}

// Bit n of the mask stands for layer n, so layer 9 does not match 1u << 8 and an empty mask blocks
// nothing. Layer 31 tests the top bit, which is the sign bit of an int; that is why the shifts are
// unsigned.
INSTANTIATE_TEST_SUITE_P(Masks, LineOfSight,
                         ::testing::Values(SightCase{"BlockingLayer", 8, 1u << 8, -3.75f},
                                           SightCase{"DefaultEmptyMask", 8, 0, -10.0f},
                                           SightCase{"OtherLayer", 9, 1u << 8, -10.0f},
                                           SightCase{"HighestLayer", 31, 1u << 31, -3.75f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TurnCase {
  const char* name;
  float from_deg, to_deg;
  float signed_turn_deg;  // the smaller angle, with its sign
};

class Turning : public FollowCamera, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(Turning, TheCameraTurnsThroughTheSmallerAngleWithoutOvershootAndSettlesBehind) {
  const TurnCase& c = GetParam();
  target->transform().set_euler_angles({0, c.from_deg, 0});
  // Starting at the target's heading leaves the first frame nothing to turn, so the turn measured
  // below begins at from_deg.
  cam_object->transform().set_euler_angles({20, c.from_deg, 0});
  frame();
  ASSERT_NEAR(rw::delta_angle(c.from_deg, yaw()), 0.0f, 1e-3f);

  target->transform().set_euler_angles({0, c.to_deg, 0});
  float previous = 0;
  for (int i = 0; i < 150; ++i) {
    frame();
    // Measured from the start as a signed smaller angle, so crossing north does not jump: from 350
    // to a yaw of 5 counts as 15, not -345.
    const float turned = rw::delta_angle(c.from_deg, yaw());
    // The two branches mirror each other: progress may not reverse, nor pass the full turn. A
    // camera going the long way round fails too, since from 0 to 270 a right turn gives positive
    // values where they must fall from 0 to -90.
    if (c.signed_turn_deg > 0) {
      EXPECT_GE(turned, previous - 1e-3f) << "frame " << i;
      EXPECT_LE(turned, c.signed_turn_deg + 1e-3f) << "no overshoot, frame " << i;
    } else {
      EXPECT_LE(turned, previous + 1e-3f) << "frame " << i;
      EXPECT_GE(turned, c.signed_turn_deg - 1e-3f) << "no overshoot, frame " << i;
    }
    previous = turned;
  }
  EXPECT_NEAR(rw::delta_angle(yaw(), c.to_deg), 0.0f, 0.05f) << "at rest behind the vehicle";
  // The camera looks down from above, so height is dropped and only the horizontal bearing is
  // compared. A dot product above 0.9999 means less than about 0.8 degrees off.
  rw::Vec3 ahead = target->transform().position() - position();
  ahead.y = 0;
  EXPECT_GT(rw::dot(rw::normalize(ahead), target->transform().forward()), 0.9999f) << "the vehicle is straight ahead";
}

// The cases turn both ways, wrap past 360 (350 to 10 is +20) and come close to a half turn (10 to
// 185 is +175), beyond which the shorter way changes sides.
INSTANTIATE_TEST_SUITE_P(Headings, Turning,
                         ::testing::Values(TurnCase{"NinetyLeft", 0, 270, -90}, TurnCase{"NinetyRight", 0, 90, 90},
                                           TurnCase{"AcrossNorth", 350, 10, 20},
                                           TurnCase{"AlmostHalfTurn", 10, 185, 175}),
                         [](const auto& info) { return std::string(info.param.name); });

// Switch 0 means following, and n means entry n - 1 of the list. With two viewpoints the presses
// give 1, 2, 0 and then 1 again.
TEST_F(FollowCamera, TheCameraButtonCyclesThroughTheViewpointsAndBackToFollowing) {
  follower->cameraSwitchView = {object("View1", {5, 5, 5}), object("View2", {-5, 5, 5})};
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    follower->CameraSwitch();
    seen.push_back(follower->Switch);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
}

TEST_F(FollowCamera, TheCameraButtonPassesOverViewpointsSwitchedOffWithTheirParent) {
  // Two levels' viewpoints; only the second level is being played.
  rw::GameObject* other_level = object("Level1");
  rw::GameObject* this_level = object("Level2");
  std::vector<rw::GameObject*> views = {object("A1", {5, 5, 5}), object("A2", {6, 5, 5}), object("B1", {-5, 5, 5}),
                                        object("B2", {-6, 5, 5})};
  // The first two views go under Level1. Switching that parent off leaves their own active flags
  // set, so the cycle has to look at the whole hierarchy.
  for (int i = 0; i < 4; ++i) views[size_t(i)]->set_parent(i < 2 ? other_level : this_level);
  other_level->set_active(false);
  for (auto* v : views) follower->cameraSwitchView.emplace_back(v);
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    follower->CameraSwitch();
    seen.push_back(follower->Switch);
  }
  // Passed-over entries keep their numbers: B1 is third in the list, so the first press gives 3,
  // not 1.
  EXPECT_EQ(seen, (std::vector<int>{3, 4, 0, 3}));
}

TEST_F(FollowCamera, WithNoViewpointsThePressKeepsFollowing) {
  follower->CamSwitch();
  EXPECT_EQ(follower->Switch, 0);
  EXPECT_EQ(logs.count(std::string("Cam Switch--------CameraSwitch------") + VehicleCamera::kViewListText), 1);
}

TEST_F(FollowCamera, AFixedViewpointTakesItsPositionAtOnceAndEasesIntoItsRotation) {
  rw::GameObject* view = object("View1", {5, 6, 7});
  view->transform().set_euler_angles({30, 120, 0});
  follower->cameraSwitchView = {view};
  frame();
  follower->CameraSwitch();
  // Taken before the frame, because the easing step starts from this rotation; afterwards the
  // starting point would be lost.
  const rw::Quat before = cam_object->transform().rotation();
  frame();
  EXPECT_EQ(position(), view->transform().position());
  // One frame covers the fraction 5 * kFrame_s of the way to the viewpoint's rotation, while the
  // position is not blended and must match exactly.
  const rw::Quat expected = rw::nlerp(before, view->transform().rotation(), 5 * kFrame_s);
  EXPECT_NEAR(rw::angle_between(cam_object->transform().rotation(), expected), 0.0f, 0.01f);
  for (int i = 0; i < 100; ++i) frame();
  EXPECT_NEAR(rw::angle_between(cam_object->transform().rotation(), view->transform().rotation()), 0.0f, 0.05f);
  EXPECT_EQ(cam->field_of_view, 60.0f);

  follower->CameraSwitch();  // back to following
  for (int i = 0; i < 150; ++i) frame();
  EXPECT_NEAR(rw::delta_angle(yaw(), 0), 0.0f, 0.05f);
  // This test leaves the follower's Angle at its default of 20 degrees, so the camera stands
  // cos(20°), about 0.94, of the distance behind a target at the origin.
  EXPECT_NEAR(position().z, -follower->distance * std::cos(20 * rw::kDegToRad), 1e-3f);
}

TEST_F(FollowCamera, AMissingCarTargetOrViewpointWarnsOnceAndNeverCrashes) {
  follower->target.reset();
  follower->Switch = 3;  // past the (empty) viewpoint list
  // Ten frames in each mode would repeat a warning ten times if it were not remembered. The target
  // is gone before the first frame, so no car is found either.
  for (int i = 0; i < 10; ++i) frame();
  follower->Switch = 0;
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(warnings_with("car not set"), 1);
  EXPECT_EQ(warnings_with("viewpoint 3 missing"), 1);
  EXPECT_EQ(warnings_with("target not set"), 1);
}

/// Scene data's object and asset lookups, for reading single fields.
struct NoScene : rw::LoadContext {
  rw::GameObject* object_by_id(const std::string&) override { return nullptr; }
  std::shared_ptr<rw::Material> material(const std::string&) override { return nullptr; }
  std::shared_ptr<rw::AudioClip> clip(const std::string&) override { return nullptr; }
  std::shared_ptr<rw::Sprite> sprite(const std::string&) override { return nullptr; }
};

TEST_F(FollowCamera, SceneDataGivesTheBlockingLayersAsABitMaskOrAsLayerNumbers) {
  // Goes through the registry by the names that scene data uses, so renaming the class or the
  // field there makes this test fail.
  const rw::FieldInfo* field = rw::Registry::global().find("VehicleCamera")->field("lineOfSightMask");
  ASSERT_NE(field, nullptr);
  // Reading a mask needs no lookup, but read() takes a context, so one that finds nothing is
  // enough.
  NoScene ctx;
  rw::Component* target_component = follower;
  // A plain number is the mask itself: 4294967295 is 2^32 - 1, all 32 bits set. An array lists
  // layer numbers instead, each setting its own bit.
  field->read(target_component, nlohmann::json(4294967295u), ctx);
  EXPECT_EQ(follower->lineOfSightMask, 0xFFFFFFFFu);
  field->read(target_component, nlohmann::json::array({0, 8, 31}), ctx);
  EXPECT_EQ(follower->lineOfSightMask, (1u << 0) | (1u << 8) | (1u << 31));
  // -1 is refused although it would convert to the full mask, and 32 is one past the last layer,
  // 31.
  EXPECT_THROW(field->read(target_component, nlohmann::json(-1), ctx), rw::SceneDataError);
  EXPECT_THROW(field->read(target_component, nlohmann::json::array({32}), ctx), rw::SceneDataError);
}

}  // namespace
