#include "app/autopilot.h"

#include <iterator>

#include "app/level_pilot.h"
#include "engine/log.h"
#include "engine/ui/ui.h"

namespace rw {
namespace {

/// A player only clicks what is shown, can be reached and takes the click.
bool clickable(const UiSnapshot& shot, const std::string& name) {
  const auto* b = shot.button(name);
  return b && b->interactable && b->reachable;
}

// The names on_gameplay() looks for, as shown()'s `which`.
enum Sight { kLoadingScreen, kLevelFailed, kLevelComplete, kFinalComplete, kStar3, kStar6 };
constexpr std::string_view kSightNames[] = {"LoadingScreen", "LevelFailed", "LevelComplete",
                                            "FinalComplete", "Star3",       "Star6"};
static_assert(std::size(kSightNames) == kStar6 + 1);

// Long enough for the star sequence to finish and report the stars to the host.
constexpr double kLookAtStars_s = 1.5;

}  // namespace

Autopilot::Autopilot(int only_level)
    : only_level_(only_level), next_level_(only_level > 0 ? only_level : 1), pilot_(std::make_unique<LevelPilot>()) {}

Autopilot::~Autopilot() = default;

void Autopilot::set_hands(PlayerHands& hands) {
  hands_ = &hands;
  pilot_->set_hands(hands);
}

void Autopilot::restart() {
  finished_ = false;
  all_done_ = false;
  next_level_ = 1;
  playing_level_ = 0;
  last_scene_load_ = -1;
  seen_loads_ = -1;
  outcome_recorded_ = false;
  stars_seen_at_s_ = -1;
  results_.clear();
  shown_engine_ = nullptr;
}

bool Autopilot::shown(Engine& engine, int which) {
  if (shown_engine_ != &engine || shown_generation_ != engine.structure_generation()) {
    shown_engine_ = &engine;
    shown_generation_ = engine.structure_generation();
    // All of them in one walk: most are not there, and each alone walked every object.
    GameObject* found[std::size(kSightNames)];
    engine.find(kSightNames, std::size(kSightNames), found);
    for (size_t k = 0; k < std::size(kSightNames); ++k) shown_[k] = found[k] != nullptr;
  }
  return shown_[size_t(which)];
}

bool Autopilot::click(Engine& engine, UiSystem& ui, const std::string& name) {
  UiSnapshot shot = ui.snapshot();
  if (!clickable(shot, name)) return false;
  GameObject* o = engine.find(name);
  Button* b = o ? o->get_component<Button>() : nullptr;
  if (!b) return false;
  auto at = ui.center_of(*b);
  return at && hands_->click_at(ui, *at);
}

void Autopilot::finish_level(Engine& engine, bool won) {
  if (outcome_recorded_) return;
  outcome_recorded_ = true;
  results_.push_back({playing_level_, won, engine.time_s() - level_started_s_});
  if (!won) finished_ = true;
  if (won && playing_level_ >= 6) all_done_ = true;
  next_level_ = playing_level_ + 1;
}

void Autopilot::on_gameplay(Engine& engine, UiSystem& ui) {
  if (engine.scene_loads() != last_scene_load_) {
    // A new game-play scene: a new level starts.
    last_scene_load_ = engine.scene_loads();
    playing_level_ = next_level_;
    level_started_s_ = engine.time_s();
    outcome_recorded_ = false;
    stars_seen_at_s_ = -1;
    pilot_->reset();
  }
  if (shown(engine, kLoadingScreen)) return;
  if (shown(engine, kLevelFailed)) {
    finish_level(engine, false);
    return;
  }
  const bool complete = shown(engine, kLevelComplete);
  const bool final_complete = shown(engine, kFinalComplete);
  if (complete || final_complete) {
    finish_level(engine, true);
    if (finished_) return;
    // Like a player, wait for the third star to pop in, and look at the stars
    // for a moment before going on.
    if (!shown(engine, complete ? kStar3 : kStar6)) return;
    if (stars_seen_at_s_ < 0) stars_seen_at_s_ = engine.unscaled_time_s();
    if (engine.unscaled_time_s() - stars_seen_at_s_ < kLookAtStars_s) return;
    if (only_level_ > 0) {  // the outcome played to its end, as in a full run
      finished_ = true;
      return;
    }
    if (complete && !all_done_) click(engine, ui, "NextLevel");
    else click(engine, ui, "MainMenu");
    return;
  }
  pilot_->frame(engine, ui, engine.delta_time_s());
}

void Autopilot::frame(Engine& engine) {
  if (finished_) return;
  // A scene loaded at the end of this frame has not started yet: a player sees
  // it only after its first frame, so act from then on.
  if (engine.scene_loads() != seen_loads_) {
    seen_loads_ = engine.scene_loads();
    return;
  }
  UiSystem* ui = engine.service<UiSystem>();
  if (!ui) return;
  if (Dialogs* dialogs = engine.service<Dialogs>(); dialogs && dialogs->showing()) {
    if (auto at = ui->alert_button_center()) hands_->click_at(*ui, *at);
    return;
  }
  const std::string scene = engine.active_scene_name();
  if (scene == "Consent") {
    click(engine, *ui, "YesBtn");
  } else if (scene == "MainMenu") {
    if (all_done_) {
      finished_ = true;
      return;
    }
    click(engine, *ui, "PlayBtn");
  } else if (scene == "PlayerSelection") {
    click(engine, *ui, "PlayLevel");
  } else if (scene == "LevelSelection") {
    click(engine, *ui, "Level" + std::to_string(next_level_) + "Btn");
  } else if (scene == "GamePlay") {
    on_gameplay(engine, *ui);
  }
}

}  // namespace rw
