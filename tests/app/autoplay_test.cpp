// The whole game played by the autopilot, in process, from a fresh data folder:
// every level won, the progress saved, the host texts in order, and a second
// run from the same folder that skips the consent dialog.
#include <gtest/gtest.h>

#include <fstream>

#include "app/autopilot.h"
#include "app/game.h"
#include "bridge/ReciveAndroidMsgUtil.h"
#include "bridge/SendMsgAndroidUtil.h"
#include "engine/data_folder.h"
#include "engine/prefs.h"
#include "state/GameManager.h"
#include "support/process_state.h"
#include "state/SaveData.h"
#include "state/ZEP_SaveLoad.h"

#ifndef RW_TEST_ASSETS
#error "RW_TEST_ASSETS names the assets folder"
#endif

namespace {

std::vector<std::string> read_lines(const std::filesystem::path& p) {
  std::vector<std::string> out;
  std::ifstream in(p);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

struct PlayedRun {
  std::vector<rw::LevelResult> results;
  bool consent_shown = false;
  bool finished = false;
};

// Plays until the pilot is done or the frame limit is reached; finished tells the caller which.
PlayedRun play(rw::Game& game, int max_frames) {
  PlayedRun run;
  rw::Autopilot pilot;
  rw::Engine& e = game.engine();
  for (int f = 0; f < max_frames && !pilot.finished(); ++f) {
    game.step(1.0f / 60.0f);
    // Looked up before the pilot acts, since the pilot may close the dialog in the same frame.
    if (e.find("ConsentDialog")) run.consent_shown = true;  // what the frame showed
    pilot.frame(e);
  }
  run.results = pilot.results();
  run.finished = pilot.finished();
  return run;
}

class FullAutoplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at once out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() / ("rw_autoplay_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // Set before a game starts, so its data lands in the temporary folder and not in the user's.
    rw::set_data_folder_override(dir_ / "data");
    reset_process_state();
  }
  void TearDown() override {
    // The override is dropped before the folder it points into goes.
    rw::set_data_folder_override({});
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

}  // namespace

TEST_F(FullAutoplay, WinsEveryLevelSavesTheProgressAndReportsToTheHostInOrder) {
  const auto host_log = dir_ / "host.log";
  {
    // The block destroys the first game before its log and save file are read.
    rw::GameConfig config;
    config.assets_dir = RW_TEST_ASSETS;
    config.host_log = host_log.string();
    rw::Game game(std::move(config));
    std::string error;
    ASSERT_TRUE(game.start(error)) << error;
    // 72000 frames, 20 minutes of game time at 60 steps a second, bound a pilot that gets stuck.
    PlayedRun run = play(game, 60 * 60 * 20);
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(run.consent_shown);
    // The count is checked first, as an empty list would pass the loop after it.
    ASSERT_EQ(run.results.size(), 6u);
    for (const auto& r : run.results) EXPECT_TRUE(r.won) << "level " << r.level;
    EXPECT_EQ(game.engine().active_scene_name(), "MainMenu");
  }
  auto saved = rw::read_save_file(rw::data_folder() / "SavedGame.gd");
  ASSERT_EQ(saved.status, rw::SaveFileStatus::Loaded);
  EXPECT_EQ(saved.record.Level, 6);

  std::vector<std::string> expected = {"LoadMainSence", "ClickPlayBtn", "ClickPlayLevel"};
  // Each level adds three lines; with the three before and the one after, 22 in all. Level 6 ends
  // at the main menu, having no next level.
  for (int level = 1; level <= 6; ++level) {
    expected.push_back("Load5");
    expected.push_back("OpenEnableStar");
    expected.push_back(level < 6 ? "ClickNextLevel" : "ClickMainMenu");
  }
  expected.push_back("LoadMainSence");
  EXPECT_EQ(read_lines(host_log), expected);

  // A second run from the same folder: the player accepted before, so no dialog.
  reset_process_state();
  // Process state is reset but the folder is kept, so the earlier consent can only come from disk.
  rw::GameConfig config;
  config.assets_dir = RW_TEST_ASSETS;
  config.host = "none";
  rw::Game game(std::move(config));
  std::string error;
  ASSERT_TRUE(game.start(error)) << error;
  rw::Autopilot pilot;
  bool consent_shown = false;
  // At most 1800 frames, 30 s of game time, to reach the menu; the dialog is looked for after each
  // step, before the pilot could close it.
  for (int f = 0; f < 60 * 30 && game.engine().active_scene_name() != "MainMenu"; ++f) {
    game.step(1.0f / 60.0f);
    if (game.engine().find("ConsentDialog")) consent_shown = true;
    pilot.frame(game.engine());
  }
  EXPECT_EQ(game.engine().active_scene_name(), "MainMenu");
  EXPECT_FALSE(consent_shown);
}
