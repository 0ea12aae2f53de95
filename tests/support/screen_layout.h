// Where the shown UI falls on the screen, for layout tests of the shipped
// scenes at several window sizes: rects against rects, the letters of a text
// as the renderer lays them out (measured with the game's own font), and the
// check that the pieces a player tells apart — buttons, and texts outside a
// button — lie on the screen clear of one another.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/render/font.h"
#include "engine/ui/ui.h"
#include "support/game_fixture.h"

struct WindowSize {
  int w, h;
};
void PrintTo(const WindowSize& s, std::ostream* os);
/// From the smallest window the game is laid out for to a large desktop.
inline constexpr WindowSize kWindowSizes[] = {{800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}, {2560, 1440}};
/// "1280x720": the name of a test case of that size.
std::string window_size_name(const ::testing::TestParamInfo<WindowSize>& info);

/// "(x, y, w x h)" in whole pixels, for failure messages.
std::string describe(const rw::ScreenRect& r);
bool overlap(const rw::ScreenRect& a, const rw::ScreenRect& b);
/// `in` lies within `out`, `slack` pixels of rounding allowed.
bool inside(const rw::ScreenRect& in, const rw::ScreenRect& out, float slack = 0.5f);

/// A started game with the game's font loaded.
class LayoutTest : public GameTest {
 protected:
  struct Piece {
    std::string name;
    rw::ScreenRect rect;
  };

  void SetUp() override;

  /// Where the text's letters fall: broken into lines as the renderer breaks
  /// them, aligned in its rect and centred vertically.
  rw::ScreenRect ink(const rw::Text& t);
  static const rw::Button* button_above(const rw::GameObject& o);
  /// `o` is `root` or lies under it.
  static bool below(const rw::GameObject& o, const rw::GameObject& root);

  /// The shown buttons, and the shown texts outside a button, under `within`
  /// (the whole scene when null; `within` itself left out when
  /// `without_root`). As it gathers them it expects every text to fit its own
  /// rect, and a button's label its button.
  std::vector<Piece> pieces(const std::string& where, const rw::GameObject* within = nullptr,
                            bool without_root = false);
  /// Expects each piece on the screen and clear of every other.
  void expect_apart_on_screen(const std::vector<Piece>& pieces, const std::string& where);

  std::unique_ptr<rw::render::FontAtlas> font_;
};
