// What a vehicle's wheels stand on: the dust of the colliders under its rear
// wheels, read from the same rays that carry it (and change nothing of them).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "engine/scene_data.h"
#include "physics_test_support.h"

namespace rw {
namespace {

using test::PhysicsFixture;
using test::add_truck;

// One case of the straddling test: the two grounds and the reading they should give.
struct Straddle {
  const char* name;
  float behind_dust, ahead_dust;  // the ground under the rear wheels and under the front ones
  float read;                     // ground_dust()
};

void PrintTo(const Straddle& c, std::ostream* os) { *os << c.name; }

class WheelDust : public PhysicsFixture, public ::testing::WithParamInterface<Straddle> {
 protected:
  /// A truck across the line z = 0 between two ground boxes, front wheels on the far one.
  VehicleController* straddling(float behind_dust, float ahead_dust) {
    // This box ends at z = 0 where the other begins, and both tops lie at y = 0, so the truck
    // stands level across the seam.
    add_box("Behind", {0, -0.5f, -50}, {100, 1, 100})->get_component<BoxCollider>()->surface_dust = behind_dust;
    add_box("Ahead", {0, -0.5f, 50}, {100, 1, 100})->get_component<BoxCollider>()->surface_dust = ahead_dust;
    // Centred on the seam, the 5 m hull reaches 2.5 m to each side, which puts the rear wheels at
    // negative z and the front ones at positive z.
    VehicleController* vc = add_truck(engine, "Truck", {0, 1, 0}, 6000, {2.2f, 1.4f, 5.0f}, {0, 0.95f, 0});
    run(60);
    return vc;
  }
};

TEST_P(WheelDust, IsTheDustUnderTheRearWheels) {
  const Straddle& c = GetParam();
  VehicleController* vc = straddling(c.behind_dust, c.ahead_dust);
  // The dust is read from the wheels' contacts, so a lifted wheel would make the reading below say
  // nothing about the ground.
  ASSERT_EQ(vc->wheels_in_contact(), 4);
  EXPECT_FLOAT_EQ(vc->ground_dust(), c.read);
}

// The two mixed cases tell the axles apart: 0.8 under the front alone reads 0, under the rear
// alone 0.8. The last shows the upper limit, where a dust of 3 reads as 1.
INSTANTIATE_TEST_SUITE_P(Grounds, WheelDust,
                         ::testing::Values(Straddle{"AsphaltEverywhere", 0, 0, 0},
                                           Straddle{"OnlyTheFrontOnDirt", 0, 0.8f, 0},
                                           Straddle{"OnlyTheRearOnDirt", 0.8f, 0, 0.8f},
                                           Straddle{"GravelEverywhere", 0.5f, 0.5f, 0.5f},
                                           Straddle{"MoreThanAllIsAll", 3.0f, 0, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST_F on a parameterised fixture has no parameter, so GetParam() can't be used here and
// the test lays its own ground.
TEST_F(WheelDust, IsNoneInTheAirOrOnceTheVehicleIsGone) {
  add_box("Ground", {0, -0.5f, 0}, {100, 1, 100})->get_component<BoxCollider>()->surface_dust = 1;
  VehicleController* vc = add_truck(engine, "Truck", {0, 1, 0}, 6000, {2.2f, 1.4f, 5.0f});
  GameObject* truck = &vc->game_object();
  run(60);
  // Establishes a full reading first, so that the zeros below come from the lift and not from a
  // truck that never had dust.
  ASSERT_FLOAT_EQ(vc->ground_dust(), 1);
  truck->transform().set_position({0, 40, 0});  // lifted far above: the rays reach nothing
  // In two steps, 0.04 s, the truck falls less than a centimetre, so it's still far out of reach
  // of the ground.
  run(2);
  EXPECT_EQ(vc->wheels_in_contact(), 0);
  EXPECT_EQ(vc->ground_dust(), 0);
  vc->set_enabled(false);
  EXPECT_EQ(vc->ground_dust(), 0);
}

TEST_F(WheelDust, DustyGroundDrivesExactlyAsCleanGroundDoes) {
  // Two worlds alike but for the dust: the same run, step for step.
  auto drive = [](float dust) {
    Engine e;
    PhysicsWorld* w = install_physics(e);
    GameObject* ground = e.create_object("Ground");
    ground->transform().set_position({0, -0.5f, 0});
    auto* box = ground->add_component<BoxCollider>();
    box->size = {300, 1, 300};
    box->surface_dust = dust;
    VehicleController* vc = add_truck(e, "Truck", {0, 1, 0}, 6000, {2.2f, 1.4f, 5.0f});
    // Throttle and half steering together bring both drive and side forces into the run, where an
    // influence of the dust could show.
    vc->set_input(1, 0, 0.5f);
    for (int i = 0; i < 400; ++i) e.step(Engine::kFixedStep_s);
    // The hash has to leave the dust setting itself out, or the two runs would differ even with
    // the same motion. Only the state after all 400 steps is compared.
    return w->state_hash();
  };
  EXPECT_EQ(drive(0), drive(0.8f));
}

TEST(WheelDustSceneData, ComesFromTheCollidersSurfaceDustField) {
  // The scene below names its components by class, so the physics classes are registered before
  // it's built.
  register_physics_classes();
  Engine engine;
  install_physics(engine);
  const nlohmann::json doc = nlohmann::json::parse(R"({
    "name": "Yard",
    "objects": [
      {"id": "g", "name": "Ground", "position": [0, -0.5, 0],
       "components": [{"class": "BoxCollider", "fields": {"size": [100, 1, 100], "surfaceDust": 0.8}}]},
      {"id": "v", "name": "Pickup", "position": [0, 1.2, 0],
       "components": [{"class": "Rigidbody", "fields": {"mass": 2000}},
                      {"class": "BoxCollider", "fields": {"size": [1.9, 1, 4], "center": [0, 0.5, 0]}},
                      {"class": "VehicleController", "fields": {}}]}
    ]})");
  engine.add_scene({"Yard", [&](Engine& e) {
                      std::string error;
                      const bool ok = build_scene(e, doc, "yard.json", error);
                      EXPECT_TRUE(ok) << error;
                      // The result goes back to the engine as well, so a failed build prints its
                      // error here and then ends the test at the load assertion.
                      return ok;
                    },
                    nullptr});
  ASSERT_TRUE(engine.load_scene_now(0));
  // Checks the loaded field before the wheels' reading of it, so a failure shows whether the scene
  // data or the vehicle is at fault.
  EXPECT_FLOAT_EQ(engine.find("Ground")->get_component<BoxCollider>()->surface_dust, 0.8f);
  for (int i = 0; i < 60; ++i) engine.step(Engine::kFixedStep_s);
  EXPECT_FLOAT_EQ(engine.find("Pickup")->get_component<VehicleController>()->ground_dust(), 0.8f);
}

}  // namespace
}  // namespace rw
