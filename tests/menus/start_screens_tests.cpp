// Splash, consent dialog and main menu.
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "menus/ConsentScript.h"
#include "menus/StartNextScene.h"
#include "menus/ZEP_MainMenu.h"

namespace {

// --- splash --------------------------------------------------------------------

class SplashTest : public MenuTest {
 protected:
  // The order of registration matters: Splash goes in before Consent, and the first test expects
  // to land on scene index 1.
  void SetUp() override {
    MenuTest::SetUp();
    add_scene("Splash", [](rw::Engine& e) { e.create_object("Splash")->add_component<StartNextScene>(); });
    add_marker_scene("Consent");
  }
};

TEST_F(SplashTest, LoadsTheNextSceneAfterSixSecondsOfGameTimeAndNotBefore) {
  open("Splash");
  const double started_s = engine().time_s();
  // Counted from after the scene opened. With quarter-second frames the last pass starts at 5.5 s
  // and ends at 5.75 s, still on the splash, so the single frame after the loop is the one that
  // reaches 6.0 s. Quarters are exact in binary floating point, so the sums do not drift past the
  // limit.
  while (engine().time_s() - started_s < 5.75) {
    frame(0.25f);
    ASSERT_EQ(engine().active_scene_name(), "Splash") << "left after " << engine().time_s() - started_s << " s";
  }
  frame(0.25f);
  EXPECT_EQ(engine().active_scene_name(), "Consent");
  EXPECT_EQ(engine().active_scene_index(), 1);
}

TEST_F(SplashTest, WaitsInGameTimeSoAStoppedClockHoldsIt) {
  open("Splash");
  engine().set_time_scale(0);
  // 40 frames of 0.25 s are 10 s of frame time, well past the six seconds, yet none of it may
  // count while the time scale is 0.
  for (int i = 0; i < 40; ++i) frame(0.25f);
  EXPECT_EQ(engine().active_scene_name(), "Splash");
  engine().set_time_scale(1);
  // 25 frames give 6.25 s, one frame more than the wait needs once the clock runs again.
  for (int i = 0; i < 25; ++i) frame(0.25f);
  EXPECT_EQ(engine().active_scene_name(), "Consent");
}

TEST_F(SplashTest, RecordsNeverSleepAnd1280By720FullScreenForTheFrontEnd) {
  open("Splash");
  const rw::ScreenSettings& s = engine().screen();
  // -1 stands for never sleeping; it is not a length of time.
  EXPECT_EQ(s.sleep_timeout, -1);
  EXPECT_TRUE(s.resolution_set);
  EXPECT_EQ(s.width, 1280);
  EXPECT_EQ(s.height, 720);
  EXPECT_TRUE(s.fullscreen);
}

// --- consent -------------------------------------------------------------------

class ConsentTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    add_consent_scenes();
  }
  // Kept apart from SetUp because restart() has to register the same scenes again. The builder
  // runs when the scene is opened and reads privacy_link_ at that moment, so a test can change the
  // link any time before open().
  void add_consent_scenes() {
    add_scene("Consent", [this](rw::Engine& e) {
      rw::GameObject* holder = e.create_object("ConsentHolder");
      auto* consent = holder->add_component<ConsentScript>();
      consent->PrivacyPolicyLink = privacy_link_;
      consent->TermConditionsLink = "https://example.org/terms";
      rw::GameObject* dialog = make_panel(e, "Dialog", holder);
      dialog->set_active(false);  // as the editor leaves it: shown only when asked
      // The buttons sit under the dialog but their target is the holder, which carries the
      // ConsentScript. The last argument is the name of the operation the click calls there, so it
      // must match a registered name exactly.
      make_button(e, "YesBtn", dialog, {-150, 100}, holder, "Yes");
      make_button(e, "NoBtn", dialog, {150, 100}, holder, "No");
      make_button(e, "PrivacyBtn", dialog, {-150, 200}, holder, "openPrivacyPolicy");
      make_button(e, "TermsBtn", dialog, {150, 200}, holder, "openTermPolicy");
    });
    add_marker_scene("MainMenu");
  }
  // Stands for closing and starting the program again. The scenes are added anew before the next
  // open(), while the stored preferences are expected to survive.
  void restart() {
    restart_program();
    add_consent_scenes();
  }
  std::string privacy_link_ = "https://example.org/privacy";
};

// None is for the case where no dialog appears, so there is nothing to click.
enum class Answer { None, Yes, No };

// One row of the consent table: what is stored before the start, what the player clicks, and what
// must hold afterwards.
struct ConsentCase {
  const char* name;
  int stored;  // -1: no entry yet
  Answer answer;
  bool dialog_shown;
  bool ads_consent;
  int stored_after;  // -1: still no entry
};

class ConsentCases : public ConsentTest, public ::testing::WithParamInterface<ConsentCase> {};

TEST_P(ConsentCases, ShowsTheDialogUntilAcceptedAndStartsTheAdsWithTheAnswer) {
  const ConsentCase& c = GetParam();
  // Seeded before the scene opens, because the script decides at its start whether to ask. A row
  // with -1 writes nothing, which keeps "no entry" distinct from a stored 0.
  if (c.stored >= 0) rw::preferences(engine()).set_int("IsFirsttime", c.stored);
  open("Consent");
  EXPECT_EQ(shown("Dialog"), c.dialog_shown);
  // Without an answer this block is skipped, and the ads must already be running from the scene's
  // start alone.
  if (c.answer != Answer::None) {
    EXPECT_FALSE(ads().initialized()) << "the ads start only once the player answered";
    ASSERT_TRUE(click(c.answer == Answer::Yes ? "YesBtn" : "NoBtn"));
    EXPECT_FALSE(shown("Dialog"));
  }
  // Checked before the next frame: the ads start during the click itself, while the change to
  // MainMenu shows only after frame().
  EXPECT_TRUE(ads().initialized());
  EXPECT_EQ(ads().initialize_count(), 1);
  EXPECT_EQ(ads().consent(), c.ads_consent);
  frame();
  EXPECT_EQ(engine().active_scene_name(), "MainMenu");
  // A missing entry is tested with has(), since reading it with a default of -1 would look the
  // same as a stored -1.
  if (c.stored_after < 0)
    EXPECT_FALSE(rw::preferences(engine()).has("IsFirsttime"));
  else
    EXPECT_EQ(rw::preferences(engine()).get_int("IsFirsttime", -1), c.stored_after);
}

// The two No rows show that declining writes nothing: with no entry there is still none
// afterwards, and a stored 0 stays 0. Only Yes turns either state into 1, and a stored 1 skips the
// dialog and counts as consent.
INSTANTIATE_TEST_SUITE_P(
    Consent, ConsentCases,
    ::testing::Values(ConsentCase{"FirstStartYes", -1, Answer::Yes, true, true, 1},
                      ConsentCase{"FirstStartNo", -1, Answer::No, true, false, -1},
                      ConsentCase{"StoredZeroYes", 0, Answer::Yes, true, true, 1},
                      ConsentCase{"StoredZeroNo", 0, Answer::No, true, false, 0},
                      ConsentCase{"AcceptedBeforeSkips", 1, Answer::None, false, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Three program starts in a row: decline, accept, then no question. The frame after each click
// lets the scene change finish before the restart.
TEST_F(ConsentTest, DecliningAsksAgainAtTheNextStartAndAcceptingStopsAsking) {
  open("Consent");
  ASSERT_TRUE(click("NoBtn"));
  frame();

  restart();
  open("Consent");
  EXPECT_TRUE(shown("Dialog")) << "a decline is not remembered";
  ASSERT_TRUE(click("YesBtn"));
  frame();

  restart();
  open("Consent");
  EXPECT_FALSE(shown("Dialog"));
  EXPECT_TRUE(ads().consent());
  frame();
  EXPECT_EQ(engine().active_scene_name(), "MainMenu");
}

TEST_F(ConsentTest, PolicyButtonsOpenTheAddressAndLeaveTheDialogOpen) {
  open("Consent");
  ASSERT_TRUE(click("PrivacyBtn"));
  ASSERT_TRUE(click("TermsBtn"));
  EXPECT_EQ(opener().opened().size(), 2u);
  // A frame is run before looking again, so that a scene change wrongly requested by a policy
  // button would show up here.
  frame();
  EXPECT_TRUE(shown("Dialog"));
  EXPECT_EQ(engine().active_scene_name(), "Consent");
  EXPECT_FALSE(ads().initialized());
}

TEST_F(ConsentTest, AnAddressThatIsNotHttpIsRefusedWithAWarning) {
  // Must be set before open(), because the builder copies the link into the script when the scene
  // is built.
  privacy_link_ = "file:///etc/passwd";
  open("Consent");
  ASSERT_TRUE(click("PrivacyBtn"));
  EXPECT_TRUE(opener().opened().empty());
  EXPECT_FALSE(log_.texts(rw::LogLevel::Warning).empty());
  frame();
  EXPECT_TRUE(shown("Dialog"));
  EXPECT_EQ(engine().active_scene_name(), "Consent");
}

TEST_F(ConsentTest, WithoutAChildDialogTheAnswerStillMovesOnWithAWarning) {
  add_scene("BareConsent", [](rw::Engine& e) { e.create_object("Bare")->add_component<ConsentScript>(); });
  open("BareConsent");
  EXPECT_FALSE(log_.texts(rw::LogLevel::Warning).empty());
  // Called directly, as this scene has no buttons. The answer must still count as a decline and
  // lead on to MainMenu.
  object("Bare")->get_component<ConsentScript>()->No();
  frame();
  EXPECT_EQ(engine().active_scene_name(), "MainMenu");
  EXPECT_FALSE(ads().consent());
}

// --- main menu -----------------------------------------------------------------

class MainMenuTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    add_scene("MainMenu", [](rw::Engine& e) {
      // The menu's reports reach the host through this sender. The BareMenu test leaves it out and
      // expects the host to receive nothing.
      make_sender(e);
      rw::GameObject* root = e.create_object("Menu");
      auto* menu = root->add_component<ZEP_MainMenu>();
      menu->NextScene = Scenes::PlayerSelection;
      // Neither panel is switched off here, so finding them hidden after the start is the menu's
      // own doing.
      menu->HelpScreen = make_panel(e, "Help");
      menu->ExitDialogue = make_panel(e, "ExitDialogue");
      make_button(e, "PlayBtn", root, {0, 0}, root, "PlayBtn");
      make_button(e, "ExitBtn", root, {0, 80}, root, "Exit");
      make_button(e, "ResetBtn", root, {0, 160}, root, "ResetSaveData");
    });
    add_marker_scene("PlayerSelection");
  }
};

TEST_F(MainMenuTest, ReportsItselfHidesItsPanelsAndUnpausesAGameLeftPaused) {
  // Recreates what a paused game leaves behind: a stopped clock and silent audio, both set before
  // the menu loads.
  engine().set_time_scale(0);
  engine().set_audio_paused(true);
  open("MainMenu");
  // The whole list is compared, so a second or additional report at the start would fail as well.
  EXPECT_EQ(host_->texts, std::vector<std::string>{"LoadMainSence"});
  EXPECT_FALSE(shown("Help"));
  EXPECT_FALSE(shown("ExitDialogue"));
  EXPECT_EQ(engine().time_scale(), 1.0f);
  EXPECT_FALSE(engine().audio_paused());
}

TEST_F(MainMenuTest, PlayReportsWhileTheMenuIsLoadedThenLoadsNextSceneByName) {
  open("MainMenu");
  std::string scene_at_report;
  // The scene name is recorded at the moment the report arrives. Looking after the frame would
  // show PlayerSelection either way and say nothing about whether the report came before the load.
  host_->on_invoke = [&](const std::string& text) {
    if (text == "ClickPlayBtn") scene_at_report = engine().active_scene_name();
  };
  ASSERT_TRUE(click("PlayBtn"));
  frame();
  EXPECT_EQ(scene_at_report, "MainMenu");
  EXPECT_EQ(engine().active_scene_name(), "PlayerSelection");
  EXPECT_TRUE(host_->received("ClickPlayBtn"));
}

TEST_F(MainMenuTest, ResetReplacesTheProgressWithANewDefaultFile) {
  write_save(6, 420);
  open("MainMenu");
  ASSERT_EQ(SaveData::Instance->Level, 6);
  ASSERT_TRUE(click("ResetBtn"));

  // Read straight from disk, so the file is checked independently of the record in memory that is
  // checked below.
  rw::SaveFileRead file = rw::read_save_file(save_path());
  ASSERT_EQ(file.status, rw::SaveFileStatus::Loaded);
  EXPECT_EQ(file.record.Level, 1);
  EXPECT_EQ(file.record.Coins, 0);
  ASSERT_TRUE(SaveData::Instance);
  EXPECT_EQ(SaveData::Instance->Level, 1);
  EXPECT_EQ(SaveData::Instance->Coins, 0);
  EXPECT_TRUE(GameManager::Instance().Initialized);
}

TEST_F(MainMenuTest, ExitAsksTheApplicationToQuit) {
  open("MainMenu");
  ASSERT_TRUE(click("ExitBtn"));
  // Only the request is recorded, so the test can go on and read it.
  EXPECT_TRUE(engine().quit_requested());
}

TEST_F(MainMenuTest, MissingPanelsAndSenderAreWarnedAboutNotFollowed) {
  add_scene("BareMenu", [](rw::Engine& e) { e.create_object("Bare")->add_component<ZEP_MainMenu>(); });
  open("BareMenu");
  // At least one warning for each missing reference: the help panel, the exit dialogue and the
  // sender. More are allowed.
  EXPECT_GE(log_.texts(rw::LogLevel::Warning).size(), 3u);
  EXPECT_TRUE(host_->texts.empty());
  EXPECT_TRUE(GameManager::Instance().Initialized);
}

}  // namespace
