/*
 * Finds an enumeration value's name in its EnumNames table; a value without an entry gives its
 * number as text.
 */
#include "state/Scenes.h"

std::string scene_name(Scenes scene) {
  for (const auto& [value, name] : rw::EnumNames<Scenes>::values)
    if (value == scene) return name;
  return std::to_string(static_cast<int>(scene));
}

std::string reward_type_name(RewardTypes type) {
  for (const auto& [value, name] : rw::EnumNames<RewardTypes>::values)
    if (value == type) return name;
  return std::to_string(static_cast<int>(type));
}
