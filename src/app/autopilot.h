// autopilot: plays the game as a player would, through a player's inputs only:
// clicks through the UI's hit-testing on shown, interactable buttons, and
// drive inputs into the vehicle controller (the in-level part is LevelPilot).
// It reads what a player sees (the screen's texts and buttons, the scene) and
// never calls a game script, sets a game field or moves an object.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/player_hands.h"
#include "engine/engine.h"

namespace rw {

class LevelPilot;
class UiSystem;

struct LevelResult {
  int level = 0;
  bool won = false;
  double game_seconds = 0;
};

class Autopilot {
 public:
  /// `only_level` > 0: that level was started directly; stop once its outcome
  /// has played (a won level's stars shown and looked at).
  explicit Autopilot(int only_level = 0);
  ~Autopilot();

  /// Looks at the screen and acts; call once after every frame.
  void frame(Engine& engine);
  bool finished() const { return finished_; }
  const std::vector<LevelResult>& results() const { return results_; }
  /// Starts again for another run from the splash screen (same process).
  void restart();
  /// The hands it plays with (default: PlayerHands::direct()); kept, not owned.
  void set_hands(PlayerHands& hands);

 private:
  bool click(Engine& engine, UiSystem& ui, const std::string& button);
  void on_gameplay(Engine& engine, UiSystem& ui);
  void finish_level(Engine& engine, bool won);
  /// Whether an object of that name is shown: asked every frame, answered once
  /// per structure generation (what find() answers changes only with it).
  bool shown(Engine& engine, int which);

  int only_level_;
  int next_level_ = 1;
  int playing_level_ = 0;
  bool finished_ = false;
  bool all_done_ = false;
  int last_scene_load_ = -1;
  int seen_loads_ = -1;
  double stars_seen_at_s_ = -1;
  double level_started_s_ = 0;
  bool outcome_recorded_ = false;
  std::unique_ptr<LevelPilot> pilot_;
  std::vector<LevelResult> results_;
  PlayerHands* hands_ = &PlayerHands::direct();
  const Engine* shown_engine_ = nullptr;
  uint64_t shown_generation_ = 0;
  std::array<bool, 6> shown_{};  // per name, as of shown_generation_
};

}  // namespace rw
