// The level pilot plays each level as a player would, through drive inputs
// and clicks only, and wins it well within its time.
#include <gtest/gtest.h>

#include "app/level_pilot.h"
#include "engine/physics/physics.h"
#include "level_fixture.h"

namespace {

using levels_test::kFrame_s;
using levels_test::LevelFixture;
using levels_test::problems;

struct PilotCase {
  int level;
  std::vector<std::string> clicks;  // the buttons a player presses, in order
  double max_game_s;                // far inside the level's own limit
};

struct Outcome {
  bool won = false;
  bool lost = false;
  double game_s = 0;
};

class PilotedLevel : public LevelFixture, public ::testing::WithParamInterface<PilotCase> {
 protected:
  /// Drives until an outcome panel shows or `max_game_s` of game time pass.
  Outcome play(double max_game_s) {
    Outcome out;
    const double start = engine().time_s();
    const int max_frames = int(max_game_s * 60) + 600;  // bounded: the outcome panel needs DelayTime more
    for (int f = 0; f < max_frames; ++f) {
      game_->step(kFrame_s);
      if (shown("LevelComplete") || shown("FinalComplete")) {
        out.won = true;
        break;
      }
      if (shown("LevelFailed")) {
        out.lost = true;
        break;
      }
      pilot_.frame(engine(), ui(), engine().delta_time_s());
    }
    out.game_s = engine().time_s() - start;
    return out;
  }
  rw::LevelPilot pilot_;
};

TEST_P(PilotedLevel, WinsTheLevelPressingOnlyTheTaskButtonsAndLogsNoProblem) {
  const PilotCase c = GetParam();
  rw::LogCapture log;
  start_level(c.level);
  pilot_.reset();
  const Outcome out = play(c.max_game_s);
  EXPECT_TRUE(out.won) << "level " << c.level << " after " << out.game_s << " s, pilot aiming at \""
                       << pilot_.target_name() << "\"";
  EXPECT_FALSE(out.lost);
  EXPECT_LT(out.game_s, c.max_game_s);
  EXPECT_EQ(pilot_.clicks(), c.clicks);
  RecordProperty("game_seconds", std::to_string(out.game_s));
  EXPECT_EQ(problems(log), "");
  EXPECT_EQ(shown(c.level == 6 ? "FinalComplete" : "LevelComplete"), out.won);
}

INSTANTIATE_TEST_SUITE_P(
    EveryLevel, PilotedLevel,
    ::testing::Values(PilotCase{1, {"TutorialOk1", "TutorialOk2", "TutorialOk3"}, 45},
                      PilotCase{2, {"SprinklerBtn"}, 45},
                      PilotCase{3, {"UnloadBtn", "UnloadBtn"}, 55},
                      PilotCase{4, {}, 45},
                      PilotCase{5, {}, 45},
                      PilotCase{6, {"LampBtn", "LampBtn", "LampBtn"}, 45}),
    [](const auto& info) { return "Level" + std::to_string(info.param.level); });

class PilotAlone : public LevelFixture {};

TEST_F(PilotAlone, DoesNothingWhileTheGameIsPaused) {
  start_level(2);
  rw::LevelPilot pilot;
  pilot.frame(engine(), ui(), 0.0f);
  EXPECT_EQ(pilot.goal(), rw::LevelPilot::Goal::None);
  rw::GameObject* tanker = engine().find("TankerTruck");
  ASSERT_NE(tanker, nullptr);
  EXPECT_EQ(tanker->get_component<rw::VehicleController>()->throttle(), 0.0f);
}

TEST_F(PilotAlone, HeadsForTheFirstMarkerWithTheThrottleOpen) {
  start_level(4);
  rw::LevelPilot pilot;
  pilot.frame(engine(), ui(), kFrame_s);
  EXPECT_EQ(pilot.goal(), rw::LevelPilot::Goal::Waypoint);
  EXPECT_EQ(pilot.target_name(), "ParkingPoint");
  auto* vc = engine().find("RoadRoller")->get_component<rw::VehicleController>();
  EXPECT_GT(vc->throttle(), 0.5f);
  EXPECT_NEAR(vc->steer(), 0.0f, 0.05f);  // the spawn point faces it
}

TEST_F(PilotAlone, SwitchesTheSprinklerOnOnceAndLeavesItOn) {
  start_level(2);
  rw::LevelPilot pilot;
  // Until the last mud patch is wet and the parking spot shows.
  for (int f = 0; f < 60 * 40 && !engine().find_with_tag("ParkingPoint"); ++f) {
    game_->step(kFrame_s);
    pilot.frame(engine(), ui(), engine().delta_time_s());
  }
  EXPECT_EQ(pilot.clicks(), std::vector<std::string>{"SprinklerBtn"});
  EXPECT_TRUE(GameManager::Instance().canWater);
}

}  // namespace

namespace {

TEST_F(PilotAlone, PressesATaskButtonOnlyWhenNothingCoversIt) {
  start_level(6);
  rw::LevelPilot pilot;
  engine().find_any("LampBtn")->set_active(true);
  engine().find_any("PauseMenu")->set_active(true);
  game_->step(kFrame_s);
  pilot.frame(engine(), ui(), kFrame_s);
  EXPECT_TRUE(pilot.clicks().empty());

  engine().find_any("PauseMenu")->set_active(false);
  pilot.frame(engine(), ui(), kFrame_s);
  EXPECT_EQ(pilot.clicks(), std::vector<std::string>{"LampBtn"});
  EXPECT_EQ(pilot.goal(), rw::LevelPilot::Goal::Click);
  EXPECT_FALSE(engine().find("LampBtn"));  // the placement hid it, as for a player's press
}

struct LevelRun {
  int frames = 0;
  rw::Vec3 final_position;
};

class PilotRepeats : public LevelFixture {
 protected:
  LevelRun run_level(int level) {
    LevelRun run;
    start_level(level);
    rw::LevelPilot pilot;
    while (run.frames < 60 * 60 && !shown("LevelComplete")) {
      game_->step(kFrame_s);
      pilot.frame(engine(), ui(), engine().delta_time_s());
      ++run.frames;
    }
    run.final_position = engine().find_all_with_tag("Player").at(0)->transform().position();
    return run;
  }
};

TEST_F(PilotRepeats, PlaysTheSameLevelTheSameWayEveryTime) {
  const LevelRun first = run_level(4);
  // A fresh game and data folder, as a second run of the program.
  TearDown();
  SetUp();
  const LevelRun second = run_level(4);
  EXPECT_LT(first.frames, 60 * 60);
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.final_position, second.final_position);
}

}  // namespace
