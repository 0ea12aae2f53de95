// The game-play screen as shipped: each button shows its icon, keeps its words
// where they fit, and the icon sits in its button apart from the words.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/ui.h"
#include "level_fixture.h"

namespace {

struct ButtonLook {
  const char* button;  // object name
  const char* icon;
  const char* label;  // "" where the icon stands alone
  const char* panel;  // the panel to open first, or null for the HUD
};

void PrintTo(const ButtonLook& c, std::ostream* os) { *os << c.button << " in " << (c.panel ? c.panel : "HUD"); }

const ButtonLook kLooks[] = {
    {"PauseBtn", "pause", "", nullptr},
    {"HelpBtn", "help", "", nullptr},
    {"CameraBtn", "camera", "Camera", nullptr},
    {"ForwardBtn", "forward", "Forward", nullptr},
    {"BackwardBtn", "reverse", "Reverse", nullptr},
    {"SprinklerBtn", "sprinkler", "Sprinkler", nullptr},
    {"UnloadBtn", "unload", "Unload", nullptr},
    {"LampBtn", "lamp", "Place lamp", nullptr},
    {"NextLevel", "next", "Next level", "LevelComplete"},
    {"RetryBtn", "retry", "Retry", "LevelComplete"},
    {"MainMenu", "home", "Main menu", "LevelComplete"},
    {"RetryBtn", "retry", "Retry", "LevelFailed"},
    {"ResumeBtn", "play", "Resume", "PauseMenu"},
};

bool inside(const rw::ScreenRect& in, const rw::ScreenRect& out) {
  return in.x >= out.x - 0.5f && in.y >= out.y - 0.5f && in.x + in.width <= out.x + out.width + 0.5f &&
         in.y + in.height <= out.y + out.height + 0.5f;
}

class HudLook : public levels_test::LevelFixture, public ::testing::WithParamInterface<ButtonLook> {};

TEST_P(HudLook, TheButtonShowsItsIconBesideItsWords) {
  const ButtonLook& c = GetParam();
  start_level(2);
  // Task buttons and panels wait for their moment; show them as the game would.
  rw::GameObject* shown = c.panel ? engine().find_any(c.panel) : engine().find_any(c.button);
  ASSERT_NE(shown, nullptr);
  shown->set_active(true);

  const rw::UiSnapshot shot = ui().snapshot();
  const rw::UiSnapshot::ButtonEntry* entry = nullptr;
  for (const auto& b : shot.buttons)
    if (b.object == c.button && (!c.panel || b.reachable)) entry = &b;
  ASSERT_NE(entry, nullptr) << c.button;
  EXPECT_EQ(entry->icon, c.icon);
  EXPECT_EQ(entry->label, c.label);
  EXPECT_TRUE(entry->reachable) << "nothing covers it";

  // Where the icon is drawn: inside the button, clear of the label's rect.
  rw::GameObject* button = nullptr;
  for (rw::GameObject* o : engine().objects())
    if (o->name() == c.button && o->active_in_hierarchy() && ui().rect_of(*o->get_component<rw::Button>()) == entry->rect)
      button = o;
  ASSERT_NE(button, nullptr);
  const rw::Icon* icon = nullptr;
  const rw::Text* label = nullptr;
  for (rw::GameObject* child : button->children()) {
    if (!icon) icon = child->get_component<rw::Icon>();
    if (!label) label = child->get_component<rw::Text>();
  }
  ASSERT_NE(icon, nullptr);
  const rw::ScreenRect icon_rect = ui().rect_of(*icon);
  EXPECT_TRUE(inside(icon_rect, entry->rect));
  EXPECT_GE(std::min(icon_rect.width, icon_rect.height), 28.0f) << "big enough to tap and read";
  if (*c.label) {
    ASSERT_NE(label, nullptr);
    const rw::ScreenRect words = ui().rect_of(*label);
    const bool apart = icon_rect.x + icon_rect.width <= words.x + 0.5f || icon_rect.y + icon_rect.height <= words.y + 0.5f;
    EXPECT_TRUE(apart) << "the icon lies left of or above its words";
  } else {
    EXPECT_EQ(label, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(GamePlay, HudLook, ::testing::ValuesIn(kLooks), [](const auto& info) {
  return std::string(info.param.button) + "_" + (info.param.panel ? info.param.panel : "HUD");
});

}  // namespace
