// Countdown, outcome panels, stars and the freeze, rewards, unlocking.
#include "play_fixture.h"

namespace play_test {
namespace {

// Starts from the default SceneSetup, which holds one level, so levels[0] exists. Gives that level
// a time limit and the wanted number of identical objectives; delay, stars and panels keep their
// defaults.
SceneSetup TimedLevel(int minutes, int seconds, int objectives = 1) {
  SceneSetup setup;
  setup.levels[0].timed = true;
  setup.levels[0].minutes = minutes;
  setup.levels[0].seconds = seconds;
  setup.levels[0].objectives.assign(objectives, ObjectiveSetup{"Go"});
  return setup;
}

// Looks at whether the CountDown object is active, not at the device. How often the warning was
// started is a separate question, answered by plays_of("countdown").
bool countdown_sounding(const PlayTest& t) { return t.shown("CountDown"); }

// The first second is already taken off in the start-up frame, so a 1:00 level shows 00:59 at t0.
// From there the display is 59 minus the whole seconds since t0: 15 comes at 44 s and zero at 59
// s, not 60.
TEST_F(PlayTest, AOneMinuteLevelCountsDownTurnsRedAtFifteenSecondsAndIsLostAtZero) {
  play(1, TimedLevel(1, 0));
  const double t0 = start_s();
  EXPECT_EQ(timer(), "00:59");
  EXPECT_EQ(text("Timer_txt")->color, rw::Color::white());

  // 43 whole seconds have passed, 59 - 43 = 16: the last value before the warning.
  run_until(t0 + 43.5);
  EXPECT_EQ(timer(), "00:16");
  EXPECT_EQ(text("Timer_txt")->color, rw::Color::white());
  EXPECT_FALSE(countdown_sounding(*this));

  // A hundredth past the tick makes run_until stop one frame after t0 + 44, when the tick has
  // surely been handled.
  run_until(t0 + 44.01);
  EXPECT_EQ(timer(), "00:15");
  EXPECT_EQ(text("Timer_txt")->color, (rw::Color{1, 0, 0, 1}));
  EXPECT_TRUE(countdown_sounding(*this));
  EXPECT_EQ(plays_of("countdown"), 1);

  run_until(t0 + 58.5);
  EXPECT_EQ(timer(), "00:01");
  EXPECT_TRUE(GameManager::Instance().GameStatus.empty());

  run_until(t0 + 59.01);
  EXPECT_EQ(timer(), "00:00");
  EXPECT_EQ(GameManager::Instance().GameStatus, "Loose");
  EXPECT_FALSE(countdown_sounding(*this));
  EXPECT_FALSE(shown("Music"));
  EXPECT_EQ(plays_of("level_failed"), 1);
  EXPECT_FALSE(shown("LevelFailed"));

  // The wait for the panel counts from the tick that reached zero. The margin of 0.02 s is just
  // over one frame of 1/64 s, so the last frame run still lies before the panel.
  run_until(t0 + 59 + setup_.delay_s - 0.02);
  EXPECT_FALSE(shown("LevelFailed"));
  // Must be run_for: it counts frames, while run_until waits for game time, which no longer
  // advances once the panel has set the time scale to 0.
  run_for(0.05);  // game time stops at the panel
  EXPECT_TRUE(shown("LevelFailed"));
  EXPECT_FALSE(shown("LevelComplete"));
  EXPECT_TRUE(host_->received("OpenLoose"));
  EXPECT_EQ(engine().time_scale(), 0.0f);
  EXPECT_EQ(plays_of("level_complete"), 0);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(shown("Star" + std::to_string(i)));
}

// A 20 s level is lost 19 s after start-up. The wait of 2 s leaves room to report the objective
// between the loss and the panel.
TEST_F(PlayTest, TheLastObjectiveReportedDuringTheFailureWaitIsNoWin) {
  SceneSetup setup = TimedLevel(0, 20);
  setup.levels[0].give_reward = true;
  setup.levels[0].bands = {{1, 100, {50}}};
  setup.delay_s = 2;
  play(1, setup);
  run_until(start_s() + 19.01);
  ASSERT_EQ(GameManager::Instance().GameStatus, "Loose");
  ASSERT_EQ(plays_of("level_failed"), 1);
  // The total is kept as well as the count of the win sound, so that a sound of another name
  // started by the late report would also show.
  const auto sounds = sounds_played().size();

  run_for(0.5);  // inside the failure wait
  GameManager::Instance().TaskComplete(engine());
  EXPECT_EQ(GameManager::Instance().Objectives, 0);
  EXPECT_EQ(plays_of("level_complete"), 0);
  EXPECT_EQ(sounds_played().size(), sounds);
  // A level that gives rewards logs a line even when no band matches, so an empty list means that
  // the reward was not worked out at all.
  EXPECT_TRUE(reward_lines().empty());

  run_for(3);  // past the panel; game time stands still from there
  EXPECT_TRUE(shown("LevelFailed"));
  EXPECT_FALSE(shown("LevelComplete"));
  EXPECT_EQ(host_->count("OpenLoose"), 1) << "one outcome, one event";
  EXPECT_FALSE(host_->received("OpenEnableStar"));
  EXPECT_EQ(SaveData::Instance->Level, 1) << "nothing unlocked";
}

TEST_F(PlayTest, ALevelWonWithTwoSecondsLeftKeepsShowingThatTimeInRed) {
  SceneSetup setup = TimedLevel(1, 0);
  // Winning at 57.5 s with a wait of 3 s puts the panel at 60.5 s, so the timer calls at 58, 59
  // and 60 s all fall between the win and the panel.
  setup.delay_s = 3;
  play(1, setup);
  const double t0 = start_s();
  run_until(t0 + 57.5);
  ASSERT_EQ(timer(), "00:02");
  GameManager::Instance().TaskComplete(engine());
  const int warnings = plays_of("countdown");
  for (int call = 58; call <= 60; ++call) {
    run_until(t0 + call + 0.01);
    EXPECT_EQ(timer(), "00:02") << call;
    EXPECT_FALSE(countdown_sounding(*this)) << call;  // switched on and off again in the same call
  }
  // Already sounding at the first of these calls; started anew by the other two.
  EXPECT_EQ(plays_of("countdown"), warnings + 2);
  EXPECT_EQ(text("Timer_txt")->color, (rw::Color{1, 0, 0, 1}));
  run_until(t0 + 60.6);
  EXPECT_TRUE(shown("LevelComplete"));
  EXPECT_EQ(gc().LevelTime, 2.0f);
}

// The first tick leaves 19, and ten more by 10.5 s leave 9. The pause then spans twenty ticks,
// enough to lose the level if they still counted.
TEST_F(PlayTest, APausedTimerNeitherChangesTheDisplayNorRunsOut) {
  play(1, TimedLevel(0, 20));
  const double t0 = start_s();
  run_until(t0 + 10.5);
  ASSERT_EQ(timer(), "00:09");
  GameManager::Instance().PauseTimer(engine());
  EXPECT_TRUE(gc().TimerPaused);
  run_until(t0 + 30.5);
  EXPECT_EQ(timer(), "00:09");
  EXPECT_TRUE(GameManager::Instance().GameStatus.empty());
  GameManager::Instance().ResumeTimer(engine());
  // Only half a second after resuming, the display drops to 8. Ticks keep to whole seconds from
  // start-up; resuming does not begin a new second. Eight more ticks reach zero at 39 s.
  run_until(t0 + 31.01);
  EXPECT_EQ(timer(), "00:08");
  run_until(t0 + 39.01);
  EXPECT_EQ(timer(), "00:00");
  EXPECT_EQ(GameManager::Instance().GameStatus, "Loose");
}

TEST_F(PlayTest, AWonLevelShowsItsPanelThenThreeStarsOneASecondAndFreezes) {
  // With level 2 as the highest one unlocked and six playable, this win must raise the saved level
  // to 3.
  write_save(2, 0);
  SceneSetup setup;
  setup.levels.assign(2, LevelSetup{});
  setup.delay_s = 0.5f;
  play(2, setup);
  run_for(1);
  GameManager::Instance().TaskComplete(engine());
  const double t_won = engine().time_s();
  EXPECT_EQ(plays_of("level_complete"), 1);
  EXPECT_FALSE(shown("Music"));

  const double t_panel = t_won + 0.5;
  run_until(t_panel - 0.02);
  EXPECT_FALSE(shown("LevelComplete"));
  run_until(t_panel + 0.01);
  EXPECT_TRUE(shown("LevelComplete"));
  EXPECT_FALSE(shown("FinalComplete"));
  // Checks the progress in memory and, next, the number read back from the file.
  EXPECT_EQ(SaveData::Instance->Level, 3);
  EXPECT_EQ(saved_level(), 3);

  // Seconds after the panel opens. The event and the freeze follow one second after the third
  // star, at 3.1.
  const double star_at[] = {0.1, 1.1, 2.1};
  for (int i = 0; i < 3; ++i) {
    run_until(t_panel + star_at[i] - 0.02);
    EXPECT_FALSE(shown("Star" + std::to_string(i))) << i;
    run_until(t_panel + star_at[i] + 0.02);
    EXPECT_TRUE(shown("Star" + std::to_string(i))) << i;
  }
  run_until(t_panel + 3.08);
  EXPECT_FALSE(host_->received("OpenEnableStar"));
  EXPECT_EQ(engine().time_scale(), 1.0f);
  // Counted in frames because game time stops during these 0.05 s; a run_until aimed beyond that
  // moment would never get there.
  run_for(0.05);  // game time stops with the event
  EXPECT_TRUE(host_->received("OpenEnableStar"));
  // The helper notes game time on receipt, so this places the event itself, give or take about one
  // frame.
  EXPECT_NEAR(host_->times_s.back(), t_panel + 3.1, 0.02);
  EXPECT_EQ(engine().time_scale(), 0.0f);
  for (int i = 3; i < 6; ++i) EXPECT_FALSE(shown("Star" + std::to_string(i)));
  EXPECT_FALSE(host_->received("OpenLoose"));
}

TEST_F(PlayTest, WinningTheLastPlayableLevelShowsTheFinalPanelAndTheSecondSetOfStars) {
  write_save(6, 0);
  SceneSetup setup;
  setup.levels.assign(6, LevelSetup{});
  play(6, setup);
  GameManager::Instance().TaskComplete(engine());
  run_for(5);
  EXPECT_TRUE(shown("FinalComplete"));
  EXPECT_FALSE(shown("LevelComplete"));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(shown("Star" + std::to_string(i)), i >= 3) << i;
  EXPECT_EQ(SaveData::Instance->Level, 6);
}

TEST_F(PlayTest, AStarPopsInFromSixTimesItsFaceEachTimeItIsShown) {
  SceneSetup setup;
  setup.edit = [](ZEP_GameController& gc, rw::Engine&) {
    // A depth of 2, unlike width and height, shows that the pop scales x and y only and leaves z
    // as it was set.
    gc.levelCompletionStars[0]->transform().set_local_scale({1, 1, 2});
  };
  play(1, setup);
  rw::GameObject* star = object("Star0");
  // The large scale must be there as soon as the star is switched on, before a frame runs;
  // otherwise it could be drawn once at its final size.
  star->set_active(true);
  EXPECT_EQ(star->transform().local_scale(), (rw::Vec3{6, 6, 2}));
  // Two frames are about 0.03 s, which lies inside the pop, so the scale must be between its two
  // ends.
  frame();
  frame();
  const rw::Vec3 mid = star->transform().local_scale();
  EXPECT_GT(mid.x, 1);
  EXPECT_LT(mid.x, 6);
  EXPECT_EQ(mid.z, 2);
  run_for(0.2);
  EXPECT_EQ(star->transform().local_scale(), (rw::Vec3{1, 1, 2}));

  // Showing the star again has to start a new pop and end at the same resting scale, not at one
  // multiplied twice.
  star->set_active(false);
  star->set_active(true);
  EXPECT_EQ(star->transform().local_scale(), (rw::Vec3{6, 6, 2}));
  run_for(0.2);
  EXPECT_EQ(star->transform().local_scale(), (rw::Vec3{1, 1, 2}));
}

// --- rewards ---------------------------------------------------------------------

struct RewardCase {
  // Becomes part of the test name, so it may hold only letters, digits and underscores and must
  // differ between cases.
  const char* name;
  bool timed;
  std::vector<BandSetup> bands;
  // The exact log lines expected, in order: index, amount and type of each reward.
  std::vector<std::string> lines;
};
// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const RewardCase& c, std::ostream* os) { *os << c.name; }

class Rewards : public PlayTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(Rewards, TheLastBandHoldingTheTimeLeftGivesTheAmounts) {
  const RewardCase& c = GetParam();
  SceneSetup setup = TimedLevel(2, 0);
  setup.levels[0].timed = c.timed;
  setup.levels[0].give_reward = true;
  setup.levels[0].bands = c.bands;
  play(1, setup);
  // A timed level of 2:00 won with 30 s left: 25 % of its time.
  run_until(start_s() + 89.5);
  GameManager::Instance().TaskComplete(engine());
  // An untimed level counts as having its full time left, whatever its minutes say or however long
  // it was played.
  EXPECT_EQ(gc().TimePerct, c.timed ? 25.0f : 100.0f);
  EXPECT_EQ(reward_lines(), c.lines);
  EXPECT_EQ(gc().Rewardamount, gc().reward);
}

// The timed cases have 25 % left. In OverlappingBands both 1-30 and 20-60 hold 25 and the later
// one pays 20. In NoBandHoldsTheShare 25 falls between 20 and 50, yet a line with amount 0 is
// logged. The untimed case has 100, which misses 1-99 and meets 100-100, so both limits belong to
// a band.
const RewardCase kRewardCases[] = {
    {"SeparateBands", true, {{1, 50, {150, 7}}, {51, 100, {300, 9}}}, {"Reward # 0-> 150 Coins", "Reward # 1-> 7 Other"}},
    {"OverlappingBands", true, {{1, 30, {10}}, {20, 60, {20}}}, {"Reward # 0-> 20 Coins"}},
    {"NoBandHoldsTheShare", true, {{1, 20, {10}}, {50, 100, {20}}}, {"Reward # 0-> 0 Coins"}},
    {"UntimedLevelUsesTheFullShare", false, {{1, 99, {10}}, {100, 100, {20}}}, {"Reward # 0-> 20 Coins"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Rewards, ::testing::ValuesIn(kRewardCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayTest, TheShareOfTimeLeftIsWorkedOutInSinglePrecision) {
  // 318 s left of 10:00: 318 / 600 * 100 is 52.999996 in single precision, so
  // the share truncates to 52 and the lower band pays.
  SceneSetup setup = TimedLevel(10, 0);
  setup.levels[0].give_reward = true;
  // The bands touch without overlapping: a share of 52.999996 compared without truncation would be
  // above 52 and below 53, and neither would pay.
  setup.levels[0].bands = {{1, 52, {10}}, {53, 100, {20}}};
  play(1, setup);
  // The display starts from 599 s, and 281 ticks later 318 s are left.
  run_until(start_s() + 281.5);
  GameManager::Instance().TaskComplete(engine());
  EXPECT_EQ(gc().TimePerct, 318.0f / 600.0f * 100.0f);
  // Makes sure the rounding case is really met; a result of exactly 53 would select the other
  // band.
  EXPECT_LT(gc().TimePerct, 53.0f);
  EXPECT_EQ(reward_lines(), (std::vector<std::string>{"Reward # 0-> 10 Coins"}));
}

TEST_F(PlayTest, RewardsOfLevelTwoTakeTheirCountAndTypesFromTheSecondBand) {
  SceneSetup setup;
  setup.levels.assign(2, LevelSetup{});
  setup.levels[1].give_reward = true;
  // The entry at the level's own position, index 1, lists three rewards, but its range of 200 to
  // 300 can never hold a share of at most 100. The first band matches and has only two amounts, so
  // the third reward keeps the 6 of the one before.
  setup.levels[1].bands = {{1, 100, {5, 6}}, {200, 300, {1, 2, 3}}};
  play(2, setup);
  GameManager::Instance().TaskComplete(engine());
  // Three rewards from the second entry; the amounts from the matching first band.
  EXPECT_EQ(reward_lines(),
            (std::vector<std::string>{"Reward # 0-> 5 Coins", "Reward # 1-> 6 Other", "Reward # 2-> 6 Coins"}));
  // The indices are zero-based: third reward, second entry.
  EXPECT_TRUE(log_.contains(rw::LogLevel::Error, "No RewardInfo->2 of RewardLevels->1 has been defined in the inspector !"));
}

// An empty list is reported as an error but must not keep the panel from opening.
TEST_F(PlayTest, AnEmptyRewardListIsLoggedAndTheOutcomeGoesOn) {
  SceneSetup setup;
  setup.levels[0].give_reward = true;
  setup.levels[0].bands = {{1, 100, {}}};
  play(1, setup);
  GameManager::Instance().TaskComplete(engine());
  EXPECT_TRUE(log_.contains(rw::LogLevel::Error, "No rewards have been defined in the inspector !"));
  run_for(5);
  EXPECT_TRUE(shown("LevelComplete"));
}

// --- unlocking -------------------------------------------------------------------

struct UnlockCase {
  // The level played, the highest level in the save file before the game, and the controller's
  // PlayableLevels.
  int level, saved_level, playable;
  int expected_level;
  // Whether the win may touch the file at all; an unchanged level must not cause a rewrite.
  bool written;
};
void PrintTo(const UnlockCase& c, std::ostream* os) {
  *os << "level " << c.level << ", saved " << c.saved_level << ", playable " << c.playable;
}

class Unlocking : public PlayTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(Unlocking, WinningTheHighestUnlockedLevelBelowTheLastUnlocksTheNextAndSaves) {
  const UnlockCase& c = GetParam();
  // The 12 coins are there to show that saving a new level keeps the rest of the record.
  write_save(c.saved_level, 12);
  // Taken before the scene loads, so a write during start-up would count as well as one after the
  // win.
  const auto written_before = std::filesystem::last_write_time(save_path());
  SceneSetup setup;
  // Six levels exist in every case, so only PlayableLevels can limit unlocking.
  setup.levels.assign(6, LevelSetup{});
  setup.playable_levels = c.playable;
  play(c.level, setup);
  GameManager::Instance().TaskComplete(engine());
  run_for(2);
  EXPECT_EQ(SaveData::Instance->Level, c.expected_level);
  EXPECT_EQ(saved_level(), c.written ? c.expected_level : c.saved_level);
  EXPECT_EQ(std::filesystem::last_write_time(save_path()) != written_before, c.written);
  EXPECT_EQ(rw::read_save_file(save_path()).record.Coins, 12);
}

// In order: the highest unlocked level opens the next; replaying level 2 with 3 unlocked changes
// nothing; level 6 is the last; 5 may still open 6; and 4 opens nothing when only four are
// playable, although the scene holds six levels.
INSTANTIATE_TEST_SUITE_P(Cases, Unlocking,
                         ::testing::Values(UnlockCase{3, 3, 6, 4, true}, UnlockCase{2, 3, 6, 3, false},
                                           UnlockCase{6, 6, 6, 6, false}, UnlockCase{5, 5, 6, 6, true},
                                           UnlockCase{4, 4, 4, 4, false}));

}  // namespace
}  // namespace play_test
