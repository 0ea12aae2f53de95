// SceneList on its own: naming scenes, the refusal of unknown ones, and which
// load falls due at the end of a frame.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene_list.h"

using namespace rw;

namespace {

// The load function creates nothing and reports success, and the null third member gives the scene
// no preparation step. Background loads of these scenes therefore follow the path that
// ABackgroundLoadWithoutPreparationTakesTwoStagesThenFallsDue traces.
SceneEntry empty_scene(const std::string& name) {
  return {name, [](Engine&) { return true; }, nullptr};
}

// The three scenes take indices 0, 1 and 2 in the order added, and the tests rely on those
// numbers; a scene added inside a test becomes index 3. GoogleTest builds a new fixture for each
// test, so no request or active index carries over.
class SceneListTest : public ::testing::Test {
 protected:
  SceneListTest() {
    list.add(empty_scene("Splash"));
    list.add(empty_scene("MainMenu"));
    list.add(empty_scene("GamePlay"));
  }
  Engine engine;  // handed to prepare stages; never stepped
  SceneList list;
};

// The key is given as an index or as a name. A refused case pairs an empty index with an error
// text, and an accepted one pairs an index with a null error.
struct ResolveCase {
  const char* what;
  SceneKey key;
  std::optional<int> index;
  const char* error;  // logged when the scene is refused
};

class SceneListResolve : public SceneListTest, public ::testing::WithParamInterface<ResolveCase> {};

}  // namespace

// The capture has to exist before resolve runs. Comparing the whole vector of errors rejects a
// second message as well as a wrong one, while a scene that resolves must log nothing at any
// level.
TEST_P(SceneListResolve, NamesAndIndicesResolveOrAreRefusedWithOneError) {
  const ResolveCase& c = GetParam();
  LogCapture log;
  EXPECT_EQ(list.resolve(c.key), c.index);
  if (c.error)
    EXPECT_EQ(log.texts(LogLevel::Error), std::vector<std::string>{c.error});
  else
    EXPECT_TRUE(log.entries().empty());
}

// With three scenes, 2 is the last index accepted and 3 the first refused. The lambda turns each
// case's label into part of the test name, so labels must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Keys, SceneListResolve,
    ::testing::Values(
        ResolveCase{"FirstIndex", 0, 0, nullptr}, ResolveCase{"LastIndex", 2, 2, nullptr},
        ResolveCase{"Name", "GamePlay", 2, nullptr},
        ResolveCase{"IndexPastTheEnd", 3, std::nullopt,
                    "Scene with build index 3 couldn't be loaded because it is not in the scene list"},
        ResolveCase{"NegativeIndex", -1, std::nullopt,
                    "Scene with build index -1 couldn't be loaded because it is not in the scene list"},
        ResolveCase{"UnknownName", "Nope", std::nullopt,
                    "Scene 'Nope' couldn't be loaded because it is not in the scene list"},
        ResolveCase{"NameDiffersInCase", "mainmenu", std::nullopt,
                    "Scene 'mainmenu' couldn't be loaded because it is not in the scene list"}),
    [](const auto& info) { return std::string(info.param.what); });

// The second MainMenu lands at index 3, yet the lookup by name still gives 1. The list then holds
// four scenes, which makes 4 the first index past the end.
TEST_F(SceneListTest, ANameFindsTheFirstSceneOfThatNameAndIndicesOutsideTheListFindNone) {
  list.add(empty_scene("MainMenu"));
  EXPECT_EQ(list.index_of("MainMenu"), 1);
  EXPECT_EQ(list.index_of("Nope"), -1);
  EXPECT_EQ(list.at(1)->name, "MainMenu");
  EXPECT_EQ(list.at(4), nullptr);
  EXPECT_EQ(list.at(-1), nullptr);
}

// Before any scene is active the index is -1 and the name is empty. The count follows the calls to
// set_active, not the index: activating 2 and then 1 gives 2.
TEST_F(SceneListTest, TheActiveSceneIsNamedAndEveryLoadCounted) {
  EXPECT_EQ(list.active_index(), -1);
  EXPECT_EQ(list.active_name(), "");
  list.set_active(2);
  list.set_active(1);
  EXPECT_EQ(list.active_name(), "MainMenu");
  EXPECT_EQ(list.loads(), 2);
}

// take_due consumes the request, so asking again yields nothing. For index 9 the single error
// covers request and take_due together.
TEST_F(SceneListTest, ARequestedLoadFallsDueOnceAndAnUnknownOneNever) {
  EXPECT_EQ(list.take_due(engine), std::nullopt);
  list.request("GamePlay");
  EXPECT_EQ(list.take_due(engine), 2);
  EXPECT_EQ(list.take_due(engine), std::nullopt);
  LogCapture log;
  list.request(9);
  EXPECT_EQ(list.take_due(engine), std::nullopt);
  EXPECT_EQ(log.texts(LogLevel::Error).size(), 1u);
}

TEST_F(SceneListTest, TheLaterOfTwoRequestsInAFrameWins) {
  list.request(0);
  list.request("MainMenu");
  EXPECT_EQ(list.take_due(engine), 1);
}

// Each take_due call stands for one frame's end. Without preparation, progress goes 0, 0.45, 0.9,
// and the third call hands out index 2. Whoever performs the load must then call
// finish_background, which moves progress to 1 and marks the operation done.
TEST_F(SceneListTest, ABackgroundLoadWithoutPreparationTakesTwoStagesThenFallsDue) {
  auto op = list.start_background(2);
  EXPECT_FLOAT_EQ(op->progress(), 0.0f);
  EXPECT_EQ(list.take_due(engine), std::nullopt);
  EXPECT_FLOAT_EQ(op->progress(), 0.45f);
  EXPECT_EQ(list.take_due(engine), std::nullopt);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_EQ(list.take_due(engine), 2);
  EXPECT_FALSE(op->is_done());  // done only once the scene is loaded
  list.finish_background();
  EXPECT_TRUE(op->is_done());
  EXPECT_FALSE(op->failed());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(list.take_due(engine), std::nullopt);
}

// A stage's own progress is scaled by 0.9, so 0.5 shows as 0.45. The second stage reports 1.0 but
// returns false, so it is held at 0.89; the third returns true and reaches 0.9. A fourth call
// would index past the end of stages, so the count of 3 matters.
TEST_F(SceneListTest, APreparedSceneShowsItsStagesBelowTheMarkUntilPreparationIsDone) {
  std::vector<float> stages{0.5f, 1.0f, 1.0f};  // a stage may report 1 without being done
  size_t calls = 0;
  list.add({"Staged", [](Engine&) { return true; }, [&](Engine&, float& p) {
              p = stages[calls++];
              return calls == stages.size();
            }});
  auto op = list.start_background("Staged");
  EXPECT_EQ(list.take_due(engine), std::nullopt);
  EXPECT_FLOAT_EQ(op->progress(), 0.45f);
  EXPECT_EQ(list.take_due(engine), std::nullopt);
  EXPECT_FLOAT_EQ(op->progress(), 0.89f);
  EXPECT_EQ(list.take_due(engine), std::nullopt);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_EQ(calls, 3u);
  EXPECT_EQ(list.take_due(engine), 3);
  EXPECT_EQ(calls, 3u);  // not prepared again for the load itself
}

// The background load has already advanced one stage when the request displaces it. The last
// take_due shows that it was dropped and does not resume after the requested scene.
TEST_F(SceneListTest, ARequestedLoadReplacesABackgroundLoadWhichFails) {
  auto op = list.start_background(2);
  list.take_due(engine);
  list.request(0);
  EXPECT_EQ(list.take_due(engine), 0);
  EXPECT_TRUE(op->failed());
  EXPECT_FALSE(op->is_done());
  EXPECT_EQ(list.take_due(engine), std::nullopt);
}

// The replacement goes through its own two stages, so index 2 falls due on the third call.
TEST_F(SceneListTest, ANewBackgroundLoadReplacesTheEarlierOneWhichFails) {
  auto first = list.start_background(1);
  auto second = list.start_background(2);
  EXPECT_TRUE(first->failed());
  EXPECT_FALSE(second->failed());
  list.take_due(engine);
  list.take_due(engine);
  EXPECT_EQ(list.take_due(engine), 2);
}

// Even a refused load returns an operation, already marked failed, so callers can query it without
// a null check. Scene 1 still falls due on its third call, which shows the refusal did not disturb
// it.
TEST_F(SceneListTest, ABackgroundLoadOfAnUnknownSceneFailsAtOnceAndLeavesTheCurrentOneGoing) {
  auto going = list.start_background(1);
  LogCapture log;
  auto op = list.start_background("Nope");
  EXPECT_TRUE(op->failed());
  EXPECT_TRUE(log.contains(LogLevel::Error, "Scene 'Nope' couldn't be loaded because it is not in the scene list"));
  EXPECT_FALSE(going->failed());
  list.take_due(engine);
  list.take_due(engine);
  EXPECT_EQ(list.take_due(engine), 1);
}
