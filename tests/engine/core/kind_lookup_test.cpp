// The look-ups by kind are cached between structure changes: each case asks
// once, changes the scene, and asks again.
#include <gtest/gtest.h>

#include <functional>

#include "engine/engine.h"

using namespace rw;

namespace {

struct Marker : Component {};
struct Other : Component {};

// Members are initialised in declaration order, so e has to stay first: the three objects are made
// through it. The Markers sit on A, B and Child in creation order, the order the tests expect
// back. B carries an Other as well, so a look-up has to pick by kind on an object that holds two.
struct World {
  Engine e;
  GameObject* a = e.create_object("A");
  GameObject* b = e.create_object("B");
  GameObject* child = e.create_object("Child", b);
  World() {
    a->add_component<Marker>();
    b->add_component<Other>();
    b->add_component<Marker>();
    child->add_component<Marker>();
  }
};

// Turns the answer into names, so an expected list can be written in a table before its World
// exists. The engine's order is kept, and the comparisons depend on it.
std::vector<std::string> found(const Engine& e) {
  std::vector<std::string> names;
  for (Marker* m : e.find_objects_of_type<Marker>()) names.push_back(m->game_object().name());
  return names;
}

struct Case {
  const char* name;
  std::function<void(World&)> change;
  std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case; a
// failure then shows the case's name instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KindLookup : public ::testing::TestWithParam<Case> {};

TEST_P(KindLookup, SeesTheChangeMadeAfterAnEarlierLookup) {
  World w;
  // This first look-up gives the cache an answer that can go stale. It is an ASSERT because a
  // wrong start would make the comparison after the change meaningless.
  ASSERT_EQ(found(w.e), (std::vector<std::string>{"A", "B", "Child"}));
  GetParam().change(w);
  // Asked before any frame has run: a destroyed component must already be missing here, though its
  // destruction is still pending.
  EXPECT_EQ(found(w.e), GetParam().expected);
  // A frame (deferred destruction, starts) keeps the answer.
  w.e.step(0.01f);
  EXPECT_EQ(found(w.e), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KindLookup,
    ::testing::Values(
        Case{"ComponentAdded", [](World& w) { w.e.create_object("C")->add_component<Marker>(); },
             {"A", "B", "Child", "C"}},
        Case{"ComponentDisabled", [](World& w) { w.a->get_component<Marker>()->set_enabled(false); },
             {"B", "Child"}},
        Case{"ComponentDisabledAndEnabledKeepsCreationOrder",
             [](World& w) {
               auto* m = w.a->get_component<Marker>();
               m->set_enabled(false);
               // Looking up while the component is off makes the engine hold the answer B, Child.
               // Switching it on must then give A, B, Child again, with A back in front and not
               // appended at the end.
               found(w.e);
               m->set_enabled(true);
             },
             {"A", "B", "Child"}},
        Case{"ParentDeactivated", [](World& w) { w.b->set_active(false); }, {"A"}},
        Case{"ReparentedUnderAnInactiveObject",
             [](World& w) {
               // Child leaves an active parent for an inactive one, so it drops out through its
               // new parent although its own flag is untouched; only B's Marker remains.
               w.a->set_active(false);
               w.child->set_parent(w.a);
             },
             {"B"}},
        Case{"ComponentDestroyed", [](World& w) { w.e.destroy(w.b->get_component<Marker>()); }, {"A", "Child"}},
        Case{"ObjectDestroyed", [](World& w) { w.e.destroy(w.a); }, {"B", "Child"}},
        Case{"OtherKindAddedChangesNothing", [](World& w) { w.a->add_component<Other>(); },
             {"A", "B", "Child"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KindLookupAcrossFrames, ChildrenOfADestroyedObjectGoAtTheFramesEnd) {
  World w;
  ASSERT_EQ(found(w.e).size(), 3u);
  w.e.destroy(w.b);
  // Destroying B takes its own Marker out of the answer at once, but Child is still found until
  // the frame ends and it goes along with its parent.
  EXPECT_EQ(found(w.e), (std::vector<std::string>{"A", "Child"}));
  w.e.step(0.01f);
  EXPECT_EQ(found(w.e), std::vector<std::string>{"A"});
}

TEST(KindLookupAcrossFrames, ObjectsMadeAfterADestroyedOneAreFound) {
  Engine e;
  e.create_object("Old")->add_component<Marker>();
  ASSERT_EQ(found(e).size(), 1u);
  e.destroy(e.find("Old"));
  e.step(0.01f);
  // Asking here makes "nothing" the latest answer, so the look-up after New is created shows that
  // an empty answer is replaced too.
  EXPECT_EQ(e.find_object_of_type<Marker>(), nullptr);
  e.create_object("New")->add_component<Marker>();
  EXPECT_EQ(found(e), std::vector<std::string>{"New"});
}

TEST(KindLookupAcrossFrames, ASceneLoadReplacesTheAnswer) {
  Engine e;
  auto scene = [](const char* object) {
    return SceneEntry{object, [object](Engine& en) {
                        en.create_object(object)->add_component<Marker>();
                        return true;
                      },
                      nullptr};
  };
  e.add_scene(scene("First"));
  e.add_scene(scene("Second"));
  e.load_scene_now(0);
  ASSERT_EQ(found(e), std::vector<std::string>{"First"});
  e.load_scene(1);
  e.step(0.01f);
  EXPECT_EQ(found(e), std::vector<std::string>{"Second"});
}

TEST(KindLookupAcrossFrames, TheGenerationMovesOnlyWhenTheStructureChanges) {
  World w;
  // Lets the first frame's starts pass before the number is read, so that they can't be mistaken
  // for a change.
  w.e.step(0.01f);
  const uint64_t before = w.e.structure_generation();
  w.a->transform().set_position({1, 2, 3});
  w.e.step(0.01f);
  EXPECT_EQ(w.e.structure_generation(), before);
  w.a->get_component<Marker>()->set_enabled(false);
  EXPECT_NE(w.e.structure_generation(), before);
}

}  // namespace

namespace {

struct NameCase {
  const char* name;
  std::function<void(World&)> change;
  const char* expected;  // object found as "B", or "" for none
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class FindAfterAChange : public ::testing::TestWithParam<NameCase> {};

TEST_P(FindAfterAChange, SeesTheChangeMadeAfterAnEarlierFind) {
  World w;
  ASSERT_EQ(w.e.find("B"), w.b);
  ASSERT_EQ(w.e.find("Missing"), nullptr);
  GetParam().change(w);
  GameObject* found = w.e.find("B");
  // Gives "B@b" when the answer is the World's own B, "B@other" when another object now bears the
  // name, and "" for null, so the table can tell the two objects apart.
  EXPECT_EQ(found ? found->name() + "@" + (found == w.b ? "b" : "other") : "", GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FindAfterAChange,
    ::testing::Values(NameCase{"Renamed", [](World& w) { w.b->set_name("Bee"); }, ""},
                      NameCase{"AnotherRenamedToIt", [](World& w) {
                                 // find passes over inactive objects, so with the old B switched
                                 // off the renamed A is the one active object called B.
                                 w.b->set_active(false);
                                 w.a->set_name("B");
                               },
                               "B@other"},
                      NameCase{"Deactivated", [](World& w) { w.b->set_active(false); }, ""},
                      NameCase{"Destroyed", [](World& w) { w.e.destroy(w.b); }, ""},
                      NameCase{"ALaterOneOfTheSameNameMade", [](World& w) {
                                 // Two active objects now share the name, and the one made first
                                 // stays the answer, also after a frame.
                                 w.e.create_object("B");
                                 w.e.step(0.01f);
                               },
                               "B@b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindAcrossChanges, AMissingNameIsFoundOnceCreated) {
  Engine e;
  ASSERT_EQ(e.find("Late"), nullptr);
  GameObject* late = e.create_object("Late");
  EXPECT_EQ(e.find("Late"), late);
}

}  // namespace

namespace {

struct TagCase {
  const char* name;
  std::function<void(World&)> change;
  const char* expected;  // names of the objects tagged "Player", in order
};

void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }

// Joins the names with spaces and checks on the way that the single look-up agrees with the first
// of the list. For "A B" the text before the space is "A"; with one name or none, substr takes the
// whole text. A name with a space in it would break this.
std::string tagged_names(Engine& e) {
  std::string out;
  for (GameObject* o : e.find_all_with_tag("Player")) out += (out.empty() ? "" : " ") + o->name();
  GameObject* first = e.find_with_tag("Player");
  EXPECT_EQ(first ? first->name() : "", out.substr(0, out.find(' '))) << "the first of them";
  return out;
}

class TagLookupAfterAChange : public ::testing::TestWithParam<TagCase> {};

TEST_P(TagLookupAfterAChange, SeesTheChangeMadeAfterAnEarlierLookup) {
  World w;
  w.a->set_tag("Player");
  w.b->set_tag("Player");
  ASSERT_EQ(tagged_names(w.e), "A B");
  ASSERT_EQ(w.e.find_all_with_tag("Nobody").size(), 0u);
  GetParam().change(w);
  EXPECT_EQ(tagged_names(w.e), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TagLookupAfterAChange,
    ::testing::Values(TagCase{"Nothing", [](World&) {}, "A B"},
                      TagCase{"Retagged", [](World& w) { w.a->set_tag("Untagged"); }, "B"},
                      TagCase{"AnotherTagged", [](World& w) { w.e.create_object("C")->set_tag("Player"); }, "A B C"},
                      TagCase{"Deactivated", [](World& w) { w.b->set_active(false); }, "A"},
                      TagCase{"BackAgain", [](World& w) {
                                w.a->set_active(false);
                                w.a->set_active(true);
                              },
                              "A B"},
                      TagCase{"Destroyed", [](World& w) { w.e.destroy(w.a); }, "B"},
                      TagCase{"MovedAcrossFrames", [](World& w) {
                                w.b->transform().set_position({5, 0, 0});
                                w.e.step(0.01f);
                              },
                              "A B"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
