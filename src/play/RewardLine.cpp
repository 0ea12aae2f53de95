/*
 * Rebuilds the reward text from the controller's state each time its object is enabled.
 */
#include "play/RewardLine.h"

#include <string>

#include "engine/field_readers.h"
#include "engine/ui/ui.h"
#include "play/ZEP_GameController.h"

void RewardLine::on_enable() {
  auto* line = game_object().get_component<rw::Text>();
  if (!line) return;
  // Cleared before the checks, so that each later return leaves an empty line instead of an
  // earlier level's text.
  line->text.clear();
  rw::GameObject* holder = Controller.get();
  const auto* gc = holder ? holder->get_component<ZEP_GameController>() : nullptr;
  // Current counts from 1: with three levels, 1 to 3 pass and 3 reads Levels[2].
  if (!gc || gc->Current < 1 || size_t(gc->Current) > gc->Levels.size()) return;
  const Level_Data& level = gc->Levels[size_t(gc->Current) - 1];
  // The entry at the level's own position decides the rewards' types, as when they were computed.
  if (!level.GiveReward || size_t(gc->Current) > level.RewardLevels.size()) return;
  const std::vector<Reward_Info>& rewards = level.RewardLevels[size_t(gc->Current) - 1].RewardInfo;
  if (rewards.empty()) return;
  line->text = "Reward: " + std::to_string(gc->Rewardamount) + " " + reward_type_name(rewards.back().RewardType);
}

void RewardLine::reflect(rw::ClassBuilder<RewardLine>& c) { c.field("Controller", &RewardLine::Controller); }
