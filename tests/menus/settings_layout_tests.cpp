// The settings panel as shipped, laid out at window sizes from 800x600 to
// 2560x1440 over the main menu and the pause panel: it lies on the screen,
// nothing in it overlaps, and every text fits its place (measured with the
// game's own font), also while a key row waits and with a refusal shown; its
// opening buttons overlap nothing of their screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/ui.h"
#include "menus/SettingsPanel.h"
#include "state/GameManager.h"
#include "support/screen_layout.h"

namespace {

class SettingsLayout : public LayoutTest, public ::testing::WithParamInterface<WindowSize> {
 protected:
  void open(const char* scene) {
    fresh_progress();
    GameManager::Instance().CurrentLevel = 1;
    ui().set_screen_size(GetParam().w, GetParam().h);
    open_scene(scene);
  }
  void click(const char* name) {
    ASSERT_NE(engine().find(name), nullptr) << name;
    ASSERT_TRUE(GameTest::click(name)) << name;
    frames(1);
  }

  /// The panel's buttons and free texts lie on the screen apart from one
  /// another; every text fits its rect, and a label its button.
  void expect_clean_panel(const std::string& where) {
    rw::GameObject* panel = engine().find("SettingsPanel");
    ASSERT_NE(panel, nullptr) << where << ": the panel is open";
    const std::vector<Piece> shown = pieces(where, panel, /*without_root=*/true);
    ASSERT_GT(shown.size(), 20u);
    expect_apart_on_screen(shown, where);
  }
  /// The opening button overlaps no other button shown on its screen (the
  /// objects under `screen`).
  void expect_opener_apart(const char* screen) {
    rw::GameObject* opener = engine().find("SettingsBtn");
    rw::GameObject* root = engine().find(screen);
    ASSERT_TRUE(opener && root) << screen;
    const rw::ScreenRect r = ui().rect_of(*opener->get_component<rw::Button>());
    EXPECT_TRUE(inside(r, ui().screen_rect())) << screen;
    for (rw::Button* b : engine().find_objects_of_type<rw::Button>()) {
      const rw::GameObject& o = b->game_object();
      if (&o == opener || !b->shown() || button_above(o) || !below(o, *root)) continue;
      EXPECT_FALSE(overlap(r, ui().rect_of(*b))) << screen << ": overlaps " << o.name();
    }
  }
};

TEST_P(SettingsLayout, OverTheMainMenuEverythingStaysApartAndFits) {
  open("MainMenu");
  expect_opener_apart("Canvas");
  click("SettingsBtn");
  expect_clean_panel("main menu");
  // The longest messages: waiting for the longest label, then a refusal.
  click("key_Ok");
  expect_clean_panel("waiting for a key");
  auto* panel = engine().find("Settings")->get_component<SettingsPanel>();
  ASSERT_TRUE(panel->KeyPressed("RightShift"));  // the widest key name, on its button
  click("key_Camera");
  ASSERT_TRUE(panel->KeyPressed("RightShift"));
  expect_clean_panel("a refusal shown");
}

TEST_P(SettingsLayout, OverThePausePanelEverythingStaysApartAndFits) {
  open("GamePlay");
  click("PauseBtn");
  expect_opener_apart("PauseMenu");
  click("SettingsBtn");
  expect_clean_panel("pause panel");
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, SettingsLayout, ::testing::ValuesIn(kWindowSizes),
                         window_size_name);

}  // namespace
