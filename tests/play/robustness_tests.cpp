// Scene data shorter than a level needs, empty references, and a timed level
// without time: each is reported once in the controller's style and skipped.
#include "play_fixture.h"

namespace play_test {
namespace {

// Damages an otherwise playable scene in one way per case, plays it, and checks that the log names
// the gap and the level carries on. Each table row supplies a change to the scene setup, the level
// to start and the errors to expect; one parameterised test runs them all through the same
// countdown and win. The separate tests that follow cover what a single row can't: a level that
// still works around its gaps, objective reports that overlap, and levels whose time is zero.
struct MissingCase {
  const char* name;
  int level;
  // Runs on the plain setup before the scene is played. A row that has to damage the controller
  // itself stores a second callback in `edit`, which is handed the controller and the engine.
  std::function<void(SceneSetup&)> change;
  std::vector<std::string> errors;  // each logged exactly once
  // Only the row asking for level 4 out of three clears this, since without an entry there is no
  // level to win.
  bool reaches_outcome = true;      // the level still ends frozen
};
// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// its messages instead of the struct's raw bytes.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class MissingData : public PlayTest, public ::testing::WithParamInterface<MissingCase> {};

// A timed level of 0:20 with one objective is played through its countdown
// warning, won, and left at its frozen outcome; whatever is missing is skipped.
TEST_P(MissingData, IsReportedOnceAndSkipped) {
  const MissingCase& c = GetParam();
  SceneSetup setup;
  setup.levels.assign(3, LevelSetup{});
  for (auto& l : setup.levels) {
    l.timed = true;
    l.minutes = 0;
    l.seconds = 20;
  }
  // Comes after the defaults so that a row's changes win over them, and before play, which takes
  // the finished setup.
  c.change(setup);
  play(c.level, setup);
  // 20 - 7 leaves 13 seconds. Code that runs every second gets several chances to repeat a
  // message, which the count of one below would catch.
  run_for(7);  // into the last 15 seconds: the warning runs every second
  GameManager::Instance().TaskComplete(engine());
  run_for(6);
  for (const auto& e : c.errors) {
    // This pins the severity, the count after it the single occurrence.
    EXPECT_TRUE(log_.contains(rw::LogLevel::Error, e)) << e;
    EXPECT_EQ(log_.count(e), 1) << e;
  }
  if (c.reaches_outcome) {
    EXPECT_EQ(engine().time_scale(), 0.0f);
  }
  // Errors a row doesn't list are held to the same ending, so one in another style fails the case;
  // a single exact text is exempt.
  for (const auto& e : log_.texts(rw::LogLevel::Error)) {
    if (e != "JavaObject异常") {
      EXPECT_TRUE(e.ends_with(" in the inspector !")) << e;
    }
  }
}

// The number in a message is not counted alike everywhere: the empty `Players[1]` is reported as
// Players->2, but with two stars the missing third one is levelCompletionStars->2, its index.
const MissingCase kMissingCases[] = {
    {"NoLevelEntry", 4, [](SceneSetup&) {}, {"No Level->4 has been defined in the inspector !"}, false},
    {"NoVehicleAtTheLevelsPosition", 3, [](SceneSetup& s) { s.players = 2; },
     {"No Player for Level->3 has been assigned in the inspector !"}},
    {"EmptyVehicleEntry", 2,
     [](SceneSetup& s) { s.edit = [](ZEP_GameController& gc, rw::Engine&) { gc.Players[1] = nullptr; }; },
     {"No Players->2 has been assigned in the inspector !", "No Player for Level->2 has been assigned in the inspector !"}},
    {"NoSpawnPoint", 1,
     [](SceneSetup& s) { s.edit = [](ZEP_GameController& gc, rw::Engine&) { gc.Levels[0].SpawnPoint = nullptr; }; },
     {"No SpawnPoint of Level->1 has been assigned in the inspector !"}},
    {"NoLevelObject", 1,
     [](SceneSetup& s) { s.edit = [](ZEP_GameController& gc, rw::Engine&) { gc.Levels[0].LevelObject = nullptr; }; },
     {"No LevelObject of Level->1 has been assigned in the inspector !"}},
    {"FewerThanSixStars", 1, [](SceneSetup& s) { s.stars = 2; },
     {"No levelCompletionStars->2 has been assigned in the inspector !"}},
    {"FewerStarsForLevelSix", 6,
     [](SceneSetup& s) {
       s.stars = 4;
       // Copies level 1's entry into the new ones, so level 6 is also a timed level of 20 seconds.
       s.levels.resize(6, s.levels[0]);
     },
     {"No levelCompletionStars->4 has been assigned in the inspector !",
      "No levelCompletionStars->5 has been assigned in the inspector !"}},
    {"NoSFXController", 1, [](SceneSetup& s) { s.sfx_controller = false; },
     {"No SFXController has been assigned in the inspector !", "No FX_AudioSource has been assigned in the inspector !"}},
    {"NoSender", 1, [](SceneSetup& s) { s.sender = false; },
     {"No SendMsgAndroidUtil has been assigned in the inspector !"}},
    {"NoPanels", 1, [](SceneSetup& s) { s.panels = false; },
     {"No Game_Elements.LevelComplete has been assigned in the inspector !",
      "No Game_Elements.Timer has been assigned in the inspector !",
      "No Game_Elements.LoadingScreen has been assigned in the inspector !"}},
    {"NoTexts", 1, [](SceneSetup& s) { s.texts = false; },
     {"No Game_Elements.Timer_txt has been assigned in the inspector !",
      "No Game_Elements.InstructionText has been assigned in the inspector !"}},
    {"NoSounds", 1, [](SceneSetup& s) { s.sounds = false; },
     {"No SFX_Elements.CountDown has been assigned in the inspector !",
      "No SFX_Elements.LevelCompleteSFX has been assigned in the inspector !"}},
    {"EmptyMusicEntry", 1,
     [](SceneSetup& s) {
       s.edit = [](ZEP_GameController& gc, rw::Engine&) { gc.SFX_Elements.BGMusicLoops.push_back(nullptr); };
     },
     {"No SFX_Elements.BGMusicLoops->1 has been assigned in the inspector !"}},
    {"RewardBandsShorterThanTheLevelNumber", 2,
     [](SceneSetup& s) {
       s.levels[1].give_reward = true;
       // The band spans 1 to 100 but lists a single amount. Level 2 looks for the second amount,
       // hence RewardLevels->2.
       s.levels[1].bands = {{1, 100, {5}}};
     },
     {"No RewardLevels->2 of Level->2 has been defined in the inspector !"}},
};

// The names become part of the test names, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MissingData, ::testing::ValuesIn(kMissingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayTest, MissingDataLeavesTheRestOfTheLevelWorking) {
  SceneSetup setup;
  setup.sfx_controller = false;
  setup.stars = 1;
  play(1, setup);
  run_for(2);
  EXPECT_EQ(instruction(), "Go");
  GameManager::Instance().TaskComplete(engine());
  run_for(5);
  EXPECT_TRUE(shown("LevelComplete"));
  EXPECT_TRUE(shown("Star0"));
  EXPECT_TRUE(host_->received("OpenEnableStar"));
  // With no effects player the sound is skipped, while the panel, the one existing star and the
  // message to the host still come.
  EXPECT_EQ(plays_of("level_complete"), 0);
}

TEST_F(PlayTest, ReportsThatOvertakeTheTypingNeverReadPastTheObjectives) {
  SceneSetup setup;
  setup.levels[0].objectives = {{"ABCDEFGHIJ"}, {"XY"}};
  play(1, setup);
  // Later moments are measured from the level's start, so both reports land while the text is
  // still being typed.
  const double t0 = start_s();
  run_until(t0 + 1.2);
  GameManager::Instance().TaskComplete(engine());  // a second sequence for entry 0
  run_until(t0 + 1.4);
  GameManager::Instance().TaskComplete(engine());  // won while typing: a third one
  run_for(4);
  // The third sequence's entry is past the list: reported and skipped, the count still moves.
  EXPECT_EQ(gc().FinishCount, 3);
  EXPECT_EQ(log_.count("No Objective->3 of Level->1 has been defined in the inspector !"), 1);
  EXPECT_TRUE(shown("LevelComplete"));

  // A level check with objectives open but the count already past the end.
  GameManager& gm = GameManager::Instance();
  // Reopens the objectives after the win. The count stands at 3, so the check asks for the entry
  // after it, number 4 of a list of two.
  gm.Objectives = 2;
  gc().OnLevelCheck();
  EXPECT_EQ(log_.count("No Objective->4 of Level->1 has been defined in the inspector !"), 1);
}

TEST_F(PlayTest, ATimedLevelWithoutTimeIsReportedLostAtOnceAndNeverShowsANegativeTime) {
  SceneSetup setup;
  setup.levels[0].timed = true;
  setup.levels[0].minutes = 0;
  setup.levels[0].seconds = 0;
  setup.levels[0].give_reward = true;
  // Together the bands cover 1 to 100, so the empty reward list below comes from the loss and not
  // from a share between bands.
  setup.levels[0].bands = {{1, 99, {1}}, {100, 100, {5}}};
  play(1, setup);
  EXPECT_EQ(log_.count("No Level Time for Level->1 has been defined in the inspector !"), 1);
  EXPECT_EQ(timer(), "00:00");
  EXPECT_EQ(gc().LevelTime, 0.0f);
  // Checked before any further time is run: the loss is settled during start-up, not by a later
  // tick.
  EXPECT_EQ(GameManager::Instance().GameStatus, "Loose");
  run_for(0.4);
  // The last objective reported after the loss is no win: nothing is paid.
  GameManager::Instance().TaskComplete(engine());
  EXPECT_TRUE(reward_lines().empty());
  run_for(3);
  EXPECT_TRUE(shown("LevelFailed"));
  EXPECT_EQ(engine().time_scale(), 0.0f);
  EXPECT_EQ(timer(), "00:00");
  EXPECT_GE(gc().LevelTime, 0.0f);
}

TEST_F(PlayTest, AnUntimedLevelWithoutTimePaysTheBandOfTheWholeShareInsteadOfDividingByZero) {
  SceneSetup setup;
  setup.levels[0].minutes = 0;
  setup.levels[0].seconds = 0;
  setup.levels[0].give_reward = true;
  setup.levels[0].bands = {{1, 99, {1}}, {100, 100, {5}}};
  play(1, setup);
  run_for(0.4);
  GameManager::Instance().TaskComplete(engine());
  // A share of 0 out of 0 seconds has no value; it counts as 100, which picks the second band and
  // its 5 coins, not the first band's 1.
  EXPECT_EQ(gc().TimePerct, 100.0f);
  EXPECT_EQ(reward_lines(), (std::vector<std::string>{"Reward # 0-> 5 Coins"}));
}

}  // namespace
}  // namespace play_test
