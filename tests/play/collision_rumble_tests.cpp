// The gamepad's rumble when the player's vehicle hits something: from a
// speed change on, stronger for harder hits, never while resting, not for
// other bodies, and not at all while the player's vibration setting is off.
#include <gtest/gtest.h>

#include <string>

#include "engine/data_folder.h"
#include "engine/engine.h"
#include "engine/physics/physics.h"
#include "engine/platform/haptics.h"
#include "engine/prefs.h"
#include "play/CollisionRumble.h"
#include "state/GameSettings.h"
#include "support/temp_folder.h"

namespace {

constexpr float kMass_kg = 2000;

// Every test gets a fresh engine, a recorder in the pad's place and one wall across the path.
// Gravity is off, so a body launched by vehicle() keeps its height and meets nothing but the wall.
class CollisionRumbleTest : public ::testing::Test {
 protected:
  // The data folder override is global to the process. It is cleared before being pointed at this
  // test's temporary folder and cleared again in TearDown, so settings saved by one test can't
  // reach another.
  void SetUp() override {
    rw::reset_data_folder_for_tests();
    rw::set_data_folder_override(dir_.path);
    engine_.set_service<rw::Haptics>(&haptics_);
    world_->set_gravity({0, 0, 0});
    // The wall spans x from -30 to 30, wide enough that a vehicle in the lane at x = 10 runs into
    // it as well.
    wall_ = box("Wall", {0, 0, 4}, {60, 4, 1});
  }
  void TearDown() override { rw::reset_data_folder_for_tests(); }

  rw::GameObject* box(const std::string& name, rw::Vec3 at, rw::Vec3 size) {
    rw::GameObject* o = engine_.create_object(name);
    o->transform().set_position(at);
    o->add_component<rw::BoxCollider>()->size = size;
    return o;
  }
  /// A body sliding at `speed` m/s towards the wall 3 m ahead, in its own lane.
  rw::Rigidbody* vehicle(float speed, bool player = true, float lane_x = 0) {
    // The crate has the same size, mass and speed as the player's vehicle and differs only in name
    // and tag, so a missing rumble can only come from whose body it is.
    rw::GameObject* o = box(player ? "Player" : "Crate", {lane_x, 0, 0}, {2, 2, 2});
    if (player) o->set_tag("Player");
    auto* rb = o->add_component<rw::Rigidbody>();
    rb->mass = kMass_kg;
    rb->set_velocity({0, 0, speed});
    return rb;
  }
  // Created on first use, so a test can save settings before the component exists. It sits on an
  // object of its own and so stays when one vehicle is swapped for another.
  CollisionRumble* rumbler() {
    if (!rumble_) rumble_ = engine_.create_object("Settings")->add_component<CollisionRumble>();
    return rumble_;
  }
  void run(int steps) {
    rumbler();
    for (int i = 0; i < steps; ++i) engine_.step(rw::Engine::kFixedStep_s);
  }

  TempFolder dir_;
  rw::Engine engine_;
  // Member initialisers run in declaration order, so engine_ has to stay above this line.
  rw::PhysicsWorld* world_ = rw::install_physics(engine_);
  rw::RecordingHaptics haptics_;
  rw::GameObject* wall_ = nullptr;
  CollisionRumble* rumble_ = nullptr;
};

struct HitCase {
  const char* name;
  float speed_m_s;
  int rumbles;
  float min_strength, max_strength;
};

void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class PlayerHits : public CollisionRumbleTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(PlayerHits, TheVehicleHittingAWallRumblesOnceByHowHardItHit) {
  const HitCase& c = GetParam();
  vehicle(c.speed_m_s);
  run(150);
  // This has to be an ASSERT: the checks below index the first rumble, which must exist.
  ASSERT_EQ(haptics_.rumbles().size(), size_t(c.rumbles));
  if (c.rumbles == 0) return;
  EXPECT_GE(haptics_.rumbles()[0].strength, c.min_strength);
  EXPECT_LE(haptics_.rumbles()[0].strength, c.max_strength);
  EXPECT_FLOAT_EQ(haptics_.rumbles()[0].duration_s, rumbler()->Duration);
}

// The bump has to land on the rising part of the strength curve. The crash has equal bounds, which
// pins it to exactly full strength.
INSTANTIATE_TEST_SUITE_P(Speeds, PlayerHits,
                         ::testing::Values(HitCase{"Nudge", 0.8f, 0, 0, 0}, HitCase{"Bump", 3.0f, 1, 0.3f, 0.75f},
                                           HitCase{"Crash", 12.0f, 1, 1.0f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CollisionRumbleTest, OtherBodiesHittingThingsDoNotRumble) {
  vehicle(12, /*player=*/false);
  run(150);
  EXPECT_TRUE(haptics_.rumbles().empty());
}

TEST_F(CollisionRumbleTest, RestingOnTheGroundNeverRumbles) {
  world_->set_gravity({0, -9.81f, 0});
  // The ground's top is at y = 0 and it ends at z = -10, well away from the wall. The 2 m box
  // starts with its centre at 1.05, so it first drops 5 cm, and that small landing must stay
  // silent too.
  box("Ground", {0, -0.5f, -20}, {20, 1, 20});
  rw::Rigidbody* rb = vehicle(0);
  rb->game_object().transform().set_position({0, 1.05f, -20});
  run(300);
  EXPECT_TRUE(haptics_.rumbles().empty());
}

TEST_F(CollisionRumbleTest, WithVibrationSwitchedOffNothingRumblesAndSwitchedOnAgainItDoes) {
  // Saved before the first run() creates the rumbler, so the component starts with vibration
  // already off.
  GameSettings off;
  off.VibrationOn = false;
  off.Save(rw::preferences(engine_));
  rw::Rigidbody* first = vehicle(12);
  run(150);
  EXPECT_TRUE(haptics_.rumbles().empty());

  GameSettings on;  // the panel saves: the rumble reads the setting again
  on.Save(rw::preferences(engine_));
  first->game_object().set_active(false);  // the next level's vehicle takes over
  vehicle(12, true, 10);
  run(150);
  // The recorder is not emptied in between, so one rumble in total means that the first crash
  // added none.
  EXPECT_EQ(haptics_.rumbles().size(), 1u);
}

TEST_F(CollisionRumbleTest, StrengthRisesFromTheLightestAtTheThresholdToFullAndStays) {
  CollisionRumble* r = rumbler();
  EXPECT_EQ(r->StrengthFor(r->MinSpeedChange - 0.01f), 0);
  EXPECT_FLOAT_EQ(r->StrengthFor(r->MinSpeedChange), 0.3f);
  // Strength climbs in a straight line from 0.3 to 1, so halfway gives 0.3 + 0.5 * 0.7 = 0.65.
  // Just under the threshold it falls straight to 0, as it does for a speed that is not a number.
  EXPECT_FLOAT_EQ(r->StrengthFor((r->MinSpeedChange + r->FullSpeedChange) / 2), 0.65f);
  EXPECT_FLOAT_EQ(r->StrengthFor(r->FullSpeedChange), 1.0f);
  EXPECT_FLOAT_EQ(r->StrengthFor(100), 1.0f);
  EXPECT_EQ(r->StrengthFor(std::nanf("")), 0);
}

// A request clamped down to nothing is still recorded, so the count shows how often rumble() was
// called and not how often the pad would shake.
TEST(RecordingHaptics, KeepsEachRequestClampedAsTheControllerWouldTakeIt) {
  rw::RecordingHaptics h;
  h.rumble(1.5f, 0.2f);
  h.rumble(-1, -3);
  h.rumble(std::nanf(""), 0.1f);
  ASSERT_EQ(h.rumbles().size(), 3u);
  EXPECT_EQ(h.rumbles()[0].strength, 1);
  EXPECT_FLOAT_EQ(h.rumbles()[0].duration_s, 0.2f);
  EXPECT_EQ(h.rumbles()[1].strength, 0);
  EXPECT_EQ(h.rumbles()[1].duration_s, 0);
  EXPECT_EQ(h.rumbles()[2].strength, 0);
}

}  // namespace
