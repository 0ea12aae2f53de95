/*
 * Checks that the texts and buttons on screen fit and stay apart, using rectangles in screen
 * coordinates. pieces() walks the active objects, reports text that spills out of its box or
 * button, and returns the remaining rectangles for expect_apart_on_screen() to compare with the
 * screen and with each other. Text on a button is left out of that list, since it would count as
 * overlapping the button. Measuring needs font_, which SetUp loads once the game has started.
 */
#include "support/screen_layout.h"

#include <algorithm>

void PrintTo(const WindowSize& s, std::ostream* os) { *os << s.w << "x" << s.h; }

std::string window_size_name(const ::testing::TestParamInfo<WindowSize>& info) {
  return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
}

std::string describe(const rw::ScreenRect& r) {
  return "(" + std::to_string(int(r.x)) + ", " + std::to_string(int(r.y)) + ", " + std::to_string(int(r.width)) +
         " x " + std::to_string(int(r.height)) + ")";
}

// The comparisons are strict, so rectangles that merely touch do not overlap: one from x 0 to 10
// and one starting at 10 are apart.
bool overlap(const rw::ScreenRect& a, const rw::ScreenRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// `slack` widens `out` on all four sides; with a slack of 1, a left edge at -0.5 still fits a box
// that starts at 0.
bool inside(const rw::ScreenRect& in, const rw::ScreenRect& out, float slack) {
  return in.x >= out.x - slack && in.y >= out.y - slack && in.x + in.width <= out.x + out.width + slack &&
         in.y + in.height <= out.y + out.height + slack;
}

void LayoutTest::SetUp() {
  GameTest::SetUp();
  // A failed ASSERT returns from GameTest::SetUp alone, so without this check the code would go on
  // after a failed start.
  if (HasFatalFailure()) return;
  std::string error;
  font_ = rw::render::FontAtlas::load(&error);
  ASSERT_TRUE(font_) << error;
}

// Works out where the letters fall inside the text's box. Text with its own line breaks is passed
// a width of 0 instead of the box's width. The block is centred vertically, and horizontally
// unless aligned: in a box at x 100 that is 200 wide, a widest line of 80 starts at 160, or at 100
// for left and 220 for right.
rw::ScreenRect LayoutTest::ink(const rw::Text& t) {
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

// The search starts at the parent, so a button is not taken for its own owner and pieces() can
// still list it.
const rw::Button* LayoutTest::button_above(const rw::GameObject& o) {
  for (const rw::GameObject* p = o.parent(); p; p = p->parent())
    if (auto* b = p->get_component<rw::Button>()) return b;
  return nullptr;
}

// `root` counts as below itself, which is why pieces() needs without_root to leave it out.
bool LayoutTest::below(const rw::GameObject& o, const rw::GameObject& root) {
  for (const rw::GameObject* p = &o; p; p = p->parent())
    if (p == &root) return true;
  return false;
}

std::vector<LayoutTest::Piece> LayoutTest::pieces(const std::string& where, const rw::GameObject* within,
                                                  bool without_root) {
  std::vector<Piece> out;
  for (rw::GameObject* o : engine().objects()) {
    if (!o->active_in_hierarchy() || (within && !below(*o, *within)) || (without_root && o == within)) continue;
    const rw::Button* owner = button_above(*o);
    if (auto* t = o->get_component<rw::Text>(); t && !t->text.empty()) {
      const rw::ScreenRect letters = ink(*t);
      EXPECT_TRUE(inside(letters, ui().rect_of(*t)))
          << where << ": \"" << t->text << "\" " << describe(letters) << " overflows " << describe(ui().rect_of(*t));
      if (owner)
        EXPECT_TRUE(inside(letters, ui().rect_of(*owner))) << where << ": \"" << t->text << "\" spills off its button";
      else
        out.push_back({"\"" + t->text + "\"", letters});
    }
    // A button nested in another button is left out, as the two would be reported as overlapping.
    if (auto* b = o->get_component<rw::Button>(); b && !owner) out.push_back({o->name(), ui().rect_of(*b)});
  }
  return out;
}

void LayoutTest::expect_apart_on_screen(const std::vector<Piece>& pieces, const std::string& where) {
  const rw::ScreenRect screen = ui().screen_rect();
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_TRUE(inside(pieces[i].rect, screen)) << where << ": " << pieces[i].name << " off the screen";
    // Starting at i + 1 compares each pair once and no piece with itself.
    for (size_t j = i + 1; j < pieces.size(); ++j)
      EXPECT_FALSE(overlap(pieces[i].rect, pieces[j].rect))
          << where << ": " << pieces[i].name << " " << describe(pieces[i].rect) << " overlaps " << pieces[j].name
          << " " << describe(pieces[j].rect);
  }
}
