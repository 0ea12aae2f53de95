// StartNextScene: the splash screen. Records the screen settings the game
// wants, waits a while of game time and loads the next scene by list position.
#pragma once

#include <cstdint>

#include "engine/object.h"
#include "engine/registry.h"
#include "engine/routine.h"

class StartNextScene : public rw::Component {
 public:
  /// Scene-list position of the scene that follows the splash.
  std::int32_t mNextScene = 1;
  /// Seconds of game time the splash stays.
  float mPlaySceneInSeconds = 6;

  void start() override;

  static void reflect(rw::ClassBuilder<StartNextScene>& c);

 private:
  rw::Routine LoadNextScene();
};
