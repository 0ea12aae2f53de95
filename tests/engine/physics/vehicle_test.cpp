// The raycast vehicle: speed range, stopping, stability, floor triggers, the
// speed hook, and step-for-step determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "physics_test_support.h"

namespace rw {
namespace {

using test::PhysicsFixture;
using test::Recorder;

/// A vehicle as scene data sets one up: hull box on the root, wheels derived from it.
struct VehicleSetup {
  const char* name;
  float mass_kg;
  Vec3 hull_size;
  float engine_force_n;
  float top_km_h;
};

void PrintTo(const VehicleSetup& setup, std::ostream* os) { *os << setup.name; }

struct VehicleFixture : PhysicsFixture {
  GameObject* truck = nullptr;
  Rigidbody* rb = nullptr;
  VehicleController* vc = nullptr;

  void SetUp() override {
    add_box("Ground", {0, -0.5f, 0}, {600, 1, 600});
    make_truck({"Truck1", 8000, {2.5f, 1.5f, 6}, 16000, 40});
  }
  void TearDown() override { VehicleController::set_speed_hook(nullptr); }

  void make_truck(const VehicleSetup& setup, Vec3 at = {0, 1, -250}) {
    if (truck) truck->set_active(false);
    truck = engine.create_object(setup.name);
    truck->transform().set_position(at);
    rb = truck->add_component<Rigidbody>();
    rb->mass = setup.mass_kg;
    auto* hull = truck->add_component<BoxCollider>();
    hull->size = setup.hull_size;
    hull->center = {0, setup.hull_size.y / 2 + 0.25f, 0};
    vc = truck->add_component<VehicleController>();
    vc->engine_force = setup.engine_force_n;
    vc->top_speed_km_h = setup.top_km_h;
    run(50);  // settle on the suspension
  }
  float up_y() const { return (truck->transform().rotation() * Vec3::up()).y; }
  void drive(float throttle, float steer, int steps) {
    vc->set_input(throttle, 0, steer);
    run(steps);
  }
};

// From a light pickup to a heavy roller.
const VehicleSetup kVehicles[] = {
    {"PickupTruck", 2200, {1.9f, 1.0f, 4.0f}, 7700, 55},
    {"TankerTruck", 7000, {2.2f, 1.4f, 5.6f}, 24500, 40},
    {"RoadRoller", 9000, {2.2f, 1.4f, 4.4f}, 31500, 25},
    {"Truck2", 5000, {2.0f, 1.2f, 4.6f}, 17500, 60},
};

class EachVehicle : public VehicleFixture, public ::testing::WithParamInterface<VehicleSetup> {
 protected:
  void SetUp() override {
    VehicleFixture::SetUp();
    make_truck(GetParam());
  }
};

TEST_F(VehicleFixture, StandsOnFourWheelsOnFlatGround) {
  EXPECT_EQ(vc->wheel_count(), 4);
  EXPECT_EQ(vc->wheels_in_contact(), 4);
  EXPECT_LT(vc->speed_km_h(), 0.5f);
  EXPECT_GT(up_y(), 0.999f);
  EXPECT_GT(truck->transform().position().y, 0.2f) << "held up by the suspension, not the hull";
}

TEST_P(EachVehicle, FullThrottleDrivesForwardAndLevelsOffJustBelowTheTopSpeed) {
  const float top = GetParam().top_km_h;
  float z0 = truck->transform().position().z;
  drive(1, 0, 100);
  EXPECT_GT(vc->speed_km_h(), 5.0f) << "accelerates";
  drive(1, 0, 1400);
  EXPECT_GT(truck->transform().position().z, z0 + 50) << "forward is +z";
  EXPECT_GE(vc->speed_km_h(), top * 0.85f);
  EXPECT_LE(vc->speed_km_h(), top * 1.02f);
  float before = vc->speed_km_h();
  drive(1, 0, 250);
  EXPECT_NEAR(vc->speed_km_h(), before, top * 0.03f) << "no longer accelerating";
}

TEST_P(EachVehicle, HardTurnsAtTopSpeedNeverFlipAndReleasingStopsIt) {
  drive(1, 0, 800);
  float min_up = 1;
  int min_contact = 4;
  for (float steer : {1.0f, -1.0f}) {
    vc->set_input(1, 0, steer);
    for (int i = 0; i < 600; ++i) {
      run(1);
      min_up = std::min(min_up, up_y());
      min_contact = std::min(min_contact, vc->wheels_in_contact());
    }
  }
  EXPECT_GT(min_up, 0.9f);
  EXPECT_GE(min_contact, 3) << "no wheel lifts for long enough to tip";
  drive(0, 0, 500);
  EXPECT_LT(vc->speed_km_h(), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Vehicles, EachVehicle, ::testing::ValuesIn(kVehicles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VehicleFixture, ReleasingTheThrottleStopsTheVehicleOnFlatGround) {
  drive(1, 0, 800);
  ASSERT_GT(vc->speed_km_h(), 30.0f);
  drive(0, 0, 400);
  EXPECT_LT(vc->speed_km_h(), 0.5f);
  Vec3 stopped = truck->transform().position();
  drive(0, 0, 200);
  EXPECT_LT(distance(truck->transform().position(), stopped), 0.05f) << "stays stopped";
}

TEST_F(VehicleFixture, ReverseThrottleBrakesThenBacksUpSlowly) {
  drive(1, 0, 500);
  float z = truck->transform().position().z;
  drive(-1, 0, 1000);
  EXPECT_LT(truck->transform().position().z, z) << "backed past the point where it stopped";
  EXPECT_LT(vc->forward_speed_km_h(), -5.0f);
  EXPECT_GE(vc->forward_speed_km_h(), -vc->reverse_speed_km_h * 1.02f);
}

TEST_F(VehicleFixture, SteeringRightTurnsTowardsPlusXAndLeftTowardsMinusX) {
  auto heading_x = [&] { return (truck->transform().rotation() * Vec3::forward()).x; };
  drive(1, 0, 300);
  EXPECT_NEAR(heading_x(), 0, 0.01f) << "straight without steering";
  drive(1, 1, 40);
  EXPECT_GT(heading_x(), 0.2f);
  drive(1, -1, 80);
  EXPECT_LT(heading_x(), -0.2f);
}

TEST_F(VehicleFixture, DrivesOverFloorTriggersOnAllWheelsWithOneEnterAndOneExit) {
  add_box("Puddle", {0, 0.15f, -230}, {8, 0.3f, 10}, true);  // under the hull: only the wheel rays meet it
  GameObject* patch = add_box("Patch", {0, 0.6f, -200}, {8, 1.2f, 10}, true);  // reaches up to the hull
  auto* patch_log = patch->add_component<Recorder>();
  auto* truck_log = truck->add_component<Recorder>();
  const float ride_y = truck->transform().position().y;
  vc->set_input(1, 0, 0);
  int min_contact = 4;
  float max_rise = 0;
  for (int i = 0; i < 800; ++i) {
    run(1);
    min_contact = std::min(min_contact, vc->wheels_in_contact());
    max_rise = std::max(max_rise, std::fabs(truck->transform().position().y - ride_y));
  }
  ASSERT_GT(truck->transform().position().z, -180.0f) << "drove past both";
  EXPECT_EQ(min_contact, 4) << "wheel rays pass through triggers";
  EXPECT_LT(max_rise, 0.03f) << "the wheels stay on the ground under the triggers";
  EXPECT_EQ(patch_log->events, (std::vector<std::string>{"enter Truck1", "exit Truck1"}));
  EXPECT_EQ(truck_log->events, (std::vector<std::string>{"enter Patch", "exit Patch"}));
}

TEST_F(VehicleFixture, WheelsRollOverALightLooseBodyButClimbAFixedOne) {
  // Two low blocks in the path of the left wheels, under the hull: one loose
  // and light (a fallen cone), one fixed (a kerb).
  GameObject* loose = add_box("Loose", {-1.1f, 0.2f, -230}, {0.6f, 0.4f, 0.6f});
  auto* body = loose->add_component<Rigidbody>();
  body->mass = 3;
  add_box("Kerb", {-1.1f, 0.2f, -190}, {0.6f, 0.4f, 0.6f});
  vc->set_input(1, 0, 0);
  // The most the hull leans over each block, as 1 - the up axis' height.
  float lean_at_loose = 0, lean_at_kerb = 0;
  for (int i = 0; i < 900 && truck->transform().position().z < -170; ++i) {
    run(1);
    float& lean = truck->transform().position().z < -210 ? lean_at_loose : lean_at_kerb;
    lean = std::max(lean, 1 - up_y());
  }
  ASSERT_GT(truck->transform().position().z, -170.0f) << "drove past both";
  EXPECT_LT(lean_at_loose, 1e-4f);
  EXPECT_GT(lean_at_kerb, 2e-4f);  // about a degree
}

TEST_F(VehicleFixture, TheSpeedHookHearsEveryStepTheBodySpeedInKmH) {
  std::vector<float> heard;
  std::vector<float> expected;
  VehicleController::set_speed_hook([&](float km_h) { heard.push_back(km_h); });
  vc->set_input(1, 0, 0.3f);
  for (int i = 0; i < 120; ++i) {
    run(1);
    expected.push_back(length(rb->velocity()) * 3.6f);
  }
  ASSERT_EQ(heard.size(), 120u) << "one call per physics step";
  for (size_t i = 0; i < heard.size(); ++i) ASSERT_FLOAT_EQ(heard[i], expected[i]) << "step " << i;
  EXPECT_FLOAT_EQ(vc->speed_km_h(), heard.back());
  EXPECT_GT(heard.back(), 10.0f);
  vc->set_input(0, 0, 0);
  engine.set_time_scale(0);
  run(5);
  EXPECT_EQ(heard.size(), 120u) << "no physics steps, no calls";
}

TEST_F(VehicleFixture, AParkedKinematicVehicleStaysPutAndReportsZeroSpeed) {
  drive(1, 0, 300);
  rb->set_kinematic(true);
  Vec3 parked = truck->transform().position();
  drive(1, 0, 100);
  EXPECT_EQ(truck->transform().position(), parked);
  EXPECT_EQ(vc->speed_km_h(), 0.0f);
}

// A run with a vehicle steering through triggers and a crate falling beside it.
std::vector<uint64_t> scripted_run() {
  Engine engine;
  PhysicsWorld* world = install_physics(engine);
  auto box = [&](const char* name, Vec3 at, Vec3 size, bool trigger) {
    GameObject* o = engine.create_object(name);
    o->transform().set_position(at);
    auto* b = o->add_component<BoxCollider>();
    b->size = size;
    b->is_trigger = trigger;
    return o;
  };
  box("Ground", {0, -0.5f, 0}, {400, 1, 400}, false);
  for (int i = 0; i < 6; ++i) box("Gate", {float(i % 2) * 3, 1, 10.0f + 12 * i}, {6, 3, 1}, true);
  GameObject* truck = engine.create_object("Truck1");
  truck->transform().set_position({0, 1, 0});
  truck->add_component<Rigidbody>()->mass = 6000;
  auto* hull = truck->add_component<BoxCollider>();
  hull->size = {2.5f, 1.5f, 6};
  hull->center = {0, 1, 0};
  auto* vc = truck->add_component<VehicleController>();
  GameObject* crate = box("Crate", {6, 8, 20}, {1, 1, 1}, false);
  crate->add_component<Rigidbody>()->set_angular_velocity({1, 2, 0});
  std::vector<uint64_t> hashes;
  for (int i = 0; i < 600; ++i) {
    vc->set_input(i < 400 ? 1.0f : 0.0f, 0, std::sin(float(i) * 0.02f));
    engine.step(Engine::kFixedStep_s);
    hashes.push_back(world->state_hash());
  }
  return hashes;
}

TEST(PhysicsDeterminism, TwoIdenticalRunsMatchStepForStep) {
  std::vector<uint64_t> a = scripted_run();
  std::vector<uint64_t> b = scripted_run();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "diverged at step " << i;
  EXPECT_NE(a[100], a[200]) << "the run moves";
}

}  // namespace
}  // namespace rw
