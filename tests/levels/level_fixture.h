// A game-play scene with one level started as level selection starts it:
// the whole game set up (every service and class), a fresh data folder,
// GameManager's CurrentLevel set, and the "GamePlay" scene loaded by name.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/game.h"
#include "engine/audio/audio_device.h"
#include "bridge/ReciveAndroidMsgUtil.h"
#include "bridge/SendMsgAndroidUtil.h"
#include "engine/data_folder.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui/ui.h"
#include "state/GameManager.h"
#include "support/process_state.h"
#include "state/SaveData.h"
#include "state/ZEP_SaveLoad.h"

#ifndef RW_TEST_ASSETS
#error "RW_TEST_ASSETS names the assets folder"
#endif

namespace levels_test {

inline constexpr float kFrame_s = 1.0f / 60.0f;

class LevelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("rw_levels_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    rw::set_data_folder_override(dir_);
    reset_process_state();
    rw::GameConfig config;
    config.assets_dir = RW_TEST_ASSETS;
    config.host = "desktop";  // records the host texts; "" writes them nowhere
    game_ = std::make_unique<rw::Game>(std::move(config));
    std::string error;
    ASSERT_TRUE(game_->start(error)) << error;
  }
  void TearDown() override {
    game_.reset();
    rw::set_data_folder_override({});
    std::filesystem::remove_all(dir_);
  }

  rw::Engine& engine() { return game_->engine(); }
  rw::UiSystem& ui() { return *engine().service<rw::UiSystem>(); }

  /// Loads the game-play scene for `level` and runs its first frame (the
  /// controller's start-up and every start of the scene).
  void start_level(int level) {
    GameManager::Instance().CurrentLevel = level;
    GameManager::Instance().CurrentPlayer = 0;
    ASSERT_TRUE(engine().load_scene_now(engine().scene_index_of("GamePlay")));
    game_->step(kFrame_s);
  }

  bool shown(const char* name) { return engine().find(name) != nullptr; }

  std::filesystem::path dir_;
  std::unique_ptr<rw::Game> game_;
};

/// Warnings and errors of a capture, one per line, for failure messages.
inline std::string problems(const rw::LogCapture& log) {
  std::string out;
  for (const auto& e : log.entries())
    if (e.level != rw::LogLevel::Info) out += std::string(rw::log_level_name(e.level)) + ": " + e.text + "\n";
  return out;
}

}  // namespace levels_test
