// GameController: what the game state asks of the game-play controller.
//
// GameManager forwards task completions, a lost level and timer pause/resume
// to the component implementing this on the object tagged "GameController";
// the game-play controller implements it, so the dependency points one way.
#pragma once

class GameController {
 public:
  virtual ~GameController() = default;
  /// The objective count or the outcome changed; check the level.
  virtual void OnLevelCheck() = 0;
  virtual void SetTimerPaused(bool paused) = 0;
};
