// The settings panel as shipped, laid out at window sizes from 800x600 to
// 2560x1440 over the main menu and the pause panel: it lies on the screen,
// nothing in it overlaps, and every text fits its place (measured with the
// game's own font), also while a key row waits and with a refusal shown; its
// opening buttons overlap nothing of their screens.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/render/font.h"
#include "engine/ui/ui.h"
#include "menus/SettingsPanel.h"
#include "state/GameManager.h"
#include "support/game_fixture.h"

namespace {

struct Size {
  int w, h;
};
void PrintTo(const Size& s, std::ostream* os) { *os << s.w << "x" << s.h; }
const Size kSizes[] = {{800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}, {2560, 1440}};

std::string describe(const rw::ScreenRect& r) {
  return "(" + std::to_string(int(r.x)) + ", " + std::to_string(int(r.y)) + ", " + std::to_string(int(r.width)) +
         " x " + std::to_string(int(r.height)) + ")";
}
bool overlap(const rw::ScreenRect& a, const rw::ScreenRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
bool inside(const rw::ScreenRect& in, const rw::ScreenRect& out, float slack = 0.5f) {
  return in.x >= out.x - slack && in.y >= out.y - slack && in.x + in.width <= out.x + out.width + slack &&
         in.y + in.height <= out.y + out.height + slack;
}

class SettingsLayout : public GameTest, public ::testing::WithParamInterface<Size> {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    font_ = rw::render::FontAtlas::load(&error);
    ASSERT_TRUE(font_) << error;
  }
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

  /// Where the text's letters fall, as the renderer lays them out.
  rw::ScreenRect ink(const rw::Text& t) {
    const rw::ScreenRect r = ui().rect_of(t);
    const bool wrap = t.text.find('\n') == std::string::npos;
    const auto lines = font_->break_lines(t.text, t.font_size, t.bold, wrap ? r.width : 0);
    float w = 0;
    for (const auto& line : lines) w = std::max(w, font_->measure(line, t.font_size, t.bold).width_px);
    const float h = float(lines.size()) * font_->line_height(t.font_size);
    float x = r.x + (r.width - w) / 2;
    if (t.alignment == rw::TextAlign::Left) x = r.x;
    if (t.alignment == rw::TextAlign::Right) x = r.x + r.width - w;
    return {x, r.y + (r.height - h) / 2, w, h};
  }
  static const rw::Button* button_above(const rw::GameObject& o) {
    for (const rw::GameObject* p = o.parent(); p; p = p->parent())
      if (auto* b = p->get_component<rw::Button>()) return b;
    return nullptr;
  }
  static bool below(const rw::GameObject& o, const rw::GameObject& root) {
    for (const rw::GameObject* p = &o; p; p = p->parent())
      if (p == &root) return true;
    return false;
  }

  /// The panel's buttons and free texts lie on the screen apart from one
  /// another; every text fits its rect, and a label its button.
  void expect_clean_panel(const std::string& where) {
    rw::GameObject* panel = engine().find("SettingsPanel");
    ASSERT_NE(panel, nullptr) << where << ": the panel is open";
    struct Piece {
      std::string name;
      rw::ScreenRect rect;
    };
    std::vector<Piece> pieces;
    for (rw::GameObject* o : engine().objects()) {
      if (!o->active_in_hierarchy() || !below(*o, *panel) || o == panel) continue;
      const rw::Button* owner = button_above(*o);
      if (auto* t = o->get_component<rw::Text>(); t && !t->text.empty()) {
        const rw::ScreenRect letters = ink(*t);
        EXPECT_TRUE(inside(letters, ui().rect_of(*t)))
            << where << ": \"" << t->text << "\" " << describe(letters) << " overflows " << describe(ui().rect_of(*t));
        if (owner)
          EXPECT_TRUE(inside(letters, ui().rect_of(*owner))) << where << ": \"" << t->text << "\" spills off its button";
        else
          pieces.push_back({"\"" + t->text + "\"", letters});
      }
      if (auto* b = o->get_component<rw::Button>(); b && !owner) pieces.push_back({o->name(), ui().rect_of(*b)});
    }
    ASSERT_GT(pieces.size(), 20u);
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_TRUE(inside(pieces[i].rect, ui().screen_rect())) << where << ": " << pieces[i].name << " off the screen";
      for (size_t j = i + 1; j < pieces.size(); ++j)
        EXPECT_FALSE(overlap(pieces[i].rect, pieces[j].rect))
            << where << ": " << pieces[i].name << " " << describe(pieces[i].rect) << " overlaps " << pieces[j].name
            << " " << describe(pieces[j].rect);
    }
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

  std::unique_ptr<rw::render::FontAtlas> font_;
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

INSTANTIATE_TEST_SUITE_P(WindowSizes, SettingsLayout, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

}  // namespace
