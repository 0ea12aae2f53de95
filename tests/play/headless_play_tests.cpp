// A game-play scene written as scene data, played headless from start-up to a
// won outcome and to a lost one, the way the program runs it.
#include <nlohmann/json.hpp>

#include "engine/scene_data.h"
#include "play_fixture.h"

namespace play_test {
namespace {

// Objects refer to each other by "id", while the tests find them by "name". Level 1 is untimed,
// with two objectives and a reward, and serves the won game. Level 2 has a 12 second limit and one
// objective, and serves the lost one. Values such as the SequenceID of 7 are there so that a test
// can see them arrive in the controller.
constexpr const char* kGamePlayScene = R"json({
  "name": "GamePlay",
  "assets": {"clips": {"win": {"sound": "level_complete"}, "lose": {"sound": "level_failed"},
                       "music": {"sound": "music_level", "loop": true}, "warn": {"sound": "countdown", "loop": true}}},
  "objects": [
    {"id": "sender", "name": "SendMsgAndroidUtil", "components": [{"class": "SendMsgAndroidUtil"}]},
    {"id": "sfx", "name": "SFXController", "position": [0, 3, 0]},
    {"id": "music", "name": "Music",
     "components": [{"class": "AudioSource", "fields": {"clip": "music", "loop": true, "playOnAwake": true}}]},
    {"id": "countdown", "name": "CountDown", "active": false,
     "components": [{"class": "AudioSource", "fields": {"clip": "warn", "loop": true, "playOnAwake": true}}]},
    {"id": "canvas", "name": "Canvas", "components": [{"class": "Canvas"}], "children": [
      {"id": "complete", "name": "LevelComplete", "components": [{"class": "Panel"}], "children": [
        {"id": "star0", "name": "Star0", "active": false, "components": [{"class": "CompletionStar"}, {"class": "Image"}]},
        {"id": "star1", "name": "Star1", "active": false, "components": [{"class": "CompletionStar"}, {"class": "Image"}]},
        {"id": "star2", "name": "Star2", "active": false, "components": [{"class": "CompletionStar"}, {"class": "Image"}]}]},
      {"id": "final", "name": "FinalComplete", "components": [{"class": "Panel"}], "children": [
        {"id": "star3", "name": "Star3", "active": false, "components": [{"class": "CompletionStar"}]},
        {"id": "star4", "name": "Star4", "active": false, "components": [{"class": "CompletionStar"}]},
        {"id": "star5", "name": "Star5", "active": false, "components": [{"class": "CompletionStar"}]}]},
      {"id": "failed", "name": "LevelFailed", "components": [{"class": "Panel"}], "children": [
        {"id": "retry", "name": "RetryBtn", "components": [{"class": "Button", "fields": {
          "onClick": [{"target": "controller", "op": "RetryLevel"}]}}]}]},
      {"id": "exit", "name": "GameExit", "components": [{"class": "Panel"}]},
      {"id": "pause", "name": "PauseMenu", "components": [{"class": "Panel"}]},
      {"id": "help", "name": "HelpScreen", "components": [{"class": "Panel"}]},
      {"id": "loading", "name": "LoadingScreen", "components": [{"class": "Panel"}]},
      {"id": "timer", "name": "Timer", "children": [
        {"id": "timer_txt", "name": "Timer_txt", "components": [{"class": "Text"}]}]},
      {"id": "instruction", "name": "InstructionText", "components": [{"class": "Text"}]}]},
    {"id": "truck", "name": "Vehicle1"},
    {"id": "roller", "name": "Vehicle2"},
    {"id": "level1", "name": "Level1", "active": false, "children": [
      {"id": "spawn1", "name": "Spawn1", "position": [4, 0, 8], "rotation": [0, 180, 0]},
      {"id": "park1", "name": "L1Marker1"},
      {"id": "pave1", "name": "L1Marker2"}]},
    {"id": "level2", "name": "Level2", "active": false, "children": [
      {"id": "spawn2", "name": "Spawn2", "position": [-6, 0, 2]},
      {"id": "lamp2", "name": "L2Marker1"}]},
    {"id": "controller", "name": "Controller", "tag": "GameController", "components": [{"class": "ZEP_GameController",
      "fields": {
        "PreviousScene": "MainMenu", "NextScene": "GamePlay", "PlayableLevels": 2, "DelayTime": 1.0, "SequenceID": 7,
        "Players": ["truck", "roller"],
        "levelCompletionStars": ["star0", "star1", "star2", "star3", "star4", "star5"],
        "Game_Elements": {"LevelComplete": "complete", "FinalComplete": "final", "LevelFailed": "failed",
                          "GameExit": "exit", "PauseMenu": "pause", "HelpScreen": "help", "LoadingScreen": "loading",
                          "Timer": "timer", "Timer_txt": "timer_txt", "InstructionText": "instruction"},
        "SFX_Elements": {"BGMusicLoops": ["music"], "LevelCompleteSFX": "win", "LevelFailedSFX": "lose",
                         "CountDown": "countdown"},
        "Levels": [
          {"LevelObject": "level1", "SpawnPoint": "spawn1", "isTimeBased": false, "Minutes": 3, "Seconds": 10,
           "Objectives": [{"FinishPoint": "park1", "Instruction": "Park the truck"},
                          {"FinishPoint": "pave1", "Instruction": "Pave the road"}],
           "GiveReward": true,
           "RewardLevels": [{"MinTime": 90, "MaxTime": 100, "RewardInfo": [{"RewardType": "Coins", "RewardAmount": 150}]}]},
          {"LevelObject": "level2", "SpawnPoint": "spawn2", "isTimeBased": true, "Minutes": 0, "Seconds": 12,
           "Objectives": [{"FinishPoint": "lamp2", "Instruction": "Place the lamps"}]}]
      }}]}
  ]
})json";

class HeadlessPlay : public PlayTest {
 protected:
  void SetUp() override {
    // The base has to be set up first, because the scene is added to its engine.
    PlayTest::SetUp();
    const nlohmann::json doc = nlohmann::json::parse(kGamePlayScene);
    // The lambda keeps its own copy of the parsed document, since it runs when the scene is loaded
    // and the local one is gone by then. A build error is reported with its text here, as the
    // caller of the load sees only false.
    engine().add_scene({"GamePlayData", [doc](rw::Engine& e) {
                          std::string error;
                          const bool ok = rw::build_scene(e, doc, "gameplay fixture", error);
                          if (!ok) ADD_FAILURE() << error;
                          return ok;
                        },
                        nullptr});
  }
  // The level is chosen before the load because the controller picks its level and vehicle as the
  // scene starts. The function returns void because ASSERT_TRUE leaves it with a plain return.
  void open(int level) {
    GameManager::Instance().CurrentLevel = level;
    ASSERT_TRUE(engine().load_scene_now(kDataIndex));
    frame();
  }
  // Scenes are numbered in the order they are added, so this one comes after those PlayTest sets
  // up. Adding another before it would shift the number, and with it the "Load4" text expected
  // below.
  static constexpr int kDataIndex = 4;
};

TEST_F(HeadlessPlay, TheFixtureLevelIsPlayedFromStartUpToAWonOutcome) {
  open(1);
  ZEP_GameController& c = gc();
  // This value and the next exist only in the scene data, so they show that its fields reached the
  // controller.
  EXPECT_EQ(c.DelayTime, 1.0f);
  EXPECT_EQ(c.SequenceID, 7);
  EXPECT_EQ(host_->texts.front(), "Load4");
  EXPECT_TRUE(shown("Vehicle1"));
  // The truck has no position in the data, so this one can only come from Spawn1. Level 1 takes
  // the first entry of Players and level 2 the second.
  EXPECT_EQ(object("Vehicle1")->transform().position(), (rw::Vec3{4, 0, 8}));
  // Level 1 does list 3 minutes and 10 seconds, but isTimeBased is false and that decides.
  EXPECT_FALSE(shown("Timer"));
  EXPECT_TRUE(shown("L1Marker1"));

  // Typing waits one second and then adds a character every 50 ms, so the 14 characters of "Park
  // the truck" take about 1.7 s. Two seconds cover that.
  run_for(2);
  EXPECT_EQ(instruction(), "Park the truck");
  // Stands in for the driving: the objective is reported as done without moving the truck. The
  // second report uses up the last objective and wins the level.
  GameManager::Instance().TaskComplete(engine());  // parked
  run_for(2);
  EXPECT_EQ(instruction(), "Pave the road");
  GameManager::Instance().TaskComplete(engine());  // paved

  // The reward and the win sound are checked with no frame run since the last report, while the
  // panel and stars are given five seconds to appear.
  EXPECT_EQ(reward_lines(), (std::vector<std::string>{"Reward # 0-> 150 Coins"}));
  EXPECT_EQ(plays_of("level_complete"), 1);
  run_for(5);
  EXPECT_TRUE(shown("LevelComplete"));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(shown("Star" + std::to_string(i)));
  EXPECT_EQ(engine().time_scale(), 0.0f);
  EXPECT_EQ(host_->texts.back(), "OpenEnableStar");
  // Winning level 1 saves level 2 as the one reached.
  EXPECT_EQ(saved_level(), 2);

  // Called while the time scale is still 0, so leaving the panel must not depend on game time
  // running.
  c.NextLevel();
  frame();
  EXPECT_EQ(engine().active_scene_name(), "GamePlay");  // NextScene names the scene
}

TEST_F(HeadlessPlay, TheFixtureLevelIsPlayedFromStartUpToALostOutcomeAndRetried) {
  // The save already stands at level 2, so the check after the loss shows that losing neither
  // raises nor lowers it.
  write_save(2, 0);
  open(2);
  EXPECT_TRUE(shown("Vehicle2"));
  EXPECT_TRUE(shown("Timer"));
  // With a limit of 12 seconds the first frame already shows 11. Reaching zero therefore takes 11
  // more seconds, and the extra 0.01 carries the clock just past the last tick.
  EXPECT_EQ(timer(), "00:11");
  run_until(start_s() + 11.01);
  EXPECT_EQ(timer(), "00:00");
  EXPECT_EQ(GameManager::Instance().GameStatus, "Loose");
  // The panel follows the loss after the DelayTime of 1.0 s, so 1.1 s is just enough.
  run_for(1.1);
  EXPECT_TRUE(shown("LevelFailed"));
  EXPECT_EQ(host_->texts.back(), "OpenLoose");
  EXPECT_EQ(engine().time_scale(), 0.0f);
  EXPECT_EQ(saved_level(), 2);

  // The failure panel's retry button, clicked where a player would.
  auto* retry = object("RetryBtn")->get_component<rw::Button>();
  // The centre may be missing, so it is checked before it is used. Clicking at a point instead of
  // calling RetryLevel also tests that the button can be reached and that its onClick entry leads
  // to the controller.
  auto at = engine().service<rw::UiSystem>()->center_of(*retry);
  ASSERT_TRUE(at);
  ASSERT_TRUE(engine().service<rw::UiSystem>()->click_at(*at));
  EXPECT_EQ(host_->texts.back(), "RestartGame");
  // The retry is carried out over the frames that follow the click. Afterwards the level must be
  // as new, with time running, no outcome and the full count on the clock.
  frame();
  frame();
  EXPECT_EQ(engine().time_scale(), 1.0f);
  EXPECT_TRUE(GameManager::Instance().GameStatus.empty());
  EXPECT_EQ(timer(), "00:11");
}

}  // namespace
}  // namespace play_test
