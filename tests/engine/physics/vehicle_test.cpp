// The raycast vehicle: speed range, stopping, stability, floor triggers, the
// speed hook, and step-for-step determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "physics_test_support.h"
#include "engine/physics/steered_wheel.h"

namespace rw {
namespace {

using test::PhysicsFixture;
using test::add_truck;
using test::Recorder;

/// A vehicle as scene data sets one up (hull box on the root, wheels derived
/// from it), with the ranges its handling must fall in.
struct VehicleSetup {
  // Used as the game object's name and as the suffix of the test case, so it has to be unique and
  // made of letters and digits.
  const char* name;
  float mass_kg;
  Vec3 hull_size;
  float top_km_h;
  float engine_m_s2, brake_m_s2, rolling_m_s2;
  // For PickupTruck, 55 km/h is 15.28 m/s, and v² / (2 * 0.9 * 9.81) gives 13.2 m, while 0.6 g
  // gives 19.8 m. A new top speed needs both distances worked out again.
  float brake_min_m, brake_max_m;    // full brake from top speed: the 0.9 g and 0.6 g distances
  float grass_min_g, grass_max_g;    // coasting deceleration on grass
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing parameter
// instead of its raw bytes.
void PrintTo(const VehicleSetup& setup, std::ostream* os) { *os << setup.name; }

constexpr float kG = 9.81f;
// Lateral acceleration of a full-lock turn at top speed: a turn, never a spin or a flip.
constexpr float kMinLateral_g = 0.4f, kMaxLateral_g = 0.8f;
// The game's grass, under the vehicles' wheels off the road.
constexpr float kGrassGrip = 0.6f, kGrassRolling_m_s2 = 1.5f;

// The ranges stay 0 because the tests that drive this truck don't read them. It shares its name
// with a row of kVehicles but has its own numbers, such as 40 km/h against 35, and the trigger
// test compares the name with its log.
const VehicleSetup kFixtureTruck{"Truck1", 8000, {2.5f, 1.5f, 6}, 40, 3, 6.5f, 0.8f, 0, 0, 0, 0};

struct VehicleFixture : PhysicsFixture {
  GameObject* ground = nullptr;
  GameObject* truck = nullptr;
  Rigidbody* rb = nullptr;
  VehicleController* vc = nullptr;

  void SetUp() override {
    // The box is 1 m thick and centred at -0.5, so its top lies at y = 0. It runs from z = -300 to
    // 300, which leaves 550 m ahead of a truck starting at z = -250.
    ground = add_box("Ground", {0, -0.5f, 0}, {600, 1, 600});
    make_truck(kFixtureTruck);
  }

  // Replaces the current vehicle and points truck, rb and vc at the new one, so a pointer saved
  // before the call still refers to the old vehicle. The old one is only deactivated, which clears
  // the start for the next one.
  void make_truck(const VehicleSetup& setup, Vec3 at = {0, 1, -250}) {
    if (truck) truck->set_active(false);
    truck = engine.create_object(setup.name);
    truck->transform().set_position(at);
    rb = truck->add_component<Rigidbody>();
    rb->mass = setup.mass_kg;
    auto* hull = truck->add_component<BoxCollider>();
    hull->size = setup.hull_size;
    // Puts the underside of the hull 0.25 m above the root whatever its height: a 1.5 m hull is
    // centred at 1.0 and reaches down to 0.25.
    hull->center = {0, setup.hull_size.y / 2 + 0.25f, 0};
    vc = truck->add_component<VehicleController>();
    vc->top_speed_km_h = setup.top_km_h;
    vc->engine_accel = setup.engine_m_s2;
    vc->brake_accel = setup.brake_m_s2;
    vc->rolling_resistance = setup.rolling_m_s2;
    run(50);  // settle on the suspension
  }
  // Changes the ground in place, so a vehicle already at speed meets the new surface without being
  // moved or rebuilt.
  void make_ground_grass() {
    auto* box = ground->get_component<BoxCollider>();
    box->surface_grip = kGrassGrip;
    box->surface_rolling_resistance = kGrassRolling_m_s2;
  }
  // The cosine of the tilt from upright: 1 is level, 0 is on its side, negative is upside down. A
  // limit of 0.9 allows about 26 degrees, 0.95 about 18 and 0.98 about 11.
  float up_y() const { return (truck->transform().rotation() * Vec3::up()).y; }
  float planar(Vec3 v) const { return std::hypot(v.x, v.z); }
  // The brake is released here. The input stays set after the steps are done, so a later run()
  // goes on with it.
  void drive(float throttle, float steer, int steps) {
    vc->set_input(throttle, 0, steer);
    run(steps);
  }
  /// Holds the input until the vehicle no longer rolls forwards; metres and seconds taken.
  std::pair<float, float> until_stopped(float throttle, float brake, int max_steps = 3000) {
    Vec3 from = truck->transform().position();
    int steps = 0;
    vc->set_input(throttle, brake, 0);
    // The speed is signed, so the loop also ends once the vehicle starts to back up, which lets a
    // reverse throttle be measured like a brake. Reaching max_steps isn't reported: the caller
    // just gets the distance and time so far. A vehicle already at rest gives zero for both.
    while (vc->forward_speed_km_h() > 0.1f && steps < max_steps) {
      run(1);
      ++steps;
    }
    // The distance is the straight line from start to end, so it equals the path driven only
    // without steering, which is why the input above steers 0.
    return {planar(truck->transform().position() - from), float(steps) * Engine::kFixedStep_s};
  }
};

// The six vehicles of the game, light to heavy.
const VehicleSetup kVehicles[] = {
    {"PickupTruck", 2200, {1.9f, 1.0f, 4.0f}, 55, 3.0f, 6.5f, 1.0f, 13.2f, 19.8f, 0.2f, 0.3f},
    {"Truck2", 5000, {2.0f, 1.2f, 4.6f}, 45, 2.6f, 6.3f, 0.8f, 8.8f, 13.3f, 0.18f, 0.28f},
    {"LampTruck", 6000, {2.1f, 1.3f, 5.0f}, 40, 2.4f, 6.0f, 0.65f, 7.0f, 10.5f, 0.17f, 0.27f},
    {"TankerTruck", 7000, {2.2f, 1.4f, 5.6f}, 40, 2.4f, 6.0f, 0.62f, 7.0f, 10.5f, 0.17f, 0.27f},
    {"Truck1", 8000, {2.4f, 1.4f, 5.0f}, 35, 2.2f, 6.0f, 0.53f, 5.4f, 8.0f, 0.16f, 0.26f},
    {"RoadRoller", 9000, {2.2f, 1.4f, 4.4f}, 25, 2.2f, 5.8f, 0.36f, 2.7f, 4.1f, 0.15f, 0.25f},
};

// Runs each TEST_P once for every row of kVehicles, on the ground that the base fixture lays.
class EachVehicle : public VehicleFixture, public ::testing::WithParamInterface<VehicleSetup> {
 protected:
  void SetUp() override {
    // The base has to come first, since it creates the ground that make_truck settles on. Its own
    // truck is then switched off by the second make_truck.
    VehicleFixture::SetUp();
    make_truck(GetParam());
  }
  // 600 steps are 12 s. At its full engine acceleration the pickup would need about 5 s for its 55
  // km/h, so there is time to spare for the levelling off.
  void reach_top_speed() { drive(1, 0, 600); }
};

TEST_F(VehicleFixture, StandsOnFourWheelsOnFlatGround) {
  EXPECT_EQ(vc->wheel_count(), 4);
  EXPECT_EQ(vc->wheels_in_contact(), 4);
  EXPECT_LT(vc->speed_km_h(), 0.5f);
  EXPECT_GT(up_y(), 0.999f);
  // The underside of the hull is 0.25 m above the root, so a truck lying on its hull would have
  // its root at about -0.25. A root above 0.2 means more than 0.45 m of clearance.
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
  // Compares two readings 5 s apart. For the pickup the drift allowed is 3% of 55, or 1.65 km/h.
  EXPECT_NEAR(vc->speed_km_h(), before, top * 0.03f) << "no longer accelerating";
}

TEST_P(EachVehicle, HardTurnsAtTopSpeedNeverFlipAndReleasingStopsIt) {
  drive(1, 0, 800);
  float min_up = 1;
  int min_contact = 4;
  // Goes from full right straight to full left without a pause, so the load swings from one side
  // to the other while the throttle is held. The minima run on across both turns.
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
  // 30 s is enough for the slowest to coast out: the roller at 25 km/h loses 0.36 m/s each second
  // and needs about 19 s.
  drive(0, 0, 1500);
  EXPECT_LT(vc->speed_km_h(), 0.5f);
}

TEST_P(EachVehicle, FullBrakeFromTopSpeedStopsBetweenPointSixAndPointNineG) {
  reach_top_speed();
  const float v = vc->speed_km_h() / 3.6f;
  auto [dist, time] = until_stopped(0, 1);
  EXPECT_GE(dist, GetParam().brake_min_m);
  EXPECT_LE(dist, GetParam().brake_max_m);
  EXPECT_GT(up_y(), 0.98f) << "stays level enough";
  // until_stopped leaves the brake applied, so these 2 s show whether a held brake keeps the
  // vehicle still.
  run(100);
  EXPECT_LT(vc->speed_km_h(), 0.3f) << "held at rest, not reversing; from " << v << " m/s in " << time << " s";
}

TEST_P(EachVehicle, FullLockAtTopSpeedTurnsWithoutPullingMoreThanPointEightG) {
  reach_top_speed();
  float min_up = 1, peak_g = 0;
  vc->set_input(1, 0, 1);
  for (int i = 0; i < 400; ++i) {
    run(1);
    // In a steady turn the sideways acceleration is yaw rate times speed: 0.6 rad/s at 10 m/s is 6
    // m/s², or about 0.61 g.
    const float lateral_g = std::fabs(rb->angular_velocity().y) * planar(rb->velocity()) / kG;
    if (i >= 50) peak_g = std::max(peak_g, lateral_g);  // once the wheels have turned
    min_up = std::min(min_up, up_y());
  }
  EXPECT_LE(peak_g, kMaxLateral_g);
  EXPECT_GE(peak_g, kMinLateral_g) << "still a real turn";
  EXPECT_GT(vc->speed_km_h(), GetParam().top_km_h * 0.75f) << "no spin-out scrubbing the speed away";
  EXPECT_GT(min_up, 0.95f);
}

TEST_P(EachVehicle, OnGrassItSlowsFasterAndTopsOutLowerThanOnTheRoad) {
  reach_top_speed();
  const float road_top = vc->speed_km_h();
  make_ground_grass();
  // Full throttle for another 12 s lets the speed fall to what the engine can hold on grass, and
  // the coasting below starts from there.
  drive(1, 0, 600);
  const float grass_top = vc->speed_km_h();
  EXPECT_LT(grass_top, road_top * 0.92f);
  EXPECT_GT(grass_top, road_top * 0.6f) << "still drivable";
  auto [dist, time] = until_stopped(0, 0);
  const float v = grass_top / 3.6f;
  // The mean deceleration follows from v² = 2ad: 10 m/s lost over 20 m is 2.5 m/s², or about 0.25
  // g.
  const float decel_g = v * v / (2 * dist) / kG;
  EXPECT_GE(decel_g, GetParam().grass_min_g);
  EXPECT_LE(decel_g, GetParam().grass_max_g);
  EXPECT_GT(decel_g, 1.5f * GetParam().rolling_m_s2 / kG) << "well above coasting on the road; " << time << " s";
}

TEST_F(VehicleFixture, AHeavierVehicleTakesLongerToCoastToAStopFromItsTopSpeed) {
  float last_s = 0;
  const char* last_name = "";
  // Relies on kVehicles being sorted from light to heavy. Top speed over rolling resistance gives
  // about 15.3, 15.6, 17.1, 17.9, 18.3 and 19.3 s, so the first two lie close together and a small
  // change to either row can swap them.
  for (const VehicleSetup& setup : kVehicles) {
    make_truck(setup);
    drive(1, 0, 600);
    const float coast_s = until_stopped(0, 0).second;
    EXPECT_GT(coast_s, last_s) << setup.name << " stops sooner than the lighter " << last_name;
    EXPECT_LT(coast_s, 30.0f) << setup.name << " does come to rest";
    last_s = coast_s;
    last_name = setup.name;
  }
}

// The generator turns each row's name into the case's suffix, which GoogleTest requires to be
// unique.
INSTANTIATE_TEST_SUITE_P(Vehicles, EachVehicle, ::testing::ValuesIn(kVehicles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VehicleFixture, ReleasingTheThrottleCoastsToAStopOnFlatGround) {
  drive(1, 0, 800);
  ASSERT_GT(vc->speed_km_h(), 30.0f);
  const float v = vc->speed_km_h() / 3.6f;
  auto [dist, time] = until_stopped(0, 0);
  // At 40 km/h, 11.1 m/s over 0.8 m/s² is about 13.9 s and 77 m. The 2.5 s of slack covers a start
  // a little below top speed and the end of the roll.
  EXPECT_NEAR(time, v / vc->rolling_resistance, 2.5f) << "slowed by the rolling resistance alone";
  EXPECT_GT(dist, 50.0f) << "a long roll, not a brake";
  Vec3 stopped = truck->transform().position();
  drive(0, 0, 200);
  EXPECT_LT(distance(truck->transform().position(), stopped), 0.05f) << "stays stopped";
}

TEST_F(VehicleFixture, TheBrakeWinsOverAHeldThrottle) {
  vc->set_input(1, 0, 0);
  // Stops at the first step that reaches 20 km/h. The cap of 500 steps keeps a truck that can't
  // get there from looping for ever, and the assertion below then reports it.
  for (int i = 0; i < 500 && vc->speed_km_h() < 20; ++i) run(1);
  ASSERT_GE(vc->speed_km_h(), 20.0f);
  vc->set_input(1, 1, 0);
  run(150);
  EXPECT_LT(vc->speed_km_h(), 0.3f) << "stopped within 3 s and held";
  vc->set_input(1, 0, 0);
  run(50);
  EXPECT_GT(vc->speed_km_h(), 3.0f) << "letting the brake go drives on";
}

TEST_F(VehicleFixture, TheOtherDirectionsKeyAtSpeedBrakesAsHardAsTheBrakeBeforeItReverses) {
  drive(1, 0, 800);
  const float reverse_key_m = until_stopped(-1, 0).first;
  // A fresh truck from the same start and the same 800 steps give both runs the same speed to
  // brake from, so the distances can be compared directly.
  make_truck(kFixtureTruck);
  drive(1, 0, 800);
  const float brake_m = until_stopped(0, 1).first;
  EXPECT_NEAR(reverse_key_m, brake_m, 0.1f * brake_m);
}

TEST_F(VehicleFixture, ReverseThrottleBrakesThenBacksUpSlowly) {
  drive(1, 0, 500);
  // Read while the truck still rolls forwards. It has to make up its braking distance as well
  // before it gets behind this point.
  float z = truck->transform().position().z;
  drive(-1, 0, 1000);
  EXPECT_LT(truck->transform().position().z, z) << "backed past the point where it stopped";
  EXPECT_LT(vc->forward_speed_km_h(), -5.0f);
  EXPECT_GE(vc->forward_speed_km_h(), -vc->reverse_speed_km_h * 1.02f);
}

TEST_F(VehicleFixture, SteeringRightTurnsTowardsPlusXAndLeftTowardsMinusX) {
  // The sine of the heading away from +z: 0.2 is about 11.5 degrees. The turns are kept short
  // because the sign would change past 180 degrees.
  auto heading_x = [&] { return (truck->transform().rotation() * Vec3::forward()).x; };
  drive(1, 0, 300);
  EXPECT_NEAR(heading_x(), 0, 0.01f) << "straight without steering";
  drive(1, 1, 40);
  EXPECT_GT(heading_x(), 0.2f);
  // Twice as many steps as the right turn, since the first part only brings the truck back to
  // straight.
  drive(1, -1, 80);
  EXPECT_LT(heading_x(), -0.2f);
}

TEST_F(VehicleFixture, SteeredWheelVisualsPointIntoTheTurnAndBackStraight) {
  // The wheel sits two levels below the truck, so its controller has to be found further up than
  // its direct parent.
  GameObject* body = engine.create_object("Body", truck);
  GameObject* wheel = engine.create_object("WheelFL", body);
  auto* steered = wheel->add_component<SteeredWheel>();
  GameObject* loose = engine.create_object("Loose");
  loose->add_component<SteeredWheel>();
  loose->transform().set_local_rotation(Quat::euler(0, 10, 0));
  EXPECT_EQ(steered->controller(), vc);
  auto wheel_x = [&] { return (wheel->transform().local_rotation() * Vec3::forward()).x; };
  auto heading_x = [&] { return (truck->transform().rotation() * Vec3::forward()).x; };
  for (float steer : {1.0f, -1.0f}) {
    drive(1, steer, 60);
    // Multiplying by steer folds both directions into one check: a left turn has a negative x and
    // a steer of -1.
    EXPECT_GT(wheel_x() * steer, 0.2f) << steer;
    EXPECT_GT(heading_x() * steer, 0.0f) << "the truck turns the way its wheels point";
    EXPECT_NEAR(std::asin(wheel_x()) * kRadToDeg, vc->steer_angle_deg(), 0.5f);
  }
  drive(0, 0, 60);
  EXPECT_NEAR(wheel_x(), 0.0f, 1e-4f);
  // With no vehicle above it, a wheel keeps the turn it was given.
  EXPECT_NEAR((loose->transform().local_rotation() * Vec3::forward()).x, std::sin(10 * kDegToRad), 1e-4f);
}

// A fifth of a second is 10 steps of 0.02 s, so an even turn adds a tenth of the lock per step:
// 0.1 after one step, 0.5 after five. The eleventh is one to spare, and by then the angle must
// have landed exactly on the end value.
TEST_F(VehicleFixture, AKeyPressEasesTheWheelsToFullLockOverAFifthOfASecondAndBack) {
  vc->set_input(0, 0, 1);
  run(1);
  EXPECT_GT(vc->steer_angle_deg(), 0.0f);
  EXPECT_LT(vc->steer_angle_deg(), 0.25f * vc->max_steer_angle) << "not all at once";
  run(4);
  EXPECT_GT(vc->steer_angle_deg(), 0.3f * vc->max_steer_angle);
  EXPECT_LT(vc->steer_angle_deg(), 0.7f * vc->max_steer_angle);
  run(6);
  EXPECT_FLOAT_EQ(vc->steer_angle_deg(), vc->max_steer_angle) << "full lock standing still";
  vc->set_input(0, 0, 0);
  run(11);
  EXPECT_FLOAT_EQ(vc->steer_angle_deg(), 0.0f) << "back to straight ahead";
}

TEST_F(VehicleFixture, AHalfStickTurnsTheWheelsHalfWay) {
  vc->set_input(0, 0, -0.5f);
  run(20);
  EXPECT_NEAR(vc->steer_angle_deg(), -0.5f * vc->max_steer_angle, 0.01f);
}

TEST_F(VehicleFixture, TheLockFallsWithSpeedSoTheTurningCircleWidens) {
  // Turning circle at full lock, measured from the yaw rate after the wheels have turned.
  auto circle_m = [&](float throttle_steps) {
    make_truck(kFixtureTruck);
    drive(1, 0, int(throttle_steps));
    // A truck below 10 km/h gets only part throttle, so that it stays slow while its wheels turn
    // and the circle settles.
    drive(vc->speed_km_h() < 10 ? 0.3f : 1.0f, 1, 50);
    // Speed over yaw rate is the radius of the path: 5 m/s at 0.5 rad/s is 10 m.
    return planar(rb->velocity()) / std::fabs(rb->angular_velocity().y);
  };
  const float slow = circle_m(60), fast = circle_m(600);
  EXPECT_LT(slow, 15.0f) << "tight at walking pace";
  EXPECT_GT(fast, 2.0f * slow) << "much wider at top speed";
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
  // The patch ends at z = -195 and the 6 m hull trails 3 m behind the root, so from -180 on the
  // exit must have happened too.
  ASSERT_GT(truck->transform().position().z, -180.0f) << "drove past both";
  EXPECT_EQ(min_contact, 4) << "wheel rays pass through triggers";
  EXPECT_LT(max_rise, 0.03f) << "the wheels stay on the ground under the triggers";
  EXPECT_EQ(patch_log->events, (std::vector<std::string>{"enter Truck1", "exit Truck1"}));
  // The puddle is missing from this list on purpose: wheel rays crossing a trigger raise no
  // events, only the hull does.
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
    // z = -210 lies midway between the blocks at -230 and -190, so each lean is credited to the
    // block being crossed.
    float& lean = truck->transform().position().z < -210 ? lean_at_loose : lean_at_kerb;
    lean = std::max(lean, 1 - up_y());
  }
  ASSERT_GT(truck->transform().position().z, -170.0f) << "drove past both";
  EXPECT_LT(lean_at_loose, 1e-4f);
  // 1 - cos of the lean: 2e-4 is about 1.15 degrees, and the 1e-4 allowed over the loose block
  // about 0.8.
  EXPECT_GT(lean_at_kerb, 2e-4f);  // about a degree
}

TEST_F(VehicleFixture, TheSpeedHookHearsEveryStepTheBodySpeedInKmH) {
  std::vector<float> heard;
  std::vector<float> expected;
  world->set_vehicle_speed_hook([&](float km_h) { heard.push_back(km_h); });
  vc->set_input(1, 0, 0.3f);
  for (int i = 0; i < 120; ++i) {
    run(1);
    // Read after the step and from the whole velocity, vertical part included, so the hook has to
    // report the speed the step ended with.
    expected.push_back(length(rb->velocity()) * 3.6f);
  }
  // Has to be an assertion, because the loop below indexes both lists by the size of the first.
  ASSERT_EQ(heard.size(), 120u) << "one call per physics step";
  for (size_t i = 0; i < heard.size(); ++i) ASSERT_FLOAT_EQ(heard[i], expected[i]) << "step " << i;
  EXPECT_FLOAT_EQ(vc->speed_km_h(), heard.back());
  EXPECT_GT(heard.back(), 10.0f);
  vc->set_input(0, 0, 0);
  // A time scale of 0 lets the engine's frames go on while no physics step is due.
  engine.set_time_scale(0);
  run(5);
  EXPECT_EQ(heard.size(), 120u) << "no physics steps, no calls";
}

TEST_F(VehicleFixture, AParkedKinematicVehicleStaysPutAndReportsZeroSpeed) {
  drive(1, 0, 300);
  // Frozen while moving, and the throttle is held afterwards, so both the old speed and new input
  // must have no effect. The position is compared exactly, without a tolerance.
  rb->set_kinematic(true);
  Vec3 parked = truck->transform().position();
  drive(1, 0, 100);
  EXPECT_EQ(truck->transform().position(), parked);
  EXPECT_EQ(vc->speed_km_h(), 0.0f);
}

// A run with a vehicle steering through triggers, on and off a road, and a crate
// falling beside it.
std::vector<uint64_t> scripted_run() {
  // Each call builds its own engine and world, so two runs share nothing, and the input depends on
  // the step number alone.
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
  GameObject* ground = box("Ground", {0, -0.5f, 0}, {400, 1, 400}, false);
  ground->get_component<BoxCollider>()->surface_grip = 0.6f;  // grass beside a road it weaves on and off
  ground->get_component<BoxCollider>()->surface_rolling_resistance = 1.5f;
  // The road's top is 1 cm above the grass and spans x = -0.5 to 3.5, so a truck starting at x = 0
  // has its left wheels on grass and its right ones on the road.
  box("Road", {1.5f, 0, 40}, {4, 0.02f, 80}, false);
  // The gates alternate between x = 0 and 3, at z = 10, 22, 34 and so on up to 70.
  for (int i = 0; i < 6; ++i) box("Gate", {float(i % 2) * 3, 1, 10.0f + 12 * i}, {6, 3, 1}, true);
  VehicleController* vc = add_truck(engine, "Truck1", {0, 1, 0}, 6000, {2.5f, 1.5f, 6}, {0, 1, 0});
  GameObject* crate = box("Crate", {6, 8, 20}, {1, 1, 1}, false);
  crate->add_component<Rigidbody>()->set_angular_velocity({1, 2, 0});
  std::vector<uint64_t> hashes;
  for (int i = 0; i < 600; ++i) {
    vc->set_input(i < 400 ? 1.0f : 0.0f, 0, std::sin(float(i) * 0.02f));
    engine.step(Engine::kFixedStep_s);
    // A hash for every step, not just the last, lets the test name the step where two runs part.
    hashes.push_back(world->state_hash());
  }
  return hashes;
}

TEST(PhysicsDeterminism, TwoIdenticalRunsMatchStepForStep) {
  std::vector<uint64_t> a = scripted_run();
  std::vector<uint64_t> b = scripted_run();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "diverged at step " << i;
  // Guards against a hash that never changes, which would make the comparison above pass for
  // nothing.
  EXPECT_NE(a[100], a[200]) << "the run moves";
}

}  // namespace
}  // namespace rw
