// A game-play scene with one level started as level selection starts it:
// the whole game set up (every service and class), a fresh data folder,
// GameManager's CurrentLevel set, and the "GamePlay" scene loaded by name.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game.h"
#include "engine/audio/audio_device.h"
#include "bridge/ReciveAndroidMsgUtil.h"
#include "bridge/SendMsgAndroidUtil.h"
#include "engine/data_folder.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui/ui.h"
#include "state/GameManager.h"
#include "state/SaveData.h"
#include "state/ZEP_SaveLoad.h"
#include "support/game_fixture.h"

namespace levels_test {

inline constexpr float kFrame_s = 1.0f / 60.0f;

class LevelFixture : public GameTest {
 protected:
  /// Objects named `name` under `root`, at any depth, shown or not.
  static std::vector<rw::GameObject*> named(rw::GameObject& root, const std::string& name) {
    std::vector<rw::GameObject*> out, stack{&root};
    while (!stack.empty()) {
      rw::GameObject* o = stack.back();
      stack.pop_back();
      if (o->name() == name) out.push_back(o);
      for (auto* c : o->children()) stack.push_back(c);
    }
    return out;
  }
  LevelFixture() : GameTest("desktop") {}  // records the host texts; "" writes them nowhere

  /// Loads the game-play scene for `level` and runs its first frame (the
  /// controller's start-up and every start of the scene).
  void start_level(int level) {
    GameManager::Instance().CurrentLevel = level;
    GameManager::Instance().CurrentPlayer = 0;
    open_scene("GamePlay");
  }

  bool shown(const char* name) { return engine().find(name) != nullptr; }
};

/// Warnings and errors of a capture, one per line, for failure messages.
inline std::string problems(const rw::LogCapture& log) {
  std::string out;
  for (const auto& e : log.entries())
    if (e.level != rw::LogLevel::Info) out += std::string(rw::log_level_name(e.level)) + ": " + e.text + "\n";
  return out;
}

}  // namespace levels_test
