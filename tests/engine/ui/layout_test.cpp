/*
 * Checks the rects that widgets get from their anchors, pivot, position and size, as read back
 * through rect_of(). A table pairs each layout with a function that gives the expected rect for a
 * screen of w by h, and the whole table runs at a wide and a squarer screen size. The other tests
 * cover what the table leaves out: several widgets on one object, objects with no widget, the
 * canvas, and screen sizes that are refused.
 */
#include <functional>

#include "engine/log.h"

#include "ui_fixture.h"

using namespace rw;
using namespace rw::test;

namespace {

struct LayoutCase {
  const char* name;
  RectLayout layout;
  bool inside_inset_panel;  // parent: a panel 40 px in from the screen edges
  // Takes the screen size so that one row serves every screen. The result is in screen
  // coordinates, also for rows whose parent is the inset panel.
  std::function<ScreenRect(float w, float h)> expected;
};

RectLayout make(Vec2 amin, Vec2 amax, Vec2 pivot, Vec2 pos, Vec2 size) {
  RectLayout r;
  r.anchor_min = amin;
  r.anchor_max = amax;
  r.pivot = pivot;
  r.position = pos;
  r.size = size;
  return r;
}

// For example, TopRightOfInsetParent at 1280x720: the parent spans x 40 to 1240, the pivot puts
// the widget's right edge 10 px inside that at 1230, and its width of 100 makes x 1130, which is w
// - 150.
const LayoutCase kLayoutCases[] = {
    {"FullScreenStretch", stretch(), false, [](float w, float h) { return ScreenRect{0, 0, w, h}; }},
    {"TopBarStretchedAcross", make({0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 80}), false,
     [](float w, float h) { return ScreenRect{0, 0, w, 80}; }},
    {"BottomRightCorner", make({1, 1}, {1, 1}, {1, 1}, {-20, -20}, {200, 60}), false,
     [](float w, float h) { return ScreenRect{w - 220, h - 80, 200, 60}; }},
    {"CentredBelowMiddle", make({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 50}, {300, 100}), false,
     [](float w, float h) { return ScreenRect{w / 2 - 150, h / 2, 300, 100}; }},
    {"LeftHalfWithMargins", make({0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}), false,
     [](float w, float h) { return ScreenRect{10, 10, w / 2 - 20, h - 20}; }},
    {"TopRightOfInsetParent", make({1, 0}, {1, 0}, {1, 0}, {-10, 10}, {100, 50}), true,
     [](float w, float h) { return ScreenRect{w - 150, 50, 100, 50}; }},
    {"StretchedInInsetParent", stretch(10), true,
     [](float w, float h) { return ScreenRect{50, 50, w - 100, h - 100}; }},
};

struct Screen {
  int w, h;
};

class LayoutAtScreenSize : public UiFixture, public ::testing::WithParamInterface<Screen> {};

TEST_P(LayoutAtScreenSize, AnchorsFollowTheScreenShape) {
  const Screen s = GetParam();
  ui.set_screen_size(s.w, s.h);
  Panel* inset = add<Panel>("Inset", stretch(40));
  for (const LayoutCase& c : kLayoutCases) {
    SCOPED_TRACE(c.name);
    // Widgets of earlier rows stay in place; a rect depends on its parent and not on its siblings,
    // so they don't disturb later rows.
    Panel* p = add<Panel>(c.name, c.layout, c.inside_inset_panel ? &inset->game_object() : nullptr);
    const ScreenRect want = c.expected(float(s.w), float(s.h));
    const ScreenRect got = ui.rect_of(*p);
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.width, want.width);
    EXPECT_FLOAT_EQ(got.height, want.height);
  }
}

INSTANTIATE_TEST_SUITE_P(WideAndSquarish, LayoutAtScreenSize, ::testing::Values(Screen{1280, 720}, Screen{1024, 768}),
                         [](const auto& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

using Layout = UiFixture;

TEST_F(Layout, WidgetsOnOneObjectShareItsFirstWidgetsRect) {
  Image* face = add<Image>("PlayBtn", place(100, 200, 240, 80));
  Button* b = face->game_object().add_component<Button>();
  b->rect = place(0, 0, 10, 10);  // not the object's rect: the image came first
  EXPECT_EQ(ui.rect_of(*b), (ScreenRect{100, 200, 240, 80}));
}

TEST_F(Layout, ObjectsWithoutWidgetsPassTheirParentsRectThrough) {
  Panel* panel = add<Panel>("Panel", place(100, 100, 400, 300));
  // Has no widget and so no rect of its own; the label's {10, 20} counts from the panel's corner
  // at {100, 100}.
  GameObject* group = engine.create_object("Group", &panel->game_object());
  Text* t = add<Text>("Label", place(10, 20, 50, 30), group);
  EXPECT_EQ(ui.rect_of(*t), (ScreenRect{110, 120, 50, 30}));
}

TEST_F(Layout, CanvasCoversTheScreenWhateverItsRect) {
  ui.set_screen_size(1024, 768);
  // If this small rect were used, the stretched text below would come out 10 px wide and not as
  // wide as the screen.
  Canvas* canvas = add<Canvas>("Canvas", place(5, 5, 10, 10));
  Text* t = add<Text>("Title", stretch(), &canvas->game_object());
  EXPECT_EQ(ui.rect_of(*t), (ScreenRect{0, 0, 1024, 768}));
}

TEST_F(Layout, NonPositiveScreenSizeIsIgnoredWithAWarning) {
  ui.set_screen_size(800, 600);
  LogCapture log;
  // One bad dimension refuses the whole call, so the valid height of 600 must not be taken over by
  // itself.
  ui.set_screen_size(0, 600);
  EXPECT_TRUE(log.contains(LogLevel::Warning, "ui: screen size 0x600 ignored"));
  EXPECT_EQ(ui.screen_width(), 800);
  EXPECT_EQ(ui.screen_height(), 600);
}

}  // namespace
