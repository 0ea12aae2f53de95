// Level start-up: the load event, panels, the save file, the effects player,
// the level's objects and vehicle, the first objective and the countdown.
#include <cmath>

#include "play_fixture.h"

namespace play_test {
namespace {

// Starts levels and checks what is in place right after: panels, vehicle, timer, save data, sound
// and log. Most tests begin from the six-level setup built here, alter their own copy where
// needed, and then play one level. Whatever start-up reads, such as the save file or the chosen
// vehicle in the shared GameManager, has to be set before play is called. A table of cases covers
// incomplete editor data, with an optional follow-up check per row.
SceneSetup SixLevels() {
  SceneSetup setup;
  setup.levels.assign(6, LevelSetup{});
  for (int n = 0; n < 6; ++n) setup.levels[n].objectives = {{"Drive to the marker"}, {"Pave the road"}};
  // Index 3 is level 4, the only timed level here. Its minutes and seconds stay at the defaults,
  // which the first test reads back as 59 seconds.
  setup.levels[3].timed = true;
  return setup;
}

TEST_F(PlayTest, StartUpReportsTheSceneShowsTheLevelAndPlacesTheLevelsVehicleAtItsSpawnPoint) {
  // The saved level differs from the level played, so the checks below can tell SaveData's level
  // from the controller's current one.
  write_save(3, 40);
  // Time and sound are stopped beforehand, so the checks for a scale of 1 and unpaused audio pass
  // only if start-up restores both.
  engine().set_time_scale(0);
  engine().set_audio_paused(true);
  play(4, SixLevels());

  ASSERT_FALSE(host_->texts.empty());
  EXPECT_EQ(host_->texts.front(), "Load3");
  for (const char* panel : {"LevelComplete", "FinalComplete", "LevelFailed", "GameExit", "PauseMenu", "HelpScreen",
                            "LoadingScreen"})
    EXPECT_FALSE(shown(panel)) << panel;
  EXPECT_TRUE(shown("Timer"));
  EXPECT_EQ(engine().time_scale(), 1.0f);
  EXPECT_FALSE(engine().audio_paused());

  // Goes through all six, so a second vehicle or level left showing fails as well as a missing
  // one.
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(shown("Vehicle" + std::to_string(i)), i == 4) << i;
    EXPECT_EQ(shown("Level" + std::to_string(i)), i == 4) << i;
  }
  rw::GameObject* vehicle = object("Vehicle4");
  EXPECT_EQ(gc().PlayerMain.get(), vehicle);
  EXPECT_EQ(vehicle->transform().position(), SpawnPosition(4));
  EXPECT_NEAR(vehicle->transform().euler_angles().y, 90, 1e-3);

  GameManager& gm = GameManager::Instance();
  EXPECT_EQ(gm.Objectives, 2);
  EXPECT_EQ(gc().ObjectivesLeft, 2);
  EXPECT_TRUE(gm.GameStatus.empty());
  EXPECT_EQ(gc().Current, 4);
  EXPECT_EQ(gc().StartLevel, 4);
  EXPECT_TRUE(gm.Initialized);
  ASSERT_TRUE(SaveData::Instance);
  EXPECT_EQ(SaveData::Instance->Level, 3);
  EXPECT_EQ(SaveData::Instance->Coins, 40);

  EXPECT_TRUE(shown("L4Marker1"));
  // The second objective's marker stays hidden while the first is open.
  EXPECT_FALSE(shown("L4Marker2"));
  EXPECT_EQ(timer(), "00:59");
  EXPECT_EQ(gc().LevelTime, 59.0f);

  rw::GameObject* fx = engine().find("FX_AudioSource");
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(gc().FX_AudioSource.get(), fx);
  EXPECT_EQ(fx->parent(), object("SFXController"));
  EXPECT_EQ(gc().AudioSource_Parent.get(), object("SFXController"));
  // A place away from the origin, so an object left at a default position would fail.
  EXPECT_EQ(fx->transform().position(), (rw::Vec3{1, 2, 3}));
  ASSERT_NE(fx->get_component<rw::AudioSource>(), nullptr);
  EXPECT_EQ(fx->get_component<rw::AudioSource>()->priority, 128);
  EXPECT_EQ(plays_of("music_level"), 1);
}

TEST_F(PlayTest, TheSaveFileIsReadAtTheFirstStartOfARunOnly) {
  write_save(2, 5);
  play(1, SixLevels());
  ASSERT_TRUE(SaveData::Instance);
  EXPECT_EQ(SaveData::Instance->Level, 2);

  write_save(5, 9);  // the file changes under a running game
  // Loads the scene again in the same running engine. Had the file been read a second time, the
  // values would be 5 and 9 instead of 2 and 5.
  ASSERT_TRUE(engine().load_scene_now(kGamePlayIndex));
  frame();
  EXPECT_EQ(SaveData::Instance->Level, 2);
  EXPECT_EQ(SaveData::Instance->Coins, 5);
}

TEST_F(PlayTest, AnUntimedLevelHidesTheTimerRunsNoCountdownAndKeepsItsFullTime) {
  SceneSetup setup;
  setup.levels[0].minutes = 2;
  setup.levels[0].seconds = 5;
  play(1, setup);
  EXPECT_FALSE(shown("Timer"));
  EXPECT_FALSE(gc().isTimerEnabled);
  // 2 * 60 + 5 = 125. After three more seconds it must still be 125, where a running countdown
  // would be near 122.
  EXPECT_EQ(gc().LevelTime, 125.0f);
  run_for(3);
  EXPECT_EQ(gc().LevelTime, 125.0f);
  EXPECT_EQ(timer(), "");
}

struct StartUpLogCase {
  const char* name;
  int level;
  // Counted from 0: the row with 2 is reported as Player->3.
  int current_player;
  std::function<void(SceneSetup&)> change;
  rw::LogLevel level_of_entry;
  const char* entry;
  // Optional checks on the fixture once the log has been examined; a row without them leaves this
  // null and the test skips the call.
  std::function<void(PlayTest&)> after = nullptr;
};
void PrintTo(const StartUpLogCase& c, std::ostream* os) { *os << c.name; }

class StartUpLogs : public PlayTest, public ::testing::WithParamInterface<StartUpLogCase> {};

TEST_P(StartUpLogs, MissingEditorDataIsLoggedAndTheLevelStillStarts) {
  const StartUpLogCase& c = GetParam();
  SceneSetup setup = SixLevels();
  c.change(setup);
  // Set ahead of play because start-up checks this choice against the list of vehicles.
  GameManager::Instance().CurrentPlayer = c.current_player;
  play(c.level, setup);
  EXPECT_TRUE(log_.contains(c.level_of_entry, c.entry)) << c.entry;
  EXPECT_EQ(log_.count(c.entry), 1);
  if (c.after) c.after(*this);
}

const StartUpLogCase kStartUpLogCases[] = {
    {"EmptyInstruction", 3, 0, [](SceneSetup& s) { s.levels[2].objectives[1].instruction = ""; },
     rw::LogLevel::Warning, "Please write insctruction for Level->3 Objective->2 in the inspector !",
     [](PlayTest& t) {
       // An empty text is only a warning: the objective still counts, and the first one shows its
       // marker and instruction as usual.
       EXPECT_EQ(GameManager::Instance().Objectives, 2);
       EXPECT_TRUE(t.shown("L3Marker1"));
       t.run_for(3);
       EXPECT_EQ(t.instruction(), "Drive to the marker");
     }},
    {"NoObjectives", 2, 0, [](SceneSetup& s) { s.levels[1].objectives.clear(); }, rw::LogLevel::Error,
     "No Objectives have been defined in the inspector !",
     [](PlayTest& t) {
       EXPECT_EQ(GameManager::Instance().Objectives, 0);
       t.run_for(2);
       EXPECT_EQ(t.instruction(), "");
       // With no objective there is no instruction to type, so the count stays where it began.
       EXPECT_EQ(t.gc().FinishCount, 0);
     }},
    {"RewardsWithoutBands", 1, 0, [](SceneSetup& s) { s.levels[0].give_reward = true; }, rw::LogLevel::Error,
     "No Rewards have been defined in the inspector !"},
    {"NoPlayers", 1, 0, [](SceneSetup& s) { s.players = 0; }, rw::LogLevel::Error,
     "No Players have been assigned in the inspector !",
     [](PlayTest& t) { EXPECT_FALSE(t.gc().PlayerMain); }},
    {"ChosenVehicleBeyondTheList", 1, 2, [](SceneSetup& s) { s.players = 2; }, rw::LogLevel::Error,
     "Player->3 has not been assigned in the inspector !",
     [](PlayTest& t) {
       // Level 1's own vehicle is in the list of two, yet it stays hidden too: a choice beyond the
       // list stops the spawn altogether.
       EXPECT_FALSE(t.shown("Vehicle1"));
       EXPECT_FALSE(t.shown("Vehicle2"));
       EXPECT_FALSE(t.gc().PlayerMain);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, StartUpLogs, ::testing::ValuesIn(kStartUpLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayTest, TheChosenVehicleOnlyGatesTheSpawnTheLevelPicksTheVehicle) {
  // Index 5 would be Vehicle6. It lies within the list, so the spawn goes ahead, but with the
  // vehicle at level 2's position.
  GameManager::Instance().CurrentPlayer = 5;
  play(2, SixLevels());
  EXPECT_TRUE(shown("Vehicle2"));
  EXPECT_FALSE(shown("Vehicle6"));
}

}  // namespace
}  // namespace play_test
