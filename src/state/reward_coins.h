// reward_coins: coins granted by the host (a custom reward) go into the
// player's balance and are saved at once, so the store can spend them.
// Main thread only. Depends on: state (GameManager, SaveData, ZEP_SaveLoad).
#pragma once

#include <cstdint>

/// Adds `amount` (negative takes coins away) to SaveData::Instance Coins and
/// saves. An amount that would take the balance below 0 or past the 32-bit
/// range is refused with a warning and changes nothing; false then. Loads the
/// progress first when no scene has yet, as the first scene would.
bool add_reward_coins(std::int32_t amount);
