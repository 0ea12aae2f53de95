// Layout, hit-testing and button labels walk widget trees of any depth
// without recursion.
#include <gtest/gtest.h>

#include "ui_fixture.h"

using namespace rw;
using namespace rw::test;

namespace {

/// `levels` plain objects, each the child of the one before; returns the last.
GameObject* chain_below(Engine& engine, GameObject* top, int levels) {
  GameObject* at = top;
  for (int i = 0; i < levels; ++i) at = engine.create_object("Link" + std::to_string(i), at);
  return at;
}

class DeepUi : public UiFixture {
 protected:
  /// The engine's teardown walks trees recursively, which is not what these
  /// tests are about: take the chain apart from its deepest object up.
  void unlink_chain(GameObject* deepest) {
    while (GameObject* up = deepest->parent()) {
      deepest->set_parent(nullptr, false);
      deepest = up;
    }
  }
};

}  // namespace

TEST_F(DeepUi, AButtonThreeHundredThousandLevelsDownIsLaidOutAndClicked) {
  Panel* top = add<Panel>("Top", place(100, 100, 200, 80));
  GameObject* bottom = chain_below(engine, &top->game_object(), 300000);
  Button* deep = button("Deep", stretch(), bottom);
  EXPECT_TRUE(ui.click_at({200, 140}));
  EXPECT_EQ(clicks, std::vector<std::string>{"Deep"});
  unlink_chain(&deep->game_object());
}

TEST_F(DeepUi, AButtonsLabelIsFoundThreeHundredThousandLevelsBelowIt) {
  Button* b = button("Go", place(0, 0, 100, 50));
  GameObject* bottom = chain_below(engine, &b->game_object(), 300000);
  Text* label = add<Text>("Label", stretch(), bottom);
  label->text = "Start";
  const UiSnapshot shot = ui.snapshot();
  ASSERT_NE(shot.button("Go"), nullptr);
  EXPECT_EQ(shot.button("Go")->label, "Start");
  unlink_chain(&label->game_object());
}
