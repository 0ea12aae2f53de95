// The UI walk keeps its tree between structure changes: each case lays the
// screen out once, changes it, and checks what a click at the same point finds.
#include <functional>

#include "ui_fixture.h"

using namespace rw;
using namespace rw::test;

namespace {

// A named change to the screen, together with the object that a click at the shared point should
// then find.
struct Case {
  const char* name;
  std::function<void(Engine&, Button* under, Button* over, Panel* hidden)> change;
  const char* expected;  // object hit at the shared point, or "" for none
};

// GoogleTest calls this to print a parameter; without it a failure would show the struct's raw
// bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WalkAfterAChange : public UiFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(WalkAfterAChange, FindsWhatIsOnTopNow) {
  Button* under = button("Under", place(100, 100, 200, 100));
  // Has the same rect as Under and is created after it, so it starts out on top.
  Button* over = button("Over", place(100, 100, 200, 100));
  Panel* hidden = add<Panel>("Hidden", stretch());
  hidden->game_object().set_active(false);
  // More than a check of the starting order: this first hit test makes the walk build the tree
  // that it keeps, so the change below meets a tree already in use.
  ASSERT_EQ(ui.hit_test({150, 150}), over);
  GetParam().change(engine, under, over, hidden);
  Widget* hit = ui.hit_test({150, 150});
  // A miss gives a null widget, which is turned into "" to match the cases that expect nothing.
  EXPECT_EQ(hit ? hit->game_object().name() : "", GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WalkAfterAChange,
    ::testing::Values(
        Case{"TopButtonDisabled", [](Engine&, Button*, Button* over, Panel*) { over->set_enabled(false); }, "Under"},
        Case{"TopObjectDeactivated",
             [](Engine&, Button*, Button* over, Panel*) { over->game_object().set_active(false); }, "Under"},
        Case{"TopButtonDestroyed", [](Engine& e, Button*, Button* over, Panel*) { e.destroy(over); }, "Under"},
        Case{"LowerOneOrderedUp", [](Engine&, Button* under, Button*, Panel*) { under->order = 1; }, "Under"},
        Case{"LowerOneMovedUnderAHiddenPanel",
             [](Engine&, Button* under, Button* over, Panel* hidden) {
               // With Over out of the way Under would be hit, so an empty result can only come
               // from its new hidden parent.
               over->set_enabled(false);
               under->game_object().set_parent(&hidden->game_object());
             },
             ""},
        Case{"ButtonAddedToAShownPanel",
             [](Engine&, Button*, Button*, Panel* hidden) {
               hidden->game_object().set_active(true);
               GameObject* cover = hidden->game_object().engine().create_object("Cover", &hidden->game_object());
               // Fills the panel, which itself fills the screen and comes after both buttons, so
               // Cover ends up on top at the shared point.
               cover->add_component<Button>()->rect = stretch();
             },
             "Cover"},
        Case{"WidgetAddedToAnObjectWithout",
             [](Engine& e, Button*, Button*, Panel*) {
               GameObject* late = e.create_object("Late");
               late->add_component<Button>()->rect = place(100, 100, 200, 100);
             },
             "Late"}),
    [](const auto& info) { return std::string(info.param.name); });

class WidgetsInTheWorld : public UiFixture {};

TEST_F(WidgetsInTheWorld, AWidgetGivenToAnObjectDeepInTheWorldIsFoundOnceItIsThere) {
  // The walk passes over roots with no widget below them; they are looked at again after each change.
  GameObject* truck = engine.create_object("Truck", engine.create_object("World"));
  GameObject* arm = engine.create_object("Arm", truck);
  // Walks the tree while World holds no widget at all, so the button added next has to bring a
  // passed-over root back in.
  EXPECT_EQ(ui.hit_test({150, 150}), nullptr);
  Button* late = arm->add_component<Button>();
  late->rect = place(100, 100, 200, 100);
  EXPECT_EQ(ui.hit_test({150, 150}), late);
  // Switches off the button's parent and not the button, so the walk has to follow the active
  // state down from above.
  truck->set_active(false);
  EXPECT_EQ(ui.hit_test({150, 150}), nullptr);
  truck->set_active(true);
  EXPECT_EQ(ui.hit_test({150, 150}), late);
  engine.destroy(late);
  // Gives the destroyed button a frame to go before the walk is asked again.
  engine.step(1.0f / 60);
  EXPECT_EQ(ui.hit_test({150, 150}), nullptr);
}

}  // namespace
