// Vehicle selection, level selection and the once-per-run progress load.
#include <gtest/gtest.h>

#include "menus/back_key.h"
#include "menus/menu_support.h"
#include "selection_fixture.h"

namespace {

// --- progress loaded once per run --------------------------------------------------

class FirstScreen : public SelectionTest, public ::testing::WithParamInterface<const char*> {};

// The first screen opened must create the record from the save file. The file is then overwritten
// with other values and all three screens are opened, the first one again among them; both the
// record and its level must stay as they were.
TEST_P(FirstScreen, LoadsTheSaveOnceWhicheverScreenStartsFirst) {
  write_save(4, 50);
  open(GetParam());
  ASSERT_TRUE(SaveData::Instance);
  EXPECT_EQ(SaveData::Instance->Level, 4);
  EXPECT_EQ(SaveData::Instance->Coins, 50);
  EXPECT_TRUE(GameManager::Instance().Initialized);

  write_save(9, 0);  // a later load would pick this up
  // Holding a share keeps the first record alive, so a replacement could not reuse its address and
  // pass as the same one.
  const auto record = SaveData::Instance;
  for (const char* next : {"MainMenu", "LevelSelection", "PlayerSelection"}) {
    open(next);
    EXPECT_EQ(SaveData::Instance, record) << next << " replaced the record";
    EXPECT_EQ(SaveData::Instance->Level, 4) << next;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstScreen, ::testing::Values("MainMenu", "LevelSelection", "PlayerSelection"));

// --- vehicle selection -----------------------------------------------------------

struct LockCase {
  std::int32_t level_required;
  std::int32_t saved_level;
  // Expected result: true only when level_required is above saved_level; equal levels are open.
  bool locked;
};

class VehicleLock : public SelectionTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(VehicleLock, LocksVehiclesWhoseRequiredLevelIsBeyondTheProgress) {
  const LockCase& c = GetParam();
  // A single vehicle is the one shown on opening, so the test needs no stepping. It is set before
  // open because the scene is built from this list.
  vehicles_ = {VehicleSetup{50, 50, 50, c.level_required}};
  write_save(c.saved_level, 0);
  open("PlayerSelection");
  ZEP_PlayerSelection* screen = vehicle_screen();
  EXPECT_EQ(screen->Players[0].Locked, c.locked);
  EXPECT_EQ(component<rw::Text>("InfoText")->text, c.locked ? "Reach level " + std::to_string(c.level_required) : "");
  EXPECT_EQ(button("PlayBtn")->interactable, !c.locked);

  // No index in this list can be 7, so it tells a choice left alone from a stored index 0.
  GameManager::Instance().CurrentPlayer = 7;
  EXPECT_EQ(click("PlayBtn"), !c.locked);
  EXPECT_EQ(GameManager::Instance().CurrentPlayer, c.locked ? 7 : 0);
  EXPECT_EQ(shown("Loading"), !c.locked);
}

// Both sides of the limit: 0 and 1 against progress 1 are open and 2 is locked; 3 against 3 is
// open and 4 is locked.
INSTANTIATE_TEST_SUITE_P(Levels, VehicleLock,
                         ::testing::Values(LockCase{0, 1, false}, LockCase{1, 1, false}, LockCase{2, 1, true},
                                           LockCase{3, 3, false}, LockCase{4, 3, true}));

TEST_F(SelectionTest, AVehicleUnlocksAtTheNextRefreshOnceTheProgressReachesItsLevel) {
  vehicles_ = {VehicleSetup{}, VehicleSetup{50, 50, 50, 2}};
  open("PlayerSelection");
  ASSERT_TRUE(click("NextBtn"));
  EXPECT_FALSE(button("PlayBtn")->interactable);
  // The progress changes while the locked vehicle is on display. Stepping away and back makes the
  // screen show it a second time, and that showing must give the open state.
  SaveData::Instance->Level = 2;
  ASSERT_TRUE(click("PrevBtn"));
  ASSERT_TRUE(click("NextBtn"));
  EXPECT_TRUE(button("PlayBtn")->interactable);
  EXPECT_EQ(component<rw::Text>("InfoText")->text, "");
  EXPECT_FALSE(vehicle_screen()->Players[1].Locked);
}

TEST_F(SelectionTest, StatBarsFillByTheStatOverAHundred) {
  // Values other than 0 and 100 matter here: 35 must give 0.35 and 1 must give 0.01, where an
  // integer division by 100 would give 0 for both.
  vehicles_ = {VehicleSetup{100, 50, 0, 0}, VehicleSetup{35, 1, 99, 0}};
  open("PlayerSelection");
  EXPECT_FLOAT_EQ(component<rw::Image>("SpeedBar")->fill_amount, 1.0f);
  EXPECT_FLOAT_EQ(component<rw::Image>("HandlingBar")->fill_amount, 0.5f);
  EXPECT_FLOAT_EQ(component<rw::Image>("AccelerationBar")->fill_amount, 0.0f);
  ASSERT_TRUE(click("NextBtn"));
  EXPECT_FLOAT_EQ(component<rw::Image>("SpeedBar")->fill_amount, 0.35f);
  EXPECT_FLOAT_EQ(component<rw::Image>("HandlingBar")->fill_amount, 0.01f);
  EXPECT_FLOAT_EQ(component<rw::Image>("AccelerationBar")->fill_amount, 0.99f);
}

TEST_F(SelectionTest, StepButtonsHideAtTheListEndsAndOneModelShowsAtATime) {
  GameManager::Instance().CurrentPlayer = 2;  // an earlier choice does not matter
  open("PlayerSelection");
  // The screen starts at index 0 although the stored choice is 2, the last vehicle.
  EXPECT_EQ(shown_models(), std::vector<std::string>{"Vehicle0"});
  EXPECT_FALSE(shown("PrevBtn"));
  EXPECT_TRUE(shown("NextBtn"));

  ASSERT_TRUE(click("NextBtn"));
  EXPECT_EQ(shown_models(), std::vector<std::string>{"Vehicle1"});
  EXPECT_TRUE(shown("PrevBtn"));
  EXPECT_TRUE(shown("NextBtn"));

  ASSERT_TRUE(click("NextBtn"));
  EXPECT_EQ(shown_models(), std::vector<std::string>{"Vehicle2"});
  EXPECT_TRUE(shown("PrevBtn"));
  EXPECT_FALSE(shown("NextBtn"));

  ASSERT_TRUE(click("PrevBtn"));
  // Stepping back from the last vehicle must land on the middle one, so Previous moves by one and
  // does not jump to the start.
  EXPECT_EQ(vehicle_screen()->CurrentIndex(), 1);
}

TEST_F(SelectionTest, WithTwoVehiclesExactlyOneStepButtonShowsAndWithOneNone) {
  vehicles_ = {VehicleSetup{}, VehicleSetup{}};
  open("PlayerSelection");
  // Unequal flags mean that exactly one of the two buttons shows, whichever end of the list is on
  // display.
  EXPECT_NE(shown("PrevBtn"), shown("NextBtn"));
  ASSERT_TRUE(click("NextBtn"));
  EXPECT_NE(shown("PrevBtn"), shown("NextBtn"));

  // Opening again builds the scene from the shortened list, whose only entry is both the first and
  // the last.
  vehicles_ = {VehicleSetup{}};
  open("PlayerSelection");
  EXPECT_FALSE(shown("PrevBtn"));
  EXPECT_FALSE(shown("NextBtn"));
}

TEST_F(SelectionTest, SteppingPastTheListEndsIsIgnoredWithAWarning) {
  open("PlayerSelection");
  rw::GameObject& holder = vehicle_screen()->game_object();
  // Drops the messages from opening, so the count at the end covers only the steps below.
  log_.clear();
  holder.send_message("Previous");  // a key or a stray wiring, not the hidden button
  EXPECT_EQ(vehicle_screen()->CurrentIndex(), 0);
  // From index 0, two of the five steps move, to 1 and then 2, and three are refused. With the
  // refused Previous before them that makes the four warnings counted below.
  for (int i = 0; i < 5; ++i) holder.send_message("Next");
  EXPECT_EQ(vehicle_screen()->CurrentIndex(), 2);
  EXPECT_EQ(shown_models(), std::vector<std::string>{"Vehicle2"});
  EXPECT_EQ(log_.texts(rw::LogLevel::Warning).size(), 4u);
}

TEST_F(SelectionTest, AnEmptyVehicleListShowsNothingAndDoesNotCrash) {
  vehicles_.clear();
  open("PlayerSelection");
  EXPECT_FALSE(log_.texts(rw::LogLevel::Warning).empty());
  EXPECT_FALSE(shown("PrevBtn"));
  EXPECT_FALSE(shown("NextBtn"));
  // Called directly, since the hidden step buttons cannot be clicked. With no entries there is no
  // last index to stop at, so the index must rest at 0.
  vehicle_screen()->Next();
  vehicle_screen()->Previous();
  EXPECT_EQ(vehicle_screen()->CurrentIndex(), 0);
}

TEST_F(SelectionTest, AScreenWithEmptyReferencesWarnsInsteadOfCrashing) {
  add_scene("BareVehicles", [](rw::Engine& e) {
    auto* screen = e.create_object("Bare")->add_component<ZEP_PlayerSelection>();
    // Two default entries give a list that can be stepped through while each reference in it is
    // empty.
    screen->Players.resize(2);  // no models, no widgets
  });
  open("BareVehicles");
  EXPECT_FALSE(log_.texts(rw::LogLevel::Warning).empty());
  auto* screen = component<ZEP_PlayerSelection>("Bare");
  // Next must still move to index 1 and PlayLevel must still store it, although there is no model,
  // text or button to update.
  screen->Next();
  screen->PlayLevel();
  // The frames run the screen's update after PlayLevel with no loading panel or bar to drive.
  frame();
  frame();
  EXPECT_EQ(GameManager::Instance().CurrentPlayer, 1);
}

TEST_F(SelectionTest, PlayStoresTheVehicleAndLoadsListPositionThreeBehindAFollowingBar) {
  open("PlayerSelection");
  EXPECT_FALSE(shown("Loading"));
  ASSERT_TRUE(click("NextBtn"));
  ASSERT_TRUE(click("PlayBtn"));
  EXPECT_EQ(GameManager::Instance().CurrentPlayer, 1);
  EXPECT_TRUE(shown("Loading"));
  EXPECT_FALSE(click("NextBtn")) << "the loading screen covers the buttons";
  EXPECT_EQ(vehicle_screen()->CurrentIndex(), 1);
  expect_bar_follows(vehicle_screen()->LoadOperation(), "PlayerSelection");
  // The fixture sets this screen's NextScene to LevelSelection, yet the load must end at position
  // 3, GamePlay: the play button does not follow that field.
  EXPECT_EQ(engine().active_scene_index(), 3);
}

TEST_F(SelectionTest, VehicleBackLoadsThePreviousSceneByNameWithoutAHostEvent) {
  open("PlayerSelection");
  ASSERT_TRUE(click("BackBtn"));
  frame();
  EXPECT_EQ(engine().active_scene_name(), "MainMenu");
  // The whole list is compared, so a text sent by the vehicle screen would show up as an extra
  // entry.
  EXPECT_EQ(host_->texts, std::vector<std::string>{"LoadMainSence"}) << "only the menu's own report";
}

// --- level selection ---------------------------------------------------------------

struct LevelLockCase {
  bool locked;
  std::int32_t saved_level;
  int open_buttons;  // of five
};

class LevelLock : public SelectionTest, public ::testing::WithParamInterface<LevelLockCase> {};

TEST_P(LevelLock, LevelButtonsBeyondTheProgressAreDisabledWhenLocked) {
  const LevelLockCase& c = GetParam();
  levels_locked_ = c.locked;
  write_save(c.saved_level, 0);
  open("LevelSelection");
  // i is zero-based: with three open buttons, i = 0 to 2 are enabled, which are Level1 to Level3.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(button("Level" + std::to_string(i + 1))->interactable, i < c.open_buttons) << "level " << i + 1;

  // The first closed level does not start; the last open one does.
  if (c.open_buttons < 5) {
    // With three open, Level4 must refuse. This is tried before the click that succeeds, because
    // that one raises the loading screen over the buttons.
    EXPECT_FALSE(click("Level" + std::to_string(c.open_buttons + 1)));
    EXPECT_FALSE(shown("Loading"));
  }
  ASSERT_TRUE(click("Level" + std::to_string(c.open_buttons)));
  EXPECT_EQ(GameManager::Instance().CurrentLevel, c.open_buttons);
}

// When locked, progress 8 opens just the five buttons there are; when unlocked, progress 1 and 3
// both leave all five open.
INSTANTIATE_TEST_SUITE_P(Progress, LevelLock,
                         ::testing::Values(LevelLockCase{true, 1, 1}, LevelLockCase{true, 3, 3},
                                           LevelLockCase{true, 5, 5}, LevelLockCase{true, 8, 5},
                                           LevelLockCase{false, 1, 5}, LevelLockCase{false, 3, 5}));

TEST_F(SelectionTest, TheScreenNeverEnablesAButtonTheEditorDisabled) {
  editor_disabled_level_ = 2;
  // Progress 5 would open all five levels, which leaves the editor's setting as the only reason
  // for Level2 to be off.
  write_save(5, 0);
  open("LevelSelection");
  EXPECT_FALSE(button("Level2")->interactable);
  EXPECT_TRUE(button("Level3")->interactable);
}

TEST_F(SelectionTest, PlayLevelStoresTheLevelAndReportsOnlyAfterTheLoadBegan) {
  levels_locked_ = false;
  open("LevelSelection");
  bool loading_at_report = false;
  // The callback runs during the report itself and so records the order, which checks made after
  // the click could not show. The flag starts false, so a report that never comes fails too.
  host_->on_invoke = [&](const std::string& text) {
    if (text == "ClickPlayLevel") loading_at_report = level_screen()->LoadOperation() != nullptr && shown("Loading");
  };
  ASSERT_TRUE(click("Level3"));
  EXPECT_EQ(GameManager::Instance().CurrentLevel, 3);
  EXPECT_EQ(GameManager::Instance().SessionStatus, 1);
  EXPECT_TRUE(host_->received("ClickPlayLevel"));
  EXPECT_TRUE(loading_at_report);
  expect_bar_follows(level_screen()->LoadOperation(), "LevelSelection");
}

TEST_F(SelectionTest, LevelBackLoadsThePreviousSceneAndReportsTheReturn) {
  open("LevelSelection");
  ASSERT_TRUE(click("BackBtn"));
  // Checked before the next frame, so the report has to go out with the click and not with the
  // scene change.
  EXPECT_TRUE(host_->received("ReturnBtn"));
  frame();
  EXPECT_EQ(engine().active_scene_name(), "MainMenu");
}

// A back key that is held at every reading and counts the readings, so a test can tell a key that
// was not asked from one whose answer was ignored.
class HeldBackKey : public menus::SystemBackKey {
 public:
  bool held() const override {
    ++reads;
    return true;
  }
  mutable int reads = 0;
};

TEST_F(SelectionTest, TheBackKeyIsReadOnlyOnAndroid) {
  HeldBackKey key;
  engine().set_service<menus::SystemBackKey>(&key);
  // The flag says whether the platform is Android; passing it by hand lets a desktop run try both
  // cases. With false the key must not even be read, hence the count of 0.
  EXPECT_FALSE(menus::BackKeyHeld(engine(), false));
  EXPECT_EQ(key.reads, 0);
  EXPECT_TRUE(menus::BackKeyHeld(engine(), true));
  EXPECT_EQ(key.reads, 1);

  // The frames below rely on a desktop build, where the screen must leave the held key unread; the
  // count stays at 1 from the direct call above.
  static_assert(!menus::rw_is_android(), "these tests run on the desktop");
  open("LevelSelection");
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(engine().active_scene_name(), "LevelSelection") << "a desktop build ignores the key";
  EXPECT_EQ(key.reads, 1);
}

TEST_F(SelectionTest, LevelScreenWithEmptyReferencesWarnsInsteadOfCrashing) {
  add_scene("BareLevels", [](rw::Engine& e) {
    auto* screen = e.create_object("Bare")->add_component<ZEP_LevelSelection>();
    screen->Locked = true;
    // Three empty button references: each must give a warning when the locks are applied, hence
    // the lower limit of three below.
    screen->LevelButtons.resize(3);
    screen->NextScene = Scenes::GamePlay;
  });
  open("BareLevels");
  EXPECT_GE(log_.texts(rw::LogLevel::Warning).size(), 3u);
  component<ZEP_LevelSelection>("Bare")->PlayLevel(2);
  // Eight frames leave room for the four stages GamePlay needs, so the load must finish even
  // without a bar or loading panel.
  for (int i = 0; i < 8; ++i) frame();
  EXPECT_EQ(engine().active_scene_name(), "GamePlay");
  EXPECT_EQ(GameManager::Instance().CurrentLevel, 2);
}

}  // namespace
