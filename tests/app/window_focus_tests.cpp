// The window's focus and minimise notices as the game hears them: SDL's window
// events, pushed into a real window's queue (Xvfb when DISPLAY is unset),
// come out of poll_event as FocusLost; the others as before or not at all.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/window.h"
#include "testing/virtual_display.h"

namespace rw {
namespace {

struct Notice {
  const char* name;
  SDL_WindowEventID sdl;
  int focus_lost;  // FocusLost events heard
};

class WindowNotice : public ::testing::TestWithParam<Notice> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(render::shared_display(&error)) << error;
  }
};

TEST_P(WindowNotice, BecomesAFocusLossOnlyWhenTheWindowLosesTheFocusOrIsMinimised) {
  std::string error;
  render::WindowOptions options;
  options.width_px = 320;
  options.height_px = 200;
  auto window = render::Window::open(options, &error);
  ASSERT_TRUE(window) << error;
  render::WindowEvent e;
  while (window->poll_event(e)) {
  }  // what the window manager said on opening
  SDL_Event pushed{};
  pushed.type = SDL_WINDOWEVENT;
  pushed.window.event = GetParam().sdl;
  ASSERT_EQ(SDL_PushEvent(&pushed), 1) << SDL_GetError();
  int focus_lost = 0;
  while (window->poll_event(e)) focus_lost += e.type == render::WindowEvent::Type::FocusLost;
  EXPECT_EQ(focus_lost, GetParam().focus_lost);
}

INSTANTIATE_TEST_SUITE_P(Notices, WindowNotice,
                         ::testing::Values(Notice{"FocusLost", SDL_WINDOWEVENT_FOCUS_LOST, 1},
                                           Notice{"Minimised", SDL_WINDOWEVENT_MINIMIZED, 1},
                                           Notice{"FocusGained", SDL_WINDOWEVENT_FOCUS_GAINED, 0},
                                           Notice{"Moved", SDL_WINDOWEVENT_MOVED, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rw
