// ZEP_PlayerSelection: the vehicle selection screen. Shows one vehicle at a
// time with its stat bars, locks vehicles whose LevelRequired is beyond the
// saved progress, and loads scene-list position 3 behind a loading screen.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "engine/routine.h"
#include "state/Scenes.h"
#include "state/records.h"

class ZEP_PlayerSelection : public rw::Component {
 public:
  Scenes PreviousScene = Scenes::None;
  /// Editor data; the play sequence always loads list position 3 instead.
  Scenes NextScene = Scenes::None;
  Selection_Elements Selection_UI;
  /// The vehicles in display order; the position is the vehicle number.
  std::vector<PlayerAttributes> Players;
  /// Shows the current vehicle's Name; optional.
  rw::Ref<rw::Text> NameText;
  /// Editor data only; nothing reads it.
  std::int32_t SequenceID = 0;

  void start() override;
  void update() override;

  void Previous();
  void Next();
  void PlayLevel();
  void BackBtn();

  /// Position in Players of the vehicle shown.
  std::int32_t CurrentIndex() const { return current; }

  /// The background load started by play, or null while choosing (for
  /// observers such as tests and the autopilot).
  std::shared_ptr<const rw::AsyncSceneLoad> LoadOperation() const { return async; }

  static void reflect(rw::ClassBuilder<ZEP_PlayerSelection>& c);

 private:
  void GetPlayerInfo();
  rw::Routine LevelStart();
  void ShowAds(std::int32_t id);

  std::shared_ptr<rw::AsyncSceneLoad> async;
  std::int32_t current = 0;
  bool warned_fill_bar_ = false;
};
