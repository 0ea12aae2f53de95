// Steering assistance on the game-play scene's own levels: it steers along the
// road towards the guidance arrow's marker, the player's own steering wins
// while held, it is read from the preferences, and with it level 1 is won
// with Forward held alone.
#include <gtest/gtest.h>

#include <string>

#include "app/game_loop.h"
#include "app/input_map.h"
#include "engine/physics/physics.h"
#include "levels/level_fixture.h"
#include "play/SteeringAssist.h"
#include "state/GameSettings.h"

namespace {

using levels_test::kFrame_s;
using levels_test::LevelFixture;

class Assist : public LevelFixture {
 protected:
  rw::VehicleController* vehicle() { return rw::find_player_vehicle<rw::VehicleController>(engine()); }
  SteeringAssist* assist() { return engine().find_object_of_type<SteeringAssist>(); }
  void run_for(double seconds) {
    for (int i = 0; i < int(seconds / kFrame_s + 0.5); ++i) game_->step(kFrame_s);
  }
};

TEST_F(Assist, FollowsTheSettingsWhenTheyAreSavedDuringALevel) {
  rw::preferences(engine()).set_int("SteeringAssist", 0);
  start_level(1);
  ASSERT_NE(assist(), nullptr);
  ASSERT_NE(vehicle(), nullptr);
  EXPECT_FALSE(assist()->on());
  // As the pause panel's toggle does: the settings saved with it on.
  GameSettings settings = GameSettings::Load(engine());
  settings.SteeringAssist = true;
  ASSERT_TRUE(settings.Save(engine()));
  assist()->Steer(*vehicle(), 0);
  EXPECT_TRUE(assist()->on());
  settings.SteeringAssist = false;
  ASSERT_TRUE(settings.Save(engine()));
  assist()->Steer(*vehicle(), 0);
  EXPECT_FALSE(assist()->on());
}

struct SteerCase {
  const char* name;
  bool on;
  float yaw_deg;       // the vehicle on level 1's straight first stretch, turned this way
  float player_steer;  // held by the player
  float throttle;      // the vehicle's own, set before asking
  float low, high;     // the steering given lies in [low, high]
};

class AssistSteers : public Assist, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(AssistSteers, BackTowardsTheRoadAheadUnlessThePlayerSteersOrReverses) {
  const SteerCase c = GetParam();
  start_level(1);
  run_for(1);
  rw::VehicleController* v = vehicle();
  v->transform().set_position({0, 1.2f, 15});
  v->transform().set_rotation(rw::Quat::euler(0, c.yaw_deg, 0));
  v->set_input(c.throttle, 0, 0);
  assist()->set_on(c.on);
  const float steer = assist()->Steer(*v, c.player_steer);
  EXPECT_GE(steer, c.low);
  EXPECT_LE(steer, c.high);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AssistSteers,
    ::testing::Values(SteerCase{"OffLeavesTheWheelsStraight", false, 60, 0, 1, 0, 0},
                      SteerCase{"TurnedRightItSteersLeft", true, 60, 0, 1, -1, -0.9f},
                      SteerCase{"TurnedLeftItSteersRight", true, -60, 0, 1, 0.9f, 1},
                      SteerCase{"AlongTheRoadItHoldsStraight", true, 0, 0, 1, -0.1f, 0.1f},
                      SteerCase{"ThePlayersOwnSteeringWins", true, 60, 0.5f, 1, 0.5f, 0.5f},
                      SteerCase{"ReversingLeavesThePlayersSteering", true, 60, 0, -1, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct PreferenceCase {
  const char* name;
  const char* text;  // "" leaves the key out; a number is stored as an integer
  bool on;
  bool warned;
};

class AssistPreference : public Assist, public ::testing::WithParamInterface<PreferenceCase> {};

TEST_P(AssistPreference, IsReadWhenTheSceneStarts) {
  const PreferenceCase c = GetParam();
  const std::string text = c.text;
  if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-'))
    rw::preferences(engine()).set_int("SteeringAssist", std::stoi(text));
  else if (!text.empty())
    rw::preferences(engine()).set_string("SteeringAssist", text);
  rw::LogCapture log;
  start_level(1);
  EXPECT_EQ(assist()->on(), c.on);
  int warnings = 0;
  for (const auto& e : log.entries())
    warnings += e.level == rw::LogLevel::Warning && e.text.find("SteeringAssist") != std::string::npos;
  EXPECT_EQ(warnings, c.warned ? 1 : 0) << levels_test::problems(log);
}

INSTANTIATE_TEST_SUITE_P(Values, AssistPreference,
                         ::testing::Values(PreferenceCase{"Missing", "", false, false},
                                           PreferenceCase{"Off", "0", false, false},
                                           PreferenceCase{"On", "1", true, false},
                                           PreferenceCase{"OutOfRange", "2", false, true},
                                           PreferenceCase{"AText", "yes", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ForwardCase {
  const char* name;
  bool assisted;
  bool finger;  // Forward held by a finger on the on-screen button, else the Up key
};

class ForwardAlone : public Assist, public ::testing::WithParamInterface<ForwardCase> {};

TEST_P(ForwardAlone, WinsLevelOneOnlyWithTheAssistance) {
  const ForwardCase c = GetParam();
  rw::preferences(engine()).set_int("SteeringAssist", c.assisted ? 1 : 0);
  start_level(1);
  rw::InputMap input;
  rw::render::WindowEvent hold;
  if (c.finger) {
    rw::GameObject* forward = engine().find("ForwardBtn");
    ASSERT_NE(forward, nullptr);
    const auto at = ui().center_of(*forward->get_component<rw::Button>());
    ASSERT_TRUE(at);
    hold.type = rw::render::WindowEvent::Type::FingerDown;
    hold.finger_id = 1;
    hold.x_px = at->x;
    hold.y_px = at->y;
  } else {
    hold.type = rw::render::WindowEvent::Type::KeyDown;
    hold.key = rw::render::Key::Up;
  }
  input.handle(hold, engine(), ui());
  ASSERT_EQ(input.drive().throttle, 1);
  // Forward held from the start; the tips' OK buttons are pressed as they show.
  bool won = false;
  for (int frame = 0; frame < 90 * 60 && !won; ++frame) {
    for (const char* ok : {"TutorialOk1", "TutorialOk2", "TutorialOk3"})
      if (rw::GameObject* o = engine().find(ok)) rw::click_button(ui(), *o->get_component<rw::Button>());
    rw::drive_player_vehicle(engine(), input.drive());
    game_->step(kFrame_s);
    won = shown("LevelComplete");
  }
  EXPECT_EQ(won, c.assisted) << "after " << engine().time_s() << " s of game time";
}

INSTANTIATE_TEST_SUITE_P(Assistance, ForwardAlone,
                         ::testing::Values(ForwardCase{"OffByTheUpKey", false, false},
                                           ForwardCase{"OnByTheUpKey", true, false},
                                           ForwardCase{"OnByAFingerOnForward", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
