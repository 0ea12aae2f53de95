// Activation walks trees of any depth without recursion, in the same order as
// a depth-first walk: each child's subtree before its next sibling.
#include <gtest/gtest.h>

#include "engine/engine.h"

using namespace rw;

namespace {

std::vector<std::string>* g_seen = nullptr;

struct Noter : Component {
  GameObject* hide_in_awake = nullptr;
  int enables = 0;
  int disables = 0;
  void awake() override {
    if (g_seen) g_seen->push_back(game_object().name());
    if (hide_in_awake) hide_in_awake->set_active(false);
  }
  void on_enable() override { ++enables; }
  void on_disable() override { ++disables; }
};

/// Takes a chain apart from its deepest object up. The engine's teardown
/// walks trees recursively, which is not what these tests are about.
void unlink_chain(GameObject* deepest) {
  while (GameObject* up = deepest->parent()) {
    deepest->set_parent(nullptr, false);
    deepest = up;
  }
}

GameObject* add(Engine& e, const std::string& name, GameObject* parent) {
  GameObject* o = e.create_object(name, parent);
  o->add_component<Noter>();
  return o;
}

}  // namespace

TEST(DeepTree, AChainOfThreeHundredThousandObjectsActivatesAndDeactivatesWhole) {
  Engine e;
  GameObject* root = e.create_object("Root");
  root->set_active(false);
  GameObject* at = root;
  for (int i = 0; i < 300000; ++i) at = add(e, "O" + std::to_string(i), at);
  auto* deepest = at->get_component<Noter>();
  EXPECT_EQ(deepest->enables, 0);

  root->set_active(true);
  EXPECT_TRUE(at->active_in_hierarchy());
  EXPECT_EQ(deepest->enables, 1);
  e.step(0.02f);  // runs the queued starts, so that teardown has none to search
  root->set_active(false);
  EXPECT_FALSE(at->active_in_hierarchy());
  EXPECT_EQ(deepest->disables, 1);
  unlink_chain(at);
}

TEST(DeepTree, ActivationFinishesEachSubtreeBeforeTheNextSibling) {
  std::vector<std::string> seen;
  g_seen = &seen;
  Engine e;
  GameObject* root = e.create_object("Root");
  root->set_active(false);
  GameObject* a = add(e, "A", root);
  add(e, "A1", a);
  add(e, "A11", e.find_any("A1"));
  add(e, "A2", a);
  GameObject* b = add(e, "B", root);
  add(e, "B1", b);
  root->set_active(true);
  g_seen = nullptr;
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "A1", "A11", "A2", "B", "B1"}));
}

TEST(DeepTree, AnAwakeThatHidesItsParentStopsThatParentsOtherChildrenOnly) {
  std::vector<std::string> seen;
  g_seen = &seen;
  Engine e;
  GameObject* root = e.create_object("Root");
  root->set_active(false);
  GameObject* a = add(e, "A", root);
  add(e, "A1", a)->get_component<Noter>()->hide_in_awake = a;
  add(e, "A2", a);
  GameObject* b = add(e, "B", root);
  root->set_active(true);
  g_seen = nullptr;
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "A1", "B"}));
  EXPECT_FALSE(e.find_any("A2")->active_in_hierarchy());
  EXPECT_TRUE(b->active_in_hierarchy());
}
