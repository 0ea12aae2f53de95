/*
 * Stores the wanted screen settings at start, then leaves the scene change to a timed routine.
 */
#include "menus/StartNextScene.h"

#include "engine/engine.h"
#include "engine/field_readers.h"

void StartNextScene::start() {
  // Only recorded: the front-end decides how a desktop window honours them.
  rw::ScreenSettings& screen = engine().screen();
  screen.sleep_timeout = -1;
  screen.width = 1280;
  screen.height = 720;
  screen.fullscreen = true;
  screen.resolution_set = true;
  // The routine suspends at its wait, so start returns without blocking; with the default value
  // the load is requested 6 seconds later.
  start_routine(LoadNextScene());
}

rw::Routine StartNextScene::LoadNextScene() {
  co_await rw::wait_seconds(mPlaySceneInSeconds);
  engine().load_scene(mNextScene);
}

void StartNextScene::reflect(rw::ClassBuilder<StartNextScene>& c) {
  c.field("mNextScene", &StartNextScene::mNextScene, rw::scene_index()).field("mPlaySceneInSeconds", &StartNextScene::mPlaySceneInSeconds);
}
