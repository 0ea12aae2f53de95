/*
 * Settles which widget takes a click where several overlap, and when none does. Each test places
 * widgets, clicks a screen point, and compares the names in the fixture's clicks list, or the
 * result of click_at and hit_test, with what should lie on top there. Two tables vary one thing at
 * a time: what covers a button, and the state of the upper of two buttons.
 */
#include <functional>

#include "engine/log.h"
#include "ui_fixture.h"

using namespace rw;
using namespace rw::test;

namespace {

using HitTesting = UiFixture;

// First spans 100 to 300 across and 100 to 200 down, Second 150 to 350 and 150 to 250, so the
// point (200, 180) lies in both.
TEST_F(HitTesting, LaterSiblingIsOnTopOfEarlierOne) {
  button("First", place(100, 100, 200, 100));
  Button* second = button("Second", place(150, 150, 200, 100));
  ASSERT_TRUE(ui.click_at({200, 180}));
  EXPECT_EQ(clicks, (std::vector<std::string>{"Second"}));
  EXPECT_EQ(ui.hit_test({200, 180}), second);
}

TEST_F(HitTesting, HigherOrderIsOnTopWhateverTheSiblingPosition) {
  Button* first = button("First", place(100, 100, 200, 100));
  button("Second", place(150, 150, 200, 100));
  first->order = 1;
  ui.click_at({200, 180});
  EXPECT_EQ(clicks, (std::vector<std::string>{"First"}));
}

// The child is placed relative to its parent, so it covers 110 to 210 across and 110 to 160 down
// on screen.
TEST_F(HitTesting, ChildIsOnTopOfItsParent) {
  Button* parent = button("Parent", place(100, 100, 400, 300));
  button("Child", place(10, 10, 100, 50), &parent->game_object());
  ui.click_at({150, 130});  // inside the child
  ui.click_at({400, 300});  // parent only
  EXPECT_EQ(clicks, (std::vector<std::string>{"Child", "Parent"}));
}

// InTopLayer's own order is untouched and LaterRoot is the later sibling at the same place. Only
// the order of the root panel can decide for the child.
TEST_F(HitTesting, OrderOfARootPutsItsWholeSubtreeOnTop) {
  Panel* top = add<Panel>("TopLayer", stretch());
  top->order = 5;
  button("InTopLayer", place(100, 100, 100, 100), &top->game_object());
  button("LaterRoot", place(100, 100, 100, 100));
  ui.click_at({150, 150});
  EXPECT_EQ(clicks, (std::vector<std::string>{"InTopLayer"}));
}

TEST_F(HitTesting, ClickOutsideEveryWidgetTakesNothing) {
  button("Play", place(100, 100, 100, 100));
  EXPECT_FALSE(ui.click_at({50, 50}));
  EXPECT_FALSE(ui.click_at({200, 150}));  // the right edge is outside
  EXPECT_EQ(ui.hit_test({50, 50}), nullptr);
  EXPECT_TRUE(clicks.empty());
}

// What lies over a button decides whether the click reaches it.
struct CoverCase {
  const char* name;
  // Gets a bare object and adds the covering widget. The test sets the rect afterwards, so a case
  // need not lay it out.
  std::function<void(GameObject& cover)> make;
  bool reaches_button;
};
void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }


const CoverCase kCoverCases[] = {
    {"PanelMarkedAsClickTargetBlocks",
     [](GameObject& o) { o.add_component<Panel>()->raycast_target = true; }, false},
    {"LoadingImageMarkedAsClickTargetBlocks",
     [](GameObject& o) { o.add_component<Image>()->raycast_target = true; }, false},
    {"PanelNotMarkedLetsTheClickThrough", [](GameObject& o) { o.add_component<Panel>(); }, true},
    {"TextLetsTheClickThrough", [](GameObject& o) { o.add_component<Text>()->text = "Play"; }, true},
    {"HiddenBlockingPanelLetsTheClickThrough",
     [](GameObject& o) {
       o.add_component<Panel>()->raycast_target = true;
       o.set_active(false);
     },
     true},
    {"DisabledBlockingPanelLetsTheClickThrough",
     [](GameObject& o) {
       auto* p = o.add_component<Panel>();
       p->raycast_target = true;
       p->set_enabled(false);
     },
     true},
};

class WhatCoversAButton : public UiFixture, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(WhatCoversAButton, DecidesWhetherTheClickReachesIt) {
  const CoverCase& c = GetParam();
  Button* under = button("Under", place(100, 100, 200, 80));
  GameObject* cover = engine.create_object("Cover");
  c.make(*cover);
  // The cover was created after the button, so it is on top as the later sibling. Stretched, it
  // also lies over the button's centre, where the click goes.
  for (auto* w : cover->get_components<Widget>()) w->rect = stretch();
  EXPECT_EQ(ui.click_at(*ui.center_of(*under)), c.reaches_button);
  EXPECT_EQ(clicks.size(), c.reaches_button ? 1u : 0u);
}

// The case name becomes part of the gtest name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Covers, WhatCoversAButton, ::testing::ValuesIn(kCoverCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A button over another: which of them, if any, takes the click.
struct TopButtonCase {
  const char* name;
  std::function<void(Button& top)> change;
  const char* clicked;  // nullptr: no click at all
};
void PrintTo(const TopButtonCase& c, std::ostream* os) { *os << c.name; }


const TopButtonCase kTopButtonCases[] = {
    {"ShownAndInteractableTakesIt", [](Button&) {}, "Top"},
    {"HiddenTakesNone", [](Button& b) { b.game_object().set_active(false); }, "Under"},
    {"UnderAHiddenParentTakesNone", [](Button& b) { b.game_object().parent()->set_active(false); }, "Under"},
    {"DisabledComponentTakesNone", [](Button& b) { b.set_enabled(false); }, "Under"},
    // A disabled button swallows the click: it runs nothing and shields what is under it.
    {"NotInteractableRunsNothingAndBlocks", [](Button& b) { b.interactable = false; }, nullptr},
};

class ButtonOverButton : public UiFixture, public ::testing::WithParamInterface<TopButtonCase> {};

TEST_P(ButtonOverButton, TopmostShownButtonDecides) {
  const TopButtonCase& c = GetParam();
  button("Under", place(100, 100, 200, 80));
  // Gives the top button a parent that one case can hide without changing the button itself.
  GameObject* holder = engine.create_object("Holder");
  Button* top = button("Top", place(100, 100, 200, 80), holder);
  int presses = 0;
  top->onPress.add_listener([&] { ++presses; });
  c.change(*top);
  const bool took = ui.click_at({200, 140});
  if (c.clicked) {
    EXPECT_TRUE(took);
    EXPECT_EQ(clicks, (std::vector<std::string>{c.clicked}));
  } else {
    EXPECT_FALSE(took);
    EXPECT_TRUE(clicks.empty());
  }
  // Presses are counted apart from clicks, because a button that is not interactable must not even
  // get onPress. The null name is replaced by "" since a std::string cannot be built from a null
  // pointer.
  EXPECT_EQ(presses, std::string(c.clicked ? c.clicked : "") == "Top" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(States, ButtonOverButton, ::testing::ValuesIn(kTopButtonCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same image on another object would block the click, as the cover cases show. On the button's
// own object it counts as part of the button.
TEST_F(HitTesting, ImageFaceOfAButtonDoesNotBlockItsOwnButton) {
  Button* b = button("PlayBtn", place(100, 100, 200, 80));
  b->game_object().add_component<Image>()->raycast_target = true;  // drawn over the button's rect
  EXPECT_TRUE(ui.click_at({150, 120}));
  EXPECT_EQ(clicks, (std::vector<std::string>{"PlayBtn"}));
}

// The centre is 100 + 200 / 2 = 200 across and 100 + 80 / 2 = 140 down. Callers must check the
// optional before using it unless they know the button is shown.
TEST_F(HitTesting, CenterOfIsEmptyForAHiddenButton) {
  Button* b = button("Play", place(100, 100, 200, 80));
  ASSERT_TRUE(ui.center_of(*b).has_value());
  EXPECT_FLOAT_EQ(ui.center_of(*b)->x, 200);
  EXPECT_FLOAT_EQ(ui.center_of(*b)->y, 140);
  b->game_object().set_active(false);
  EXPECT_FALSE(ui.center_of(*b).has_value());
}

}  // namespace
