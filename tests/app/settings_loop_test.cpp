// The player's settings in the running game loop: the key bindings are read at
// the start of a run and again after the settings panel saves, and a key the
// panel waits for goes to the panel alone.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/game_loop.h"
#include "engine/data_folder.h"
#include "engine/prefs.h"
#include "engine/render/null_renderer.h"
#include "support/game_fixture.h"
#include "support/process_state.h"

namespace rw {
namespace {

// The scripted front-end draws at the NullRenderer's 1280 x 720.
class SettingsInTheLoop : public GameRunTest {
 protected:
  /// Level 1 played by nobody for `frames` frames.
  Options options(long long frames) const {
    Options o = run_options();
    o.level = 1;
    o.frames = frames;
    return o;
  }
  std::filesystem::path data_dir() const { return dir_.path / "data"; }
  void write_preferences(const std::string& json) {
    std::filesystem::create_directories(data_dir());
    std::ofstream(data_dir() / kPreferencesFileName) << json;
  }
};

struct StoredKeyCase {
  const char* name;
  const char* preferences;
  render::Key pressed;
  bool pauses;
};

void PrintTo(const StoredKeyCase& c, std::ostream* os) { *os << c.name; }

class StoredPauseKey : public SettingsInTheLoop, public ::testing::WithParamInterface<StoredKeyCase> {};

TEST_P(StoredPauseKey, ARunStartsWithTheKeysTheSettingsStore) {
  const StoredKeyCase& c = GetParam();
  write_preferences(c.preferences);
  ScriptedFrontEnd front;
  front.key_at(140, c.pressed);
  EXPECT_EQ(run(options(150), front), 0);
  EXPECT_EQ(front.renderer_.shows_text("Paused"), c.pauses);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredPauseKey,
    ::testing::Values(StoredKeyCase{"DefaultEscape", "{}", render::Key::Escape, true},
                      StoredKeyCase{"MovedToK", R"({"Key.Pause": "K"})", render::Key::K, true},
                      StoredKeyCase{"EscapeFreedByTheMove", R"({"Key.Pause": "K"})", render::Key::Escape, false},
                      StoredKeyCase{"DamagedValueMeansTheDefault", R"({"Key.Pause": 7})", render::Key::Escape, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsInTheLoop, AKeyBoundInThePausePanelsSettingsIsThePanelsAndThenTheGamesAtOnce) {
  // At 1280 x 720: the pause card's Settings button, the Pause row's key and the Close button.
  constexpr float kSettingsBtn[] = {640, 542}, kPauseKeyRow[] = {930, 433}, kClose[] = {640, 599};
  for (bool resume_with_new_key : {false, true}) {
    reset_process_state();
    std::filesystem::remove_all(data_dir());
    ScriptedFrontEnd front;
    front.key_at(140, render::Key::Escape);  // paused by the default key
    front.click_at(145, kSettingsBtn[0], kSettingsBtn[1]);
    front.click_at(150, kPauseKeyRow[0], kPauseKeyRow[1]);
    front.key_at(155, render::Key::K);  // for the panel: it binds K and does not resume
    front.click_at(160, kClose[0], kClose[1]);
    front.key_at(165, render::Key::Escape);  // no longer the pause key: still paused
    if (resume_with_new_key) front.key_at(170, render::Key::K);
    EXPECT_EQ(run(options(180), front), 0);
    EXPECT_FALSE(front.renderer_.shows_text("Press a key")) << "the panel is closed";
    EXPECT_EQ(front.renderer_.shows_text("Paused"), !resume_with_new_key) << "K pressed again: " << resume_with_new_key;
    Preferences prefs(data_dir() / kPreferencesFileName);
    EXPECT_EQ(prefs.get_string("Key.Pause"), "K");
  }
}

TEST_F(SettingsInTheLoop, TheRenderScaleIsTheStoredOneAtStartAndFollowsThePanelsChanges) {
  struct Case {
    const char* preferences;
    int scale_clicks;  // on the pause panel's settings: Auto -> 100 % -> 75 % -> 50 % -> Auto
    float automatic;   // the renderer's own choice
    float drawn_at;
  } cases[] = {{"{}", 0, 0.75f, 0.75f},
               {R"({"RenderScale": 50})", 0, 0.75f, 0.5f},
               {R"({"RenderScale": 60})", 0, 0.75f, 0.75f},
               {"{}", 1, 0.75f, 1.0f},
               {"{}", 2, 1.0f, 0.75f},
               {"{}", 3, 0.75f, 0.5f},
               {R"({"RenderScale": 50})", 1, 0.75f, 0.75f}};
  // At 1280 x 720: the pause card's Settings button and the render scale's button.
  constexpr float kSettingsBtn[] = {640, 542}, kScaleBtn[] = {465, 452};
  for (const Case& c : cases) {
    reset_process_state();
    std::filesystem::remove_all(data_dir());
    write_preferences(c.preferences);
    ScriptedFrontEnd front;
    front.renderer_.set_automatic_render_scale(c.automatic);
    if (c.scale_clicks > 0) {
      front.key_at(100, render::Key::Escape);
      front.click_at(105, kSettingsBtn[0], kSettingsBtn[1]);
      for (int i = 0; i < c.scale_clicks; ++i) front.click_at(110 + i, kScaleBtn[0], kScaleBtn[1]);
    }
    EXPECT_EQ(run(options(120), front), 0);
    EXPECT_FLOAT_EQ(front.renderer_.render_scale(), c.drawn_at)
        << c.preferences << ", clicks " << c.scale_clicks << ", automatic " << c.automatic;
  }
}

}  // namespace
}  // namespace rw
