/*
 * Runs whole engines to check scene changes and object lookups from the outside. The scene tests
 * register scenes whose fill functions create named objects, bring the first in with
 * load_scene_now, queue another and then step, so that the names found reveal which scene is
 * present. The lookup tests create objects directly and compare the finders with one another as
 * objects are switched off, retagged or destroyed. Each test has its own Engine, but the index
 * that Probe records is static and shared between them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "engine/engine.h"

using namespace rw;

namespace {
// Being static, the recorded index can be read without finding the component first. The start
// value -99 matches no scene index, so a test that expects 1 cannot pass unless awake has run.
struct Probe : Component {
  static inline int index_seen_at_awake = -99;
  void awake() override { index_seen_at_awake = engine().active_scene_index(); }
};

// The returned function keeps its own copy of fill, so the entry stays usable after this call
// returns, and each load of the scene runs fill again.
SceneEntry scene_with(const std::string& name, std::function<void(Engine&)> fill) {
  return {name, [fill](Engine& e) {
            fill(e);
            return true;
          }, nullptr};
}
}  // namespace

// load_scene only queues the change: InOne and the name One are still there until step finishes
// the frame.
TEST(SceneList, ALoadTakesEffectAfterTheCurrentFrame) {
  Engine e;
  e.add_scene(scene_with("One", [](Engine& en) { en.create_object("InOne"); }));
  e.add_scene(scene_with("Two", [](Engine& en) { en.create_object("InTwo"); }));
  e.load_scene_now(0);
  e.load_scene("Two");
  EXPECT_NE(e.find("InOne"), nullptr);
  EXPECT_EQ(e.active_scene_name(), "One");
  e.step(0.01f);
  EXPECT_EQ(e.find("InOne"), nullptr);
  EXPECT_NE(e.find("InTwo"), nullptr);
  EXPECT_EQ(e.active_scene_index(), 1);
}

// Loading scene 0 first makes the previous index 0, so a Probe that woke before the switch would
// record 0 instead of 1.
TEST(SceneList, ALoadedSceneIsActiveBeforeItsObjectsAreCreated) {
  Engine e;
  e.add_scene(scene_with("Zero", [](Engine&) {}));
  e.add_scene(scene_with("One", [](Engine& en) { en.create_object("P")->add_component<Probe>(); }));
  e.load_scene_now(0);
  e.load_scene(1);
  e.step(0.01f);
  EXPECT_EQ(Probe::index_seen_at_awake, 1);
}

// Scene A is reloaded over itself, so its fill runs a second time. The Ref must turn empty
// although a new object named Ordinary exists, because it follows the object and not the name.
TEST(SceneList, ObjectsMarkedToSurviveOutliveALoadAndReferencesToOthersEmpty) {
  Engine e;
  e.add_scene(scene_with("A", [](Engine& en) {
    GameObject* keep = en.create_object("Keeper");
    en.create_object("KeeperChild", keep);
    en.create_object("Ordinary");
  }));
  e.load_scene_now(0);
  e.dont_destroy_on_load(e.find("Keeper"));
  Ref<GameObject> ordinary(e.find("Ordinary"));
  e.load_scene(0);
  e.step(0.01f);
  EXPECT_NE(e.find("Keeper"), nullptr);
  EXPECT_NE(e.find("KeeperChild"), nullptr);
  EXPECT_FALSE(ordinary);
  EXPECT_NE(e.find("Ordinary"), nullptr);  // the reloaded scene's new one
}

// Only load_scene_now counts as a load. Neither refused request raises the count or clears the
// running scene, so X outlives the step.
TEST(SceneList, UnknownScenesAreRefusedWithAnError) {
  Engine e;
  e.add_scene(scene_with("A", [](Engine& en) { en.create_object("X"); }));
  e.load_scene_now(0);
  e.load_scene("Nope");
  e.load_scene(7);
  e.step(0.01f);
  EXPECT_NE(e.find("X"), nullptr);
  EXPECT_EQ(e.scene_loads(), 1);
}

// InA must be present before every step, so the old scene stays until the operation completes.
// Progress may pause but never drop. The limit of 100 frames ends the loop if the load never
// completes, and the is_done check after it then fails.
TEST(SceneList, ABackgroundLoadReportsProgressThenReplacesTheScene) {
  Engine e;
  e.add_scene(scene_with("A", [](Engine& en) { en.create_object("InA"); }));
  e.add_scene(scene_with("B", [](Engine& en) { en.create_object("InB"); }));
  e.load_scene_now(0);
  auto op = e.load_scene_async("B");
  float last = op->progress();
  int frames = 0;
  while (!op->is_done() && frames < 100) {
    EXPECT_NE(e.find("InA"), nullptr);
    e.step(0.01f);
    EXPECT_GE(op->progress(), last);
    last = op->progress();
    ++frames;
  }
  EXPECT_TRUE(op->is_done());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_NE(e.find("InB"), nullptr);
  EXPECT_GT(frames, 1);
}

// With two objects named Ctrl, find gives the earlier one while it is active and moves on to b
// once a is switched off. find_any ignores the active state and still returns a.
TEST(Lookups, FindByNameTagAndKindSeeOnlyActiveObjects) {
  Engine e;
  GameObject* a = e.create_object("Ctrl");
  a->set_tag("GameController");
  a->add_component<Probe>();
  GameObject* b = e.create_object("Ctrl");
  EXPECT_EQ(e.find("Ctrl"), a);
  EXPECT_EQ(e.find_with_tag("GameController"), a);
  EXPECT_EQ(e.find_object_of_type<Probe>(), a->get_component<Probe>());
  a->set_active(false);
  EXPECT_EQ(e.find("Ctrl"), b);
  EXPECT_EQ(e.find_with_tag("GameController"), nullptr);
  EXPECT_EQ(e.find_object_of_type<Probe>(), nullptr);
  EXPECT_EQ(e.find_any("Ctrl"), a);
}

// Inactive objects count here, which is why C and its child D are among the four. B leaves the
// walk after the step that follows destroy, and the others keep their order. D is fetched with
// find_any because its parent is switched off.
TEST(Lookups, EachObjectVisitsWhatObjectsListsInTheSameOrder) {
  Engine e;
  GameObject* a = e.create_object("A");
  GameObject* b = e.create_object("B", a);
  GameObject* c = e.create_object("C");
  c->set_active(false);
  e.create_object("D", c);
  auto visited = [&] {
    std::vector<GameObject*> out;
    e.each_object([&](GameObject* o) { out.push_back(o); });
    return out;
  };
  EXPECT_EQ(visited(), e.objects());
  EXPECT_EQ(visited().size(), 4u);
  e.destroy(b);
  e.step(0.016f);
  EXPECT_EQ(visited(), e.objects());
  EXPECT_EQ(visited(), (std::vector<GameObject*>{a, c, e.find_any("D")}));
}

// The result is asked for again after every change, since switching an object off or giving it
// another tag takes it out of the list.
TEST(Lookups, TheObjectsWithATagAreFoundWithoutACopyAndFollowChanges) {
  Engine e;
  GameObject* a = e.create_object("A");
  GameObject* b = e.create_object("B");
  GameObject* c = e.create_object("C");
  for (GameObject* o : {a, b, c}) o->set_tag("Player");
  EXPECT_EQ(e.with_tag("Player"), (std::vector<GameObject*>{a, b, c}));
  b->set_active(false);
  EXPECT_EQ(e.with_tag("Player"), (std::vector<GameObject*>{a, c}));
  c->set_tag("Untagged");
  EXPECT_EQ(e.with_tag("Player"), (std::vector<GameObject*>{a}));
  EXPECT_EQ(e.with_tag("Player"), e.find_all_with_tag("Player"));
  EXPECT_TRUE(e.with_tag("Nobody").empty());
}

// Every output slot starts as a valid pointer, so a name that is not found must be overwritten
// with null to match the single find. Twin is asked for twice, and both slots must be filled. The
// second pass repeats the comparison after the first Twin is switched off and Hidden is switched
// on.
TEST(Lookups, SeveralNamesFoundInOneWalkAreWhatFindFindsForEach) {
  Engine e;
  GameObject* first = e.create_object("Twin");
  e.create_object("Twin");
  GameObject* hidden = e.create_object("Hidden");
  hidden->set_active(false);
  GameObject* parent = e.create_object("Parent");
  e.create_object("Child", parent);
  GameObject* doomed = e.create_object("Doomed");
  e.destroy(doomed);  // pending until the frame ends: not found
  const std::string_view names[] = {"Twin", "Hidden", "Child", "Missing", "Doomed", "Twin", "Parent"};
  constexpr size_t n = std::size(names);
  auto expect_as_find = [&](const char* when) {
    GameObject* out[n];
    std::fill(std::begin(out), std::end(out), first);  // overwritten, found or not
    e.find(names, n, out);
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(out[i], e.find(names[i])) << when << ": " << names[i];
  };
  expect_as_find("as made");
  EXPECT_EQ(e.find("Twin"), first);
  parent->set_active(false);
  first->set_active(false);
  hidden->set_active(true);
  expect_as_find("after turning objects on and off");
}
