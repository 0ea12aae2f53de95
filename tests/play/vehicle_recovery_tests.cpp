// Recovery on the game-play scene's own levels: a tipped or stranded vehicle
// is put back on its wheels on the road behind it, facing along it, at rest;
// it is refused in a level's first seconds and while a task holds the vehicle,
// and it leaves the objectives and the timer alone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/input_map.h"
#include "engine/components/screen_fade.h"
#include "engine/physics/physics.h"
#include "levels/level_fixture.h"
#include "play/VehicleRecovery.h"
#include "play/ZEP_GameController.h"
#include "play/road_steering.h"

namespace {

using levels_test::kFrame_s;
using levels_test::LevelFixture;

enum class Press { Button, RKey, GamepadX };

float level_x(int level) { return float(level - 1) * 200.0f; }

class Recovery : public LevelFixture {
 public:  // the refused cases' set-ups use these too
  void run_for(double seconds) {
    for (int i = 0; i < int(seconds / kFrame_s + 0.5); ++i) game_->step(kFrame_s);
  }
  rw::VehicleController* vehicle() { return rw::find_player_vehicle<rw::VehicleController>(engine()); }
  VehicleRecovery* recovery() { return engine().find_object_of_type<VehicleRecovery>(); }
  /// Puts the vehicle down by hand, at rest (level frame x, z; world yaw and roll in degrees).
  void place(int level, float x, float z, float yaw_deg = 0, float roll_deg = 0) {
    rw::VehicleController* v = vehicle();
    v->transform().set_position({level_x(level) + x, 1.2f, z});
    v->transform().set_rotation(rw::Quat::euler(0, yaw_deg, roll_deg));
    auto* body = v->game_object().get_component<rw::Rigidbody>();
    body->set_velocity({});
    body->set_angular_velocity({});
  }
  /// Put down at (x, z), level frame, it enters the trigger of whatever is there.
  void drop_into(int level, float x, float z) {
    place(level, x, z);
    run_for(0.5);
  }
  /// Put down at rest over `o`, facing as it does, and into its trigger.
  void drop_onto(const rw::GameObject* o) {
    const rw::Vec3 at = o->transform().position();
    rw::VehicleController* v = vehicle();
    v->transform().set_position({at.x, at.y + 1.2f, at.z});
    v->transform().set_rotation(rw::Quat::euler(0, yaw_of(o), 0));
    auto* body = v->game_object().get_component<rw::Rigidbody>();
    body->set_velocity({});
    body->set_angular_velocity({});
    run_for(0.5);
  }
  static float yaw_of(const rw::GameObject* o) {
    const rw::Vec3 f = o->transform().forward();
    return std::atan2(f.x, f.z) * rw::kRadToDeg;
  }
  /// Shown or not, the objects named `name` on `level`'s strip of the site, in scene order.
  std::vector<rw::GameObject*> in_level(int level, std::string_view name) {
    std::vector<rw::GameObject*> out;
    for (rw::GameObject* o : engine().objects())
      if (o->name() == name && std::fabs(o->transform().position().x - level_x(level)) < 100) out.push_back(o);
    return out;
  }
  /// Level 1's markers in the order they are met, then its parking spot.
  std::vector<rw::GameObject*> level_one_chain() {
    std::vector<rw::GameObject*> markers, spot;
    for (rw::GameObject* o : in_level(1, "ParkingPoint")) (o->compare_tag("ParkingPoint") ? spot : markers).push_back(o);
    markers.insert(markers.end(), spot.begin(), spot.end());
    return markers;
  }
  /// Into level 3's first truck's ring, past the marker that leads there.
  void to_the_first_truck() {
    const auto markers = in_level(3, "ParkingPoint");
    ASSERT_FALSE(markers.empty());
    drop_onto(markers.front());
    const auto bays = in_level(3, "TruckBayA");
    ASSERT_EQ(bays.size(), 1u);
    drop_onto(bays.front());
  }
  /// Into level 6's first lamp point.
  void to_the_first_lamp_point() {
    for (rw::GameObject* o : in_level(6, "ParkingPoint"))
      if (o->active_in_hierarchy()) return drop_onto(o);
    FAIL() << "no lamp point shown";
  }
  bool click(const char* name) {
    rw::GameObject* o = engine().find(name);
    auto* b = o ? o->get_component<rw::Button>() : nullptr;
    return b && rw::click_button(ui(), *b);
  }
  /// The R key or the gamepad's X, as a player presses it.
  void press(Press how) {
    rw::InputMap map;
    rw::render::WindowEvent e;
    if (how == Press::RKey) {
      e.type = rw::render::WindowEvent::Type::KeyDown;
      e.key = rw::render::Key::R;
    } else {
      e.type = rw::render::WindowEvent::Type::ControllerButtonDown;
      e.button = rw::render::ControllerButton::X;
      e.controller_id = 0;
    }
    map.handle(e, engine(), ui());
  }
};

struct RecoveredCase {
  const char* name;
  int level;
  float x, z, yaw_deg, roll_deg;  // where the vehicle is put, level frame
  Press how;
};

class Recovered : public Recovery, public ::testing::WithParamInterface<RecoveredCase> {};

TEST_P(Recovered, TheVehicleStandsOnTheRoadBehindItFacingAlongItAtRestAndNothingElseChanges) {
  const RecoveredCase c = GetParam();
  start_level(c.level);
  run_for(6);
  place(c.level, c.x, c.z, c.yaw_deg, c.roll_deg);
  run_for(1.5);  // it settles where it was put: on its roof, on the grass
  const auto road = play::level_road(engine());
  const auto before = play::nearest_road_point(road, vehicle()->transform().position());
  ASSERT_TRUE(before);
  const int objectives = GameManager::Instance().Objectives;
  const float time_left = engine().find_object_of_type<ZEP_GameController>()->LevelTime;

  ASSERT_TRUE(shown("RecoverBtn"));
  if (c.how == Press::Button)
    ASSERT_TRUE(click("RecoverBtn"));
  else
    press(c.how);
  run_for(0.15);
  EXPECT_GT(rw::ScreenFade::instance(engine()).cover(), 0) << "behind a fade";
  run_for(2.5);

  const rw::Transform& t = vehicle()->transform();
  const auto after = play::nearest_road_point(road, t.position());
  ASSERT_TRUE(after);
  EXPECT_LT(after->offset_m, 0.5f) << "on the road's centre line";
  EXPECT_LT(after->along_m, before->along_m) << "behind where it was";
  EXPECT_GT(t.up().y, 0.98f) << "on its wheels";
  EXPECT_GT(rw::dot(t.forward(), after->direction), 0.98f) << "facing along the road";
  EXPECT_LT(vehicle()->speed_km_h(), 1.0f) << "at rest";
  EXPECT_EQ(GameManager::Instance().Objectives, objectives);
  const float time_now = engine().find_object_of_type<ZEP_GameController>()->LevelTime;
  EXPECT_LE(time_now, time_left) << "the clock neither reset nor gained";
  EXPECT_GE(time_now, time_left - 3) << "the clock ran on as usual";
  EXPECT_EQ(rw::ScreenFade::instance(engine()).cover(), 0) << "the fade is over";
}

INSTANTIATE_TEST_SUITE_P(
    Vehicles, Recovered,
    ::testing::Values(RecoveredCase{"TippedOnItsRoofByTheButton", 1, 0, 20, 0, 180, Press::Button},
                      RecoveredCase{"OnItsSideFacingBackByTheRKey", 1, 8, 70, 180, 90, Press::RKey},
                      RecoveredCase{"StuckOffRoadAgainstATreeByTheGamepad", 1, -12.5f, 40, -90, 0, Press::GamepadX},
                      RecoveredCase{"StrandedOnTheGrassInATimedLevel", 2, 13, 60, 45, 0, Press::Button}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recovery, AnUnloadingLeftUnfinishedInOneLevelRefusesNothingInTheNext) {
  start_level(3);
  run_for(6);
  to_the_first_truck();
  ASSERT_TRUE(click("UnloadBtn"));
  run_for(1);
  ASSERT_FALSE(recovery()->Refusal().empty()) << "unloading";
  start_level(4);  // left for another level mid-unloading
  run_for(6);
  EXPECT_EQ(recovery()->Refusal(), "");
  EXPECT_TRUE(shown("RecoverBtn"));
}

TEST_F(Recovery, AVehicleRollingIntoTheParkingSpotDuringTheFadeIsLeftToTheParking) {
  start_level(1);
  run_for(6);
  auto chain = level_one_chain();
  ASSERT_GE(chain.size(), 2u);
  rw::GameObject* spot = chain.back();
  chain.pop_back();
  for (rw::GameObject* marker : chain) drop_onto(marker);
  ASSERT_TRUE(spot->active_in_hierarchy()) << "the spot shows once the markers are passed";
  // 9 m short of the spot's middle, its edge 3.5 m on, rolling in along it.
  const rw::Vec3 middle = spot->transform().position(), along = spot->transform().forward();
  vehicle()->transform().set_position({middle.x - along.x * 9, middle.y + 1.2f, middle.z - along.z * 9});
  vehicle()->transform().set_rotation(rw::Quat::euler(0, yaw_of(spot), 0));
  vehicle()->game_object().get_component<rw::Rigidbody>()->set_velocity({along.x * 12, 0, along.z * 12});
  const int objectives = GameManager::Instance().Objectives;
  ASSERT_TRUE(click("RecoverBtn"));
  run_for(3);
  const rw::Vec3 at = vehicle()->transform().position();
  EXPECT_GT((at.x - middle.x) * along.x + (at.z - middle.z) * along.z, -5) << "still in the spot, not put back on the road";
  EXPECT_TRUE(vehicle()->game_object().get_component<rw::Rigidbody>()->is_kinematic()) << "parked";
  EXPECT_EQ(GameManager::Instance().Objectives, objectives - 1) << "the parking counted";
}

TEST_F(Recovery, ARecoveryCutShortByASceneLoadLeavesTheScreenUncovered) {
  start_level(1);
  run_for(6);
  ASSERT_TRUE(click("RecoverBtn"));
  run_for(0.15);
  ASSERT_GT(rw::ScreenFade::instance(engine()).cover(), 0);
  start_level(1);  // retry mid-fade
  EXPECT_EQ(rw::ScreenFade::instance(engine()).cover(), 0);
}

struct RefusedCase {
  const char* name;
  int level;
  double after_s;  // from the level's start
  std::function<void(Recovery&)> setup;
};

class Refused : public Recovery, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, TheButtonIsHiddenAndNeitherItNorTheKeyMovesTheVehicle) {
  const RefusedCase& c = GetParam();
  start_level(c.level);
  run_for(c.after_s);
  c.setup(*this);
  ASSERT_FALSE(recovery()->Refusal().empty());
  EXPECT_FALSE(shown("RecoverBtn"));
  const rw::Vec3 was = vehicle()->transform().position();
  press(Press::RKey);
  recovery()->Recover();  // even called straight
  run_for(0.8);
  const rw::Vec3 now = vehicle()->transform().position();
  EXPECT_LT(std::hypot(now.x - was.x, now.z - was.z), 0.5f) << "not moved to the road";
}

void park(Recovery& r) {
  // Through each marker of level 1's chain, then into the parking spot it shows.
  for (rw::GameObject* o : r.level_one_chain()) r.drop_onto(o);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, Refused,
    ::testing::Values(RefusedCase{"AtTheLevelsStart", 1, 1.0, [](Recovery&) {}},
                      RefusedCase{"WhileParking", 1, 6.0, park},
                      RefusedCase{"WhileUnloadingConcrete", 3, 6.0,
                                  [](Recovery& r) {
                                    r.to_the_first_truck();
                                    ASSERT_TRUE(r.click("UnloadBtn"));
                                    r.run_for(3);
                                  }},
                      RefusedCase{"WhilePlacingALamp", 6, 6.0,
                                  [](Recovery& r) {
                                    r.to_the_first_lamp_point();
                                    ASSERT_TRUE(r.click("LampBtn"));
                                    r.run_for(0.5);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
