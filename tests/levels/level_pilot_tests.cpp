// The level pilot plays each level as a player would, through drive inputs
// and clicks only, and wins it in the drive of 40 to 120 s it is laid out for.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/level_pilot.h"
#include "app/road_route.h"
#include "engine/physics/physics.h"
#include "level_fixture.h"
#include "play/ZEP_GameController.h"
#include "tasks/Player.h"

namespace {

using levels_test::kFrame_s;
using levels_test::LevelFixture;
using levels_test::problems;

struct PilotCase {
  int level;
  std::vector<std::string> clicks;  // the buttons a player presses, in order
};

// Each level is laid out long enough to be a drive and short enough to stay a
// short job: the pilot takes between these (s of game time).
constexpr double kLevelAtLeast_s = 40;
constexpr double kLevelAtMost_s = 120;

struct Outcome {
  bool won = false;
  bool lost = false;
  double game_s = 0;
};

class PilotPlay : public LevelFixture {
 protected:
  /// Drives until an outcome panel shows or `max_game_s` of game time pass;
  /// `each_frame` looks on after every frame the pilot drove.
  Outcome play(double max_game_s, const std::function<void()>& each_frame = {}) {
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
      if (each_frame) each_frame();
    }
    out.game_s = engine().time_s() - start;
    return out;
  }
  rw::GameObject* vehicle() { return engine().find_all_with_tag("Player").at(0); }

  /// Starts timed level `level` and drives it against its countdown at
  /// `fraction` of the pilot's pace; after a win, runs on to the first star.
  struct TimedRun {
    ZEP_GameController* controller = nullptr;
    const Level_Data* data = nullptr;
    Outcome out;
  };
  TimedRun play_timed(int level, float fraction) {
    TimedRun run;
    start_level(level);
    run.controller = engine().find_with_tag("GameController")->get_component<ZEP_GameController>();
    run.data = &run.controller->Levels.at(size_t(level - 1));
    EXPECT_TRUE(run.data->isTimeBased) << "level " << level;
    pilot_.reset();
    pilot_.set_speed_fraction(fraction);
    run.out = play(run.data->Minutes * 60.0 + run.data->Seconds);
    if (run.out.won)
      for (int f = 0; f < 60 && !shown("Star1"); ++f) game_->step(kFrame_s);
    return run;
  }
  rw::LevelPilot pilot_;
};

class PilotedLevel : public PilotPlay, public ::testing::WithParamInterface<PilotCase> {};

TEST_P(PilotedLevel, WinsTheLevelPressingOnlyTheTaskButtonsAndLogsNoProblem) {
  const PilotCase c = GetParam();
  rw::LogCapture log;
  start_level(c.level);
  pilot_.reset();
  const Outcome out = play(kLevelAtMost_s);
  EXPECT_TRUE(out.won) << "level " << c.level << " after " << out.game_s << " s, pilot aiming at \""
                       << pilot_.target_name() << "\"";
  EXPECT_FALSE(out.lost);
  EXPECT_GE(out.game_s, kLevelAtLeast_s);
  EXPECT_LT(out.game_s, kLevelAtMost_s);
  EXPECT_EQ(pilot_.clicks(), c.clicks);
  RecordProperty("game_seconds", std::to_string(out.game_s));
  EXPECT_EQ(problems(log), "");
  EXPECT_EQ(shown(c.level == 6 ? "FinalComplete" : "LevelComplete"), out.won);
}

INSTANTIATE_TEST_SUITE_P(
    EveryLevel, PilotedLevel,
    ::testing::Values(PilotCase{1, {"TutorialOk1", "TutorialOk2", "TutorialOk3"}},
                      PilotCase{2, {"SprinklerBtn"}},
                      PilotCase{3, {"UnloadBtn", "UnloadBtn"}},
                      PilotCase{4, {}},
                      PilotCase{5, {}},
                      PilotCase{6, {"LampBtn", "LampBtn", "LampBtn"}}),
    [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// The road is 8 m wide: the body's centre stays on it, give or take where a
// bay or a side road meets it.
constexpr float kOnTheRoad_m = 4.5f;

TEST_P(PilotedLevel, KeepsToTheRoadsFromTheSpawnPointToTheLastTaskAndRidesOverTheRises) {
  const PilotCase c = GetParam();
  start_level(c.level);
  pilot_.reset();
  rw::RoadNetwork roads;
  roads.build(engine());
  ASSERT_FALSE(roads.empty());
  float crest = 0;  // the highest road surface of the level
  for (rw::GameObject* o : engine().objects())
    if (o->name() == "Road" && o->active_in_hierarchy()) crest = std::max(crest, o->transform().position().y);
  float furthest = 0, highest = 0;
  rw::Vec3 where{};
  const Outcome out = play(kLevelAtMost_s, [&] {
    const rw::Vec3 p = vehicle()->transform().position();
    const float off = roads.distance_to_road(p);
    if (off > furthest) furthest = off, where = p;
    highest = std::max(highest, p.y);
  });
  EXPECT_TRUE(out.won);
  EXPECT_LT(furthest, kOnTheRoad_m) << "level " << c.level << " at (" << where.x << ", " << where.z << ")";
  // Carried up by the tilted road plates, not round them nor through them.
  EXPECT_GT(highest, crest) << "level " << c.level;
}

// The levels whose arrow leads along a chain of markers to the spot: the pilot
// drives through every one of them, in order, on its way.
class MarkerChain : public PilotPlay, public ::testing::WithParamInterface<int> {};

TEST_P(MarkerChain, IsDrivenThroughToItsLastMarker) {
  const int level = GetParam();
  start_level(level);
  pilot_.reset();
  auto* player = vehicle()->get_component<Player>();
  ASSERT_NE(player, nullptr);
  const size_t markers = player->arrowPointing.size();
  ASSERT_GE(markers, 3u) << "a long road has markers along it";
  int reached = 0;
  bool in_order = true;
  const Outcome out = play(kLevelAtMost_s, [&] {
    in_order &= player->arrowIndex == reached || player->arrowIndex == reached + 1;
    reached = std::max(reached, int(player->arrowIndex));
  });
  EXPECT_TRUE(out.won);
  EXPECT_TRUE(in_order);
  EXPECT_EQ(reached, int(markers) - 1) << "level " << level;
}

INSTANTIATE_TEST_SUITE_P(GuidedLevels, MarkerChain, ::testing::Values(1, 2, 4, 5),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// A player at two-thirds of the pilot's pace, bends and approaches included,
// still wins each timed level with time left for its lowest reward band.
class SlowerPlayer : public PilotPlay, public ::testing::WithParamInterface<int> {};

TEST_P(SlowerPlayer, AtTwoThirdsOfThePilotsSpeedStillWinsTheTimedLevelWithAStar) {
  const int level = GetParam();
  const TimedRun run = play_timed(level, 2.0f / 3.0f);
  const Outcome& out = run.out;
  ZEP_GameController* controller = run.controller;
  const Level_Data& data = *run.data;
  ASSERT_TRUE(out.won) << "level " << level << " after " << out.game_s << " s, pilot aiming at \""
                       << pilot_.target_name() << "\"";
  // The outcome sequence runs on to the stars.
  EXPECT_TRUE(shown("Star1"));
  EXPECT_GE(int(controller->TimePerct), 1) << "no time left for any reward band";
  EXPECT_GT(controller->Rewardamount, 0);
  RecordProperty("game_seconds", std::to_string(out.game_s));
  RecordProperty("time_left_pct", std::to_string(controller->TimePerct));
  int band = -1;  // the last band that matches pays, as the rules say
  const int left = int(controller->TimePerct);
  for (size_t i = 0; i < data.RewardLevels.size(); ++i)
    if (data.RewardLevels[i].MinTime <= left && left <= data.RewardLevels[i].MaxTime) band = int(i);
  EXPECT_GE(band, 0);
  std::printf("level %d at two-thirds speed: won in %.1f s, %.0f %% of the time left, reward band %d of %zu\n", level,
              out.game_s, double(controller->TimePerct), band + 1, data.RewardLevels.size());
}

INSTANTIATE_TEST_SUITE_P(TimedLevels, SlowerPlayer, ::testing::Values(2, 3, 5),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// At the pilot's own pace each timed level pays its top reward band, with a
// few points of time to spare, so that the countdown asks for a good drive.
class FullPace : public PilotPlay, public ::testing::WithParamInterface<int> {};

TEST_P(FullPace, ThePilotsOwnPaceEarnsTheTimedLevelsTopBand) {
  const int level = GetParam();
  const TimedRun run = play_timed(level, 1.0f);
  const Outcome& out = run.out;
  const Level_Data& data = *run.data;
  ASSERT_FALSE(data.RewardLevels.empty());
  ASSERT_TRUE(out.won) << "level " << level;
  EXPECT_GE(int(run.controller->TimePerct), data.RewardLevels.back().MinTime + 2)
      << "level " << level << " won in " << out.game_s << " s";
}

INSTANTIATE_TEST_SUITE_P(TimedLevels, FullPace, ::testing::Values(2, 3, 5),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

TEST(PilotPace, ASpeedShareIsKeptWithinASensibleRange) {
  rw::LevelPilot pilot;
  EXPECT_EQ(pilot.speed_fraction(), 1.0f);
  pilot.set_speed_fraction(2.0f / 3.0f);
  pilot.reset();
  EXPECT_FLOAT_EQ(pilot.speed_fraction(), 2.0f / 3.0f) << "kept across a new level";
  pilot.set_speed_fraction(3);
  EXPECT_EQ(pilot.speed_fraction(), 1.0f);
  pilot.set_speed_fraction(0);
  EXPECT_GT(pilot.speed_fraction(), 0.0f);
}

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
  for (int f = 0; f < 60 * 120 && !engine().find_with_tag("ParkingPoint"); ++f) {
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
    while (run.frames < 60 * 120 && !shown("LevelComplete")) {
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
  EXPECT_LT(first.frames, 60 * 120);
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.final_position, second.final_position);
}

}  // namespace

namespace {

TEST_F(PilotAlone, TurnsToWhatTheSceneShowsNowAsSoonAsItChanges) {
  // The pilot keeps its reading of the scene between frames; a collider
  // switched off, a patch hidden or a marker shown must count at the next frame.
  start_level(4);
  rw::LevelPilot pilot;
  for (int f = 0; f < 60 * 60 && pilot.goal() != rw::LevelPilot::Goal::Patch; ++f) {
    game_->step(kFrame_s);
    pilot.frame(engine(), ui(), engine().delta_time_s());
  }
  ASSERT_EQ(pilot.goal(), rw::LevelPilot::Goal::Patch);
  rw::GameObject* patch = engine().find(pilot.target_name());
  ASSERT_NE(patch, nullptr);
  auto* box = patch->get_component<rw::BoxCollider>();
  ASSERT_NE(box, nullptr);
  rw::GameObject* marker = nullptr;
  for (rw::GameObject* o : engine().objects())
    if (o->name() == "ParkingPoint" && !o->compare_tag("ParkingPoint") && !o->active_self() &&
        (!o->parent() || o->parent()->active_in_hierarchy()))
      marker = o;
  ASSERT_NE(marker, nullptr) << "a marker still to come";

  struct Step {
    const char* what;
    std::function<void()> change;
    rw::LevelPilot::Goal goal;
    bool aims_at_patch;
  };
  const Step steps[] = {
      {"its collider off", [&] { box->set_enabled(false); }, rw::LevelPilot::Goal::Patch, false},
      {"its collider on again", [&] { box->set_enabled(true); }, rw::LevelPilot::Goal::Patch, true},
      {"the patch hidden", [&] { patch->set_active(false); }, rw::LevelPilot::Goal::Patch, false},
      {"the patch shown again", [&] { patch->set_active(true); }, rw::LevelPilot::Goal::Patch, true},
      {"a marker shown", [&] { marker->set_active(true); }, rw::LevelPilot::Goal::Waypoint, false},
      {"the marker hidden again", [&] { marker->set_active(false); }, rw::LevelPilot::Goal::Patch, true},
  };
  for (const Step& s : steps) {
    s.change();
    pilot.frame(engine(), ui(), kFrame_s);
    EXPECT_EQ(pilot.goal(), s.goal) << s.what;
    EXPECT_EQ(pilot.target_name() == patch->name(), s.aims_at_patch) << s.what << ": aims at " << pilot.target_name();
  }
}

}  // namespace

