// The game-play scene as content: it loads cleanly, every level starts without
// a complaint from the controller or a task script, and its data keeps the
// rules the scripts rely on (reward bands, the vehicles, the host reports).
#include <gtest/gtest.h>

#include <set>

#include "bridge/CustomClickEvent.h"
#include "engine/physics/physics.h"
#include "engine/scene_data.h"
#include "level_fixture.h"
#include "play/ZEP_GameController.h"
#include "tasks/Player.h"
#include "tasks/VehicleCamera.h"

namespace {

using levels_test::LevelFixture;
using levels_test::problems;

const std::filesystem::path kSceneFile = std::filesystem::path(RW_TEST_ASSETS) / "scenes" / "gameplay.json";

// A plain TEST has no fixture to set the game up, so it registers the classes itself before the
// scene file is checked. An empty string means that no error was found.
TEST(GamePlayScene, FileBuildsWithoutAnError) {
  rw::register_game_classes();
  EXPECT_EQ(rw::check_scene_file(kSceneFile), "");
}

struct LevelCase {
  int level;
  const char* vehicle;
};

// Joins the scene fixture with a parameter, so the test body runs once per LevelCase in a freshly
// set up game.
class LevelStart : public LevelFixture, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelStart, StartsWithItsOwnVehicleAndLogsNoWarningOrError) {
  const LevelCase c = GetParam();
  // The capture must exist before start_level, or messages logged during loading and the first
  // frame would be missed.
  rw::LogCapture log;
  start_level(c.level);
  // Half a second of play, so that complaints from the first updates are caught as well as those
  // from loading.
  for (int i = 0; i < 30; ++i) game_->step(levels_test::kFrame_s);
  EXPECT_EQ(problems(log), "");

  auto players = engine().find_all_with_tag("Player");
  // The scene holds six vehicles with this tag, but the search returns active objects only, so
  // exactly one may be switched on.
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0]->name(), c.vehicle);
  EXPECT_EQ(GameManager::Instance().Objectives, c.level == 1 ? 2 : 1);
  for (int other = 1; other <= 6; ++other) {
    // find_any also returns switched-off objects, which the roots of the other five levels must
    // be.
    rw::GameObject* root = engine().find_any("Level" + std::to_string(other));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->active_self(), other == c.level) << "Level" << other;
  }
  // The first objective's instruction is being typed for the player.
  auto* controller = engine().find_with_tag("GameController")->get_component<ZEP_GameController>();
  ASSERT_NE(controller, nullptr);
  EXPECT_FALSE(controller->Levels[size_t(c.level - 1)].Objectives[0].Instruction.empty());
}

// The generator turns the parameter into a readable suffix such as Level3. Levels 3 and 6 both
// expect the name Truck1, so a vehicle's name does not tell which level is running.
INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelStart,
                         ::testing::Values(LevelCase{1, "PickupTruck"}, LevelCase{2, "TankerTruck"},
                                           LevelCase{3, "Truck1"}, LevelCase{4, "RoadRoller"},
                                           LevelCase{5, "Truck2"}, LevelCase{6, "Truck1"}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// Level 1 is started only to get a loaded scene; the tests then read the data of all six levels
// from the controller.
class SceneContent : public LevelFixture {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so the tests can use controller_
  // without checking it again.
  void SetUp() override {
    LevelFixture::SetUp();
    start_level(1);
    controller_ = engine().find_with_tag("GameController")->get_component<ZEP_GameController>();
    ASSERT_NE(controller_, nullptr);
  }
  ZEP_GameController* controller_ = nullptr;
};

TEST_F(SceneContent, RewardingLevelsHaveABandAtTheirOwnNumberAndBandsOfOneShape) {
  ASSERT_EQ(controller_->Levels.size(), 6u);
  int timed = 0;
  for (size_t i = 0; i < controller_->Levels.size(); ++i) {
    const Level_Data& L = controller_->Levels[i];
    // Levels are numbered from 1 but stored from 0, so level 3 is entry 2.
    const size_t n = i + 1;
    if (L.isTimeBased) {
      ++timed;
      EXPECT_GT(L.Minutes * 60 + L.Seconds, 0) << "level " << n;
    }
    // Levels without a reward leave here, after their countdown has been checked.
    if (!L.GiveReward) continue;
    // A level finds its own band at its own number: level 3 reads RewardLevels[2] and so needs at
    // least three bands, even if fewer would cover the percentages.
    ASSERT_GE(L.RewardLevels.size(), n) << "level " << n;
    const size_t entries = L.RewardLevels[n - 1].RewardInfo.size();
    EXPECT_GT(entries, 0u) << "level " << n;
    // With equal sizes, an entry index that is valid in one band is valid in the others.
    for (const auto& band : L.RewardLevels) EXPECT_EQ(band.RewardInfo.size(), entries) << "level " << n;
    // Every time-left percentage the bands can name (1 to 100) falls in some band.
    for (int p = 1; p <= 100; ++p) {
      bool covered = false;
      // Both ends are inclusive. Bands of 1 to 30 and 31 to 100 pass, while 1 to 30 and 32 to 100
      // leave 31 uncovered. Overlaps are accepted.
      for (const auto& band : L.RewardLevels) covered |= band.MinTime <= p && p <= band.MaxTime;
      EXPECT_TRUE(covered) << "level " << n << " percentage " << p;
    }
  }
  EXPECT_GE(timed, 3);
}

// Applies to untimed and unrewarded levels too, so their unused fields must also hold values in
// range. The shortest time allowed is 10 s, the longest 60 minutes and 60 seconds, or 3660 s.
TEST_F(SceneContent, LevelTimesAndRewardBandsStayInsideTheEditorsRanges) {
  for (size_t i = 0; i < controller_->Levels.size(); ++i) {
    const Level_Data& L = controller_->Levels[i];
    EXPECT_GE(L.Minutes, 0) << "level " << i + 1;
    EXPECT_LE(L.Minutes, 60) << "level " << i + 1;
    EXPECT_GE(L.Seconds, 10) << "level " << i + 1;
    EXPECT_LE(L.Seconds, 60) << "level " << i + 1;
    for (const auto& band : L.RewardLevels) {
      EXPECT_GE(band.MinTime, 1) << "level " << i + 1;
      EXPECT_LE(band.MinTime, band.MaxTime) << "level " << i + 1;
      EXPECT_LE(band.MaxTime, 100) << "level " << i + 1;
    }
  }
}

TEST_F(SceneContent, ButtonsWhoseNamesTheHostHearsAnywayCarryNoClickReport) {
  // Compared by exact object name, so a button renamed in the scene drops out of this check until
  // the set is changed too.
  const std::set<std::string> reported_by_their_scripts = {"PlayBtn", "PlayLevel", "NextLevel", "MainMenu"};
  int reporting = 0;
  for (rw::GameObject* o : engine().objects()) {
    if (!o->get_component<CustomClickEvent>()) continue;
    ++reporting;
    EXPECT_FALSE(reported_by_their_scripts.count(o->name())) << o->name();
  }
  // Fails if no object carries the component, when the loop would have checked nothing.
  EXPECT_GT(reporting, 0);
}

TEST_F(SceneContent, EveryVehicleIsOneTaggedBodyWithOneColliderThatTouchesTriggers) {
  ASSERT_EQ(controller_->Players.size(), 6u);
  for (const auto& ref : controller_->Players) {
    rw::GameObject* v = ref.get();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->tag(), "Player");
    EXPECT_NE(v->get_component<rw::Rigidbody>(), nullptr) << v->name();
    EXPECT_NE(v->get_component<rw::VehicleController>(), nullptr) << v->name();
    EXPECT_NE(v->get_component<Player>(), nullptr) << v->name();
    // Counts colliders of any shape, not just boxes. Triggers are left out, so a vehicle may carry
    // as many of those as it needs.
    int boxes = 0;
    std::vector<rw::GameObject*> stack{v};
    // Walks the vehicle and all its descendants, since a second solid collider could sit on a
    // child at any depth.
    while (!stack.empty()) {
      rw::GameObject* o = stack.back();
      stack.pop_back();
      for (auto* b : o->get_components<rw::Collider>()) boxes += b->is_trigger ? 0 : 1;
      for (auto* child : o->children()) stack.push_back(child);
    }
    EXPECT_EQ(boxes, 1) << v->name();
    EXPECT_GE(v->get_component<rw::VehicleController>()->top_speed_km_h, 25) << v->name();
    EXPECT_LE(v->get_component<rw::VehicleController>()->top_speed_km_h, 60) << v->name();
  }
}

TEST_F(SceneContent, LevelsLieInTheirOwnStripsOfTheMap) {
  // Every object of a level, at any depth, stays within its strip of land.
  std::vector<std::pair<float, float>> spans;
  for (int n = 1; n <= 6; ++n) {
    rw::GameObject* root = engine().find_any("Level" + std::to_string(n));
    ASSERT_NE(root, nullptr);
    // The limits start far outside the map and the wrong way round, so the first object visited,
    // the root, sets both. Positions are origins, not outlines: a wide object may reach beyond its
    // span.
    float lo = 1e9f, hi = -1e9f;
    std::vector<rw::GameObject*> stack{root};
    while (!stack.empty()) {
      rw::GameObject* o = stack.back();
      stack.pop_back();
      lo = std::min(lo, o->transform().position().x);
      hi = std::max(hi, o->transform().position().x);
      for (auto* child : o->children()) stack.push_back(child);
    }
    spans.emplace_back(lo, hi);
  }
  // Levels must follow one another by rising x with more than 40 between them: if level 1 ends at
  // 100, level 2 must begin beyond 140. Comparing neighbours is enough, as no span ends before it
  // begins.
  for (size_t i = 1; i < spans.size(); ++i)
    EXPECT_LT(spans[i - 1].second + 40, spans[i].first) << "levels " << i << " and " << i + 1;
}

}  // namespace

namespace {

class Hud : public levels_test::LevelFixture {
 protected:
  // Clicks through the UI as a player would. It is false if the object is not shown, if the button
  // has no centre on screen, or if the click does not reach it, as when a panel lies on top.
  bool click(const char* name) {
    rw::GameObject* o = engine().find(name);
    if (!o) return false;
    auto at = ui().center_of(*o->get_component<rw::Button>());
    return at && ui().click_at(*at);
  }
};

struct PanelCase {
  const char* open;
  const char* panel;
  const char* close;
};

// The second case relies on the first having closed its panel, since an open one would cover
// HelpBtn.
TEST_F(Hud, PauseAndHelpStopTheClockUntilClosed) {
  start_level(2);
  for (PanelCase c : {PanelCase{"PauseBtn", "PauseMenu", "ResumeBtn"},
                      PanelCase{"HelpBtn", "HelpScreen", "HelpCloseBtn"}}) {
    ASSERT_TRUE(click(c.open)) << c.open;
    game_->step(levels_test::kFrame_s);
    EXPECT_TRUE(shown(c.panel)) << c.panel;
    EXPECT_EQ(engine().time_scale(), 0.0f) << c.open;
    // The panel covers the driving controls.
    EXPECT_FALSE(click("CameraBtn")) << c.panel;
    // No frame is stepped after this click, so closing must hide the panel and restore the time
    // scale at once.
    ASSERT_TRUE(click(c.close)) << c.close;
    EXPECT_FALSE(shown(c.panel)) << c.panel;
    EXPECT_EQ(engine().time_scale(), 1.0f) << c.close;
  }
}

TEST_F(Hud, CameraAndPedalButtonsReachTheCameraAndTheTracks) {
  start_level(3);
  auto* camera = engine().find("MainCamera")->get_component<VehicleCamera>();
  ASSERT_NE(camera, nullptr);
  ASSERT_TRUE(click("CameraBtn"));
  // The first viewpoint of the level being played.
  ASSERT_GT(camera->Switch, 0);
  // Switch already points past the view just chosen: after the first click a value of 1 means
  // element 0. The assertion above keeps the subtraction from wrapping round at 0.
  rw::GameObject* view = camera->cameraSwitchView[size_t(camera->Switch - 1)].get();
  ASSERT_NE(view, nullptr);
  // The list must hold the views of the level being played; another level's CameraView1 would pass
  // the name check alone.
  EXPECT_EQ(view->parent(), engine().find("Level3"));
  EXPECT_EQ(view->name(), "CameraView1");

  rw::GameObject* forward = engine().find("ForwardBtn");
  ASSERT_NE(forward, nullptr);
  const auto at = ui().center_of(*forward->get_component<rw::Button>());
  ASSERT_TRUE(at);
  // Press and release are sent separately because a full click would already have cleared the held
  // state by the time it is read.
  ui().press_at(*at);
  EXPECT_TRUE(GameManager::Instance().buttonPressedStatus);
  EXPECT_TRUE(GameManager::Instance().textureMoveForward);
  ui().release_at(*at);
  // Only the pressed flag is checked after the release; the direction flag is left open here.
  EXPECT_FALSE(GameManager::Instance().buttonPressedStatus);
}

}  // namespace
