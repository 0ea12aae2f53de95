// The speed hook, VehicleChainRotation and MoveTextureUV: track textures
// scroll only above 1 km/h in the direction chosen last.
#include <gtest/gtest.h>

#include <memory>

#include "task_fixture.h"
#include "tasks/MoveTextureUV.h"
#include "tasks/VehicleChainRotation.h"

namespace {

// Runs real frames and checks how speed and button presses in the game manager turn into scrolling
// track textures. The first test gives a physics body a velocity and reads the published speed;
// the Tracks tests have no vehicle and write gm().vehicleSpeed themselves. VehicleChainRotation's
// handlers set the direction flags there, and MoveTextureUV reads them with the speed to move its
// material's offset. A frame has to run before a press that should last, because the first frame
// clears both direction flags.
TEST_F(TaskTest, EveryPhysicsStepPublishesTheVehiclesSpeedIntoGameManager) {
  rw::GameObject* truck = vehicle("Truck1", {0, 0, 0});
  auto* controller = truck->add_component<rw::VehicleController>();
  drive(truck, {0, 0, 10});
  frame();
  // The body moves at 10 m/s, and 10 * 3.6 = 36 km/h.
  EXPECT_NEAR(controller->speed_km_h(), 36.0f, 0.1f);
  EXPECT_EQ(gm().vehicleSpeed, controller->speed_km_h());
  drive(truck, {0, 0, 0});
  frame();
  EXPECT_NEAR(gm().vehicleSpeed, 0.0f, 0.1f);
}

class Tracks : public TaskTest {
 protected:
  // No frame runs here, so a test can still change fields such as scroll->y before the components
  // start.
  Tracks() {
    shared->id = "tracks";
    track = object("TrackLeft");
    renderer = track->add_component<rw::MeshRenderer>();
    renderer->set_material(shared);
    scroll = track->add_component<MoveTextureUV>();
    chain = object("DriveButtons")->add_component<VehicleChainRotation>();
  }
  // Asks has_own_material first, so the offset can be read both before and after the track gets
  // its own copy.
  rw::Vec2 offset() { return renderer->has_own_material() ? renderer->own_material().offset : shared->offset; }

  std::shared_ptr<rw::Material> shared = std::make_shared<rw::Material>();
  rw::GameObject* track = nullptr;
  rw::MeshRenderer* renderer = nullptr;
  MoveTextureUV* scroll = nullptr;
  VehicleChainRotation* chain = nullptr;
};

TEST_F(Tracks, StartFindsTheRendererAndClearsTheDirection) {
  gm().textureMoveForward = true;
  gm().textureMoveBackWord = true;
  frame();
  EXPECT_EQ(scroll->rend.get(), renderer);
  EXPECT_FALSE(gm().textureMoveForward);
  EXPECT_FALSE(gm().textureMoveBackWord);
}

struct SpeedCase {
  float km_h;
  bool scrolls;
};

class TrackSpeeds : public Tracks, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(TrackSpeeds, TheTrackScrollsOnlyAboveOneKilometrePerHour) {
  frame();
  // Press and release leave the forward direction set with no button held, the state in which a
  // slow vehicle loses it.
  chain->ForwardDown();
  chain->ForwardUp();
  gm().vehicleSpeed = GetParam().km_h;
  frame();
  const rw::Vec2 first = offset();
  frame();
  if (GetParam().scrolls) {
    // The offset is the rate times total game time, not a sum of steps: after three frames of 0.02
    // s it is 0.5 * 0.06 = 0.03. The 0.5 is the default x, as the fixture sets none.
    EXPECT_FLOAT_EQ(offset().x, 0.5f * float(engine().time_s()));
    EXPECT_EQ(offset().y, 0.0f);
    EXPECT_GT(offset().x, first.x) << "changes every frame";
    EXPECT_TRUE(gm().textureMoveForward);
  } else {
    EXPECT_EQ(offset(), rw::Vec2{});
    EXPECT_FALSE(gm().textureMoveForward) << "slow with no button held forgets the direction";
  }
}

// The limit is strict: exactly 1 km/h does not scroll, 1.05 does.
INSTANTIATE_TEST_SUITE_P(Speeds, TrackSpeeds,
                         ::testing::Values(SpeedCase{0, false}, SpeedCase{1, false}, SpeedCase{1.05f, true},
                                           SpeedCase{5, true}));

TEST_F(Tracks, AHeldButtonKeepsTheDirectionWhileTheVehicleStandsStill) {
  frame();
  chain->ForwardDown();
  gm().vehicleSpeed = 0;
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_TRUE(gm().textureMoveForward);
  EXPECT_EQ(offset(), rw::Vec2{});
}

TEST_F(Tracks, AfterReleaseScrollingGoesOnUntilTheVehicleSlowsDown) {
  frame();
  chain->ForwardDown();
  chain->ForwardUp();
  gm().vehicleSpeed = 10;
  for (int i = 0; i < 5; ++i) frame();
  const float rolling = offset().x;
  EXPECT_GT(rolling, 0.0f);
  // One frame below 1 km/h is enough to drop the direction, so the higher speed set afterwards has
  // nothing to follow.
  gm().vehicleSpeed = 0.8f;
  frame();
  EXPECT_FALSE(gm().textureMoveForward);
  gm().vehicleSpeed = 10;
  frame();
  EXPECT_EQ(offset().x, rolling) << "no direction left: the track stands";
}

TEST_F(Tracks, BackwardFlipsTheVerticalOffsetAndWinsWhenBothFlagsAreSet) {
  scroll->y = 0.2f;
  frame();
  gm().vehicleSpeed = 5;
  chain->ForwardDown();
  frame();
  const float t1 = float(engine().time_s());
  EXPECT_FLOAT_EQ(offset().x, 0.5f * t1);
  // Forward gives a negative y offset: at t1 = 0.04 s it is -0.2 * 0.04 = -0.008.
  EXPECT_FLOAT_EQ(offset().y, -0.2f * t1);
  chain->BackWardDown();
  // The press itself clears the opposite flag, with no frame in between.
  EXPECT_FALSE(gm().textureMoveForward);
  frame();
  const float t2 = float(engine().time_s());
  EXPECT_FLOAT_EQ(offset().y, 0.2f * t2);
  gm().textureMoveForward = true;  // both set, only possible from elsewhere
  frame();
  EXPECT_FLOAT_EQ(offset().y, 0.2f * float(engine().time_s()));
}

TEST_F(Tracks, EachTrackScrollsItsOwnMaterialCopyAndStandsStillAtTimeScaleZero) {
  rw::GameObject* right = object("TrackRight");
  auto* right_renderer = right->add_component<rw::MeshRenderer>();
  right_renderer->set_material(shared);
  right->add_component<MoveTextureUV>()->x = 1.0f;
  frame();
  chain->ForwardDown();
  gm().vehicleSpeed = 5;
  frame();
  EXPECT_FLOAT_EQ(renderer->own_material().offset.x, 0.5f * float(engine().time_s()));
  EXPECT_FLOAT_EQ(right_renderer->own_material().offset.x, 1.0f * float(engine().time_s()));
  EXPECT_EQ(shared->offset, rw::Vec2{}) << "the shared material is untouched";

  // Speed and direction stay set here, so it is the stopped game time alone that holds the offset.
  engine().set_time_scale(0);
  const rw::Vec2 held = offset();
  frame();
  frame();
  EXPECT_EQ(offset(), held);
}

TEST_F(Tracks, ReleaseHandlersKeepTheDirectionFlags) {
  chain->BackWardDown();
  EXPECT_TRUE(gm().buttonPressedStatus);
  chain->BackWardUp();
  EXPECT_FALSE(gm().buttonPressedStatus);
  EXPECT_TRUE(gm().textureMoveBackWord);
  EXPECT_FALSE(gm().textureMoveForward);
}

}  // namespace
