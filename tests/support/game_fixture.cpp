/*
 * Starts a complete game inside the test process, steps it frame by frame, and feeds the run loop
 * with scripted window events. The data folder override and the process-wide state outlive a
 * single test, so each fixture clears them around it. Scripted events wait in a queue that
 * poll_event empties as the frame count reaches them.
 */
#include "support/game_fixture.h"

#include "engine/data_folder.h"
#include "state/GameManager.h"
#include "support/input_events.h"
#include "support/process_state.h"

#ifndef RW_TEST_ASSETS
#error "RW_TEST_ASSETS names the assets folder"
#endif

namespace {
constexpr const char* kTestAssetsDir = RW_TEST_ASSETS;
}  // namespace

void GameTest::SetUp() {
  // Set before the game is built, so that its start already works on the test's own folder.
  rw::set_data_folder_override(data_.path);
  reset_process_state();
  rw::GameConfig config;
  config.assets_dir = kTestAssetsDir;
  config.host = host_;
  game_ = std::make_unique<rw::Game>(std::move(config));
  std::string error;
  ASSERT_TRUE(game_->start(error)) << error;
}

void GameTest::TearDown() {
  // The game goes first, so that it is destroyed while its data folder and the shared state are
  // still in place.
  game_.reset();
  reset_process_state();
  rw::set_data_folder_override({});
}

void GameTest::frames(int n) {
  for (int i = 0; i < n; ++i) game_->step(1.0f / 60.0f);
}

SaveData& GameTest::fresh_progress() {
  GameManager::Instance().Initialized = true;
  SaveData::Instance = std::make_shared<SaveData>();
  return *SaveData::Instance;
}

void GameTest::open_scene(const char* scene) {
  ASSERT_TRUE(engine().load_scene_now(engine().scene_index_of(scene))) << scene;
  frames(1);
}

bool GameTest::click(const std::string& name) {
  rw::GameObject* o = engine().find(name);
  if (!o) return false;
  auto at = ui().center_of(*o->get_component<rw::Button>());
  return at && ui().click_at(*at);
}

void ScriptedFrontEnd::key_at(long long frame, rw::render::Key key) {
  at_frame(frame, key_down(key));
  at_frame(frame, key_up(key));
}

void ScriptedFrontEnd::click_at(long long frame, float x, float y) {
  rw::render::WindowEvent ev;
  ev.type = rw::render::WindowEvent::Type::MouseDown;
  ev.x_px = x;
  ev.y_px = y;
  // at_frame takes the event by value, so the same object can be changed and queued again as the
  // release.
  at_frame(frame, ev);
  ev.type = rw::render::WindowEvent::Type::MouseUp;
  at_frame(frame, ev);
}

// Looks at the front of the queue alone, so events must be scripted in frame order: one for frame
// 5 queued behind one for frame 10 waits until frame 10. The count advances in present().
bool ScriptedFrontEnd::poll_event(rw::render::WindowEvent& ev) {
  if (script_.empty() || script_.front().first > frame_) return false;
  ev = script_.front().second;
  script_.pop_front();
  return true;
}

void GameRunTest::SetUp() { reset_process_state(); }

void GameRunTest::TearDown() {
  rw::set_data_folder_override({});
  reset_process_state();
}

rw::Options GameRunTest::run_options(const std::string& data) const {
  rw::Options o;
  o.host = "none";
  o.mute = true;
  o.data_dir = (dir_.path / data).string();
  o.assets_dir = kTestAssetsDir;
  return o;
}

int GameRunTest::run(const rw::Options& o, rw::FrontEnd& front) { return rw::run_game(o, "roadworks", front, out_); }
