// The game-play scene's touch controls where a player's thumbs rest: steering
// bottom-left, pedals bottom-right, none over the objective text, the timer or
// another HUD button, at the screen shapes phones and windows have; and shown
// in a level when a finger was the last input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input_map.h"
#include "levels/level_fixture.h"

namespace {

using levels_test::LevelFixture;
using rw::ScreenRect;

// The comparisons are strict, so rectangles that share just an edge do not overlap: with a
// spanning x 0 to 10 and b starting at x 10, b.x < a.x + a.width is 10 < 10 and fails.
bool overlap(const ScreenRect& a, const ScreenRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

struct Screen {
  int width, height;
  bool task_buttons_clear;  // wide enough that the task buttons (bottom centre) are clear too
};

class TouchLayout : public LevelFixture, public ::testing::WithParamInterface<Screen> {
 protected:
  // Goes through the engine's objects by name; if two share a name, the later one wins. A missing
  // object or widget records a failure with the name and gives an empty rectangle, so the test
  // goes on instead of following a null pointer.
  ScreenRect rect_of(const char* name) {
    rw::GameObject* o = nullptr;
    for (rw::GameObject* each : engine().objects())
      if (each->name() == name) o = each;
    EXPECT_NE(o, nullptr) << name;
    if (!o) return {};
    auto* w = o->get_component<rw::Widget>();
    EXPECT_NE(w, nullptr) << name;
    return w ? ui().rect_of(*w) : ScreenRect{};
  }
};

TEST_P(TouchLayout, SteeringSitsBottomLeftAndThePedalsBottomRightClearOfTheTextsAndButtons) {
  start_level(1);
  const Screen screen = GetParam();
  ui().set_screen_size(screen.width, screen.height);
  const float w = float(screen.width), h = float(screen.height);

  const std::vector<const char*> steering = {"SteerLeftBtn", "SteerRightBtn"};
  const std::vector<const char*> pedals = {"ForwardBtn", "BrakeBtn", "BackwardBtn"};
  std::vector<const char*> touch = steering;
  touch.insert(touch.end(), pedals.begin(), pedals.end());
  touch.push_back("RecoverBtn");

  for (const char* name : steering) {
    const ScreenRect r = rect_of(name);
    EXPECT_LE(r.x + r.width, w / 2) << name << " in the left half";
    EXPECT_GE(r.y, h / 2) << name << " in the lower half";
  }
  for (const char* name : pedals) {
    const ScreenRect r = rect_of(name);
    EXPECT_GE(r.x, w / 2) << name << " in the right half";
    EXPECT_GE(r.y, h / 2) << name << " in the lower half";
  }

  std::vector<const char*> keep_clear = {"InstructionText", "Timer", "PauseBtn", "HelpBtn", "CameraBtn"};
  // At 1024x768 the flag is false, so overlap with the three task buttons is left unchecked there;
  // the five names above are checked at every size.
  if (screen.task_buttons_clear)
    keep_clear.insert(keep_clear.end(), {"SprinklerBtn", "UnloadBtn", "LampBtn"});
  for (size_t i = 0; i < touch.size(); ++i) {
    const ScreenRect r = rect_of(touch[i]);
    EXPECT_GE(r.x, 0) << touch[i];
    EXPECT_LE(r.x + r.width, w) << touch[i];
    EXPECT_LE(r.y + r.height, h) << touch[i];
    for (const char* other : keep_clear) EXPECT_FALSE(overlap(r, rect_of(other))) << touch[i] << " over " << other;
    // Starting at i + 1 compares each pair once: six touch controls give 15 pairs, and none is
    // compared with itself.
    for (size_t j = i + 1; j < touch.size(); ++j)
      EXPECT_FALSE(overlap(r, rect_of(touch[j]))) << touch[i] << " over " << touch[j];
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, TouchLayout,
                         ::testing::Values(Screen{1280, 720, true}, Screen{1920, 1080, true},
                                           Screen{2400, 1080, true}, Screen{1024, 768, false}),
                         [](const auto& info) {
                           // Gives names such as 1280x720; GoogleTest accepts only letters, digits
                           // and underscores here, and the names must differ.
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

class TouchInLevel : public LevelFixture {};

TEST_F(TouchInLevel, ALevelShowsItsTouchControlsOnlyWhenAFingerWasTheLastInput) {
  for (bool touched : {false, true}) {
    // A new InputMap per pass, so the pass without a touch starts from a map that has handled no
    // event.
    rw::InputMap map;
    if (touched) {
      rw::render::WindowEvent tap;
      tap.type = rw::render::WindowEvent::Type::FingerDown;
      tap.x_px = tap.y_px = 1;
      map.handle(tap, engine(), ui());
      // The finger is lifted before the level starts, so what shows the controls is the memory of
      // the last input, not a finger still down.
      tap.type = rw::render::WindowEvent::Type::FingerUp;
      map.handle(tap, engine(), ui());
    }
    start_level(1);  // a scene loaded after the touch
    // Called after the load, because the controls to show or hide belong to the scene just
    // started.
    map.sync_touch_controls(engine());
    EXPECT_EQ(shown("SteerLeftBtn"), touched);
    EXPECT_EQ(shown("BrakeBtn"), touched);
    EXPECT_TRUE(shown("ForwardBtn")) << "the pedals are always there: the keys press them too";
  }
}

}  // namespace
