#include "state/GameManager.h"

#include <memory>

#include "engine/engine.h"
#include "engine/log.h"
#include "state/GameController.h"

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

GameController* GameManager::FindController(const char* operation) const {
  rw::Engine* engine = rw::Engine::current();
  rw::GameObject* holder = engine ? engine->find_with_tag("GameController") : nullptr;
  GameController* controller = holder ? holder->get_component<GameController>() : nullptr;
  if (!controller)
    rw::log_warning(std::string("GameManager.") + operation +
                    ": no game-play controller tagged \"GameController\" in the scene");
  return controller;
}

void GameManager::TaskComplete() {
  Objectives = Objectives - 1;
  if (GameController* c = FindController("TaskComplete")) c->OnLevelCheck();
}

void GameManager::GameLoose() {
  GameStatus = "Loose";
  if (GameController* c = FindController("GameLoose")) c->OnLevelCheck();
}

void GameManager::PauseTimer() {
  if (GameController* c = FindController("PauseTimer")) c->SetTimerPaused(true);
}

void GameManager::ResumeTimer() {
  if (GameController* c = FindController("ResumeTimer")) c->SetTimerPaused(false);
}

void GameManager::UpdateInventory() {}
