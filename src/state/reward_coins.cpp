#include "state/reward_coins.h"

#include <limits>
#include <string>

#include "engine/log.h"
#include "state/GameManager.h"
#include "state/SaveData.h"
#include "state/ZEP_SaveLoad.h"

bool add_reward_coins(std::int32_t amount) {
  // A reward may arrive on a screen before any scene has loaded the progress;
  // adding to a default record would overwrite the player's file.
  GameManager::Instance().EnsureProgressLoaded();
  SaveData* progress = SaveData::Instance.get();
  if (!progress) {
    rw::log_warning("Reward of " + std::to_string(amount) + " coins refused: no progress is loaded");
    return false;
  }
  const std::int64_t balance = static_cast<std::int64_t>(progress->Coins) + amount;
  if (balance < 0 || balance > std::numeric_limits<std::int32_t>::max()) {
    rw::log_warning("Reward of " + std::to_string(amount) + " coins refused: the balance of " +
                    std::to_string(progress->Coins) + " would become " + std::to_string(balance));
    return false;
  }
  progress->Coins = static_cast<std::int32_t>(balance);
  ZEP_SaveLoad::SaveProgress();
  return true;
}
