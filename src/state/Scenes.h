// Scenes and RewardTypes: the game's two shared enumerations.
#pragma once

#include <string>
#include <utility>

#include "engine/registry.h"

/// Scene choice of the scene controllers. A controller loads the scene whose
/// name is the value's name; the values are not scene-list positions.
enum class Scenes { None = 0, MainMenu = 1, LevelSelection = 2, PlayerSelection = 3, GamePlay = 4 };

enum class RewardTypes { Coins = 0, Other = 1 };

/// The value's name, which is also the name of the scene it stands for.
std::string scene_name(Scenes scene);
std::string reward_type_name(RewardTypes type);

template <>
struct rw::EnumNames<Scenes> {
  static constexpr std::pair<Scenes, const char*> values[] = {{Scenes::None, "None"},
                                                               {Scenes::MainMenu, "MainMenu"},
                                                               {Scenes::LevelSelection, "LevelSelection"},
                                                               {Scenes::PlayerSelection, "PlayerSelection"},
                                                               {Scenes::GamePlay, "GamePlay"}};
};

template <>
struct rw::EnumNames<RewardTypes> {
  static constexpr std::pair<RewardTypes, const char*> values[] = {{RewardTypes::Coins, "Coins"},
                                                                    {RewardTypes::Other, "Other"}};
};
