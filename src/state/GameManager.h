// GameManager: the one process-wide game state, created on first use and kept
// until the process ends; it carries the menus' choices from scene to scene.
#pragma once

#include <cstdint>
#include <string>

#include "engine/handle.h"
#include "engine/object.h"

class GameController;

class GameManager {
 public:
  /// The single GameManager; created on the first call.
  static GameManager& Instance();
  /// Tests: forgets the instance, so the next Instance() is a new one.
  static void ResetForTests();

  bool Initialized = false;
  std::int32_t CurrentLevel = 1;
  std::int32_t CurrentPlayer = 0;
  std::string GameStatus;
  std::int32_t Objectives = 0;
  std::int32_t SessionStatus = 0;
  float vehicleInput = 0;
  /// km/h, written every physics step by the vehicle physics.
  float vehicleSpeed = 0;
  bool canWater = false;
  bool buttonPressedStatus = false;
  bool textureMoveForward = false;
  bool textureMoveBackWord = false;
  rw::Ref<rw::GameObject> mainCamera;

  /// The scene controllers' shared start-up step, once per run: a new default
  /// record in SaveData::Instance, the save file loaded into it, Initialized
  /// set. Later calls do nothing.
  void EnsureProgressLoaded();

  // The operations below reach the game-play controller of `engine`'s scene.
  /// One objective of the current level is done.
  void TaskComplete(rw::Engine& engine);
  /// The level is lost.
  void GameLoose(rw::Engine& engine);
  void PauseTimer(rw::Engine& engine);
  void ResumeTimer(rw::Engine& engine);
  /// Called by the store after a purchase; nothing to do yet.
  void UpdateInventory();

 private:
  GameManager() = default;
  /// The controller on the object tagged "GameController", looked up on every
  /// call; logs a warning naming `operation` when there is none.
  GameController* FindController(rw::Engine& engine, const char* operation) const;
};
