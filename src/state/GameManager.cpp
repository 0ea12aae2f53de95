/*
 * Holds the one game state and passes game events on to the scene's controller. A finished task or
 * a lost level first changes Objectives or GameStatus and only then calls OnLevelCheck, so the
 * controller finds the new value when it looks. Pausing and resuming change nothing here and are
 * only forwarded. Without a controller the state change still stands and a warning is logged.
 */
#include "state/GameManager.h"

#include <memory>

#include "engine/engine.h"
#include "engine/log.h"
#include "state/GameController.h"
#include "state/SaveData.h"
#include "state/ZEP_SaveLoad.h"

namespace {
std::unique_ptr<GameManager>& instance() {
  static std::unique_ptr<GameManager> gm;
  return gm;
}
}  // namespace

GameManager& GameManager::Instance() {
  auto& gm = instance();
  if (!gm) gm.reset(new GameManager());
  return *gm;
}

void GameManager::ResetForTests() { instance().reset(); }

GameController* GameManager::FindController(rw::Engine& engine, const char* operation) const {
  rw::GameObject* holder = engine.find_with_tag("GameController");
  GameController* controller = holder ? holder->get_component<GameController>() : nullptr;
  if (!controller)
    rw::log_warning(std::string("GameManager.") + operation +
                    ": no game-play controller tagged \"GameController\" in the scene");
  return controller;
}

// Initialized is set even when the load fell back to a new record, so a damaged or unreadable file
// is not tried again by the next scene's controller.
void GameManager::EnsureProgressLoaded() {
  if (Initialized) return;
  SaveData::Instance = std::make_shared<SaveData>();
  ZEP_SaveLoad::LoadProgress();
  Initialized = true;
}

void GameManager::TaskComplete(rw::Engine& engine) {
  Objectives = Objectives - 1;
  if (GameController* c = FindController(engine, "TaskComplete")) c->OnLevelCheck();
}

void GameManager::GameLoose(rw::Engine& engine) {
  GameStatus = "Loose";
  if (GameController* c = FindController(engine, "GameLoose")) c->OnLevelCheck();
}

void GameManager::PauseTimer(rw::Engine& engine) {
  if (GameController* c = FindController(engine, "PauseTimer")) c->SetTimerPaused(true);
}

void GameManager::ResumeTimer(rw::Engine& engine) {
  if (GameController* c = FindController(engine, "ResumeTimer")) c->SetTimerPaused(false);
}

void GameManager::UpdateInventory() {}
