/*
 * Checks the texts the bridge's sender passes to the host helper and the life of that helper. A
 * test loads a scene, gets the sender through Instance, calls its operations or clicks a button,
 * and compares the timeline the recording helper wrote. The helper is shared by the senders rather
 * than owned by one: the first Instance call in a scene with a new sender makes a new helper, and
 * the old one stays if that fails. Other tests cover a missing sender, a missing helper and the
 * callbacks that ad requests register.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bridge_fixture.h"
#include "engine/ui/ui.h"

namespace {

struct TextCase {
  const char* what;
  std::function<void(SendMsgAndroidUtil&)> call;
  const char* text;
};

// A bool picks one of two texts or prefixes, and a string is appended unchanged: " next Level "
// keeps its spaces in "Click next Level ", and an empty string leaves the bare "Click". The
// NoHelper test also runs this whole table, so a new row is tested there too.
const TextCase kTextCases[] = {
    {"OpenSetting", [](auto& s) { s.ClickOpenSettingBtn(true); }, "OpenSetting"},
    {"CloseSetting", [](auto& s) { s.ClickOpenSettingBtn(false); }, "CloseSetting"},
    {"StartGame", [](auto& s) { s.ClickStartGameBtn(); }, "StartGame"},
    {"PauseYes", [](auto& s) { s.ClickPauseBtn(true); }, "PauseGame"},
    {"PauseNo", [](auto& s) { s.ClickPauseBtn(false); }, "ContinueGame"},
    {"Continue", [](auto& s) { s.ClickContinueGameBtn(); }, "ContinueGame"},
    {"QuitCurrent", [](auto& s) { s.ClickQuitCurrentGameBtn(); }, "QuitCurrentGame"},
    {"GameOver", [](auto& s) { s.GameOver(); }, "GameOver"},
    {"Restart", [](auto& s) { s.ClickRestartGameBtn(); }, "RestartGame"},
    {"Exit", [](auto& s) { s.ClickExitGameBtn(); }, "ExitGame"},
    {"Return", [](auto& s) { s.ClickReturnBtn(); }, "ReturnBtn"},
    {"Home", [](auto& s) { s.ClickHomeBtn(); }, "HomeBtn"},
    {"BgMusicOn", [](auto& s) { s.ClickBgMusicBtn(true); }, "OpenBgMusic"},
    {"BgMusicOff", [](auto& s) { s.ClickBgMusicBtn(false); }, "CloseBgMusic"},
    {"AudioOn", [](auto& s) { s.ClickAudioBtn(true); }, "OpenAudio"},
    {"AudioOff", [](auto& s) { s.ClickAudioBtn(false); }, "CloseAudio"},
    {"VibrateOn", [](auto& s) { s.ClickVibrateBtn(true); }, "OpenVibrate"},
    {"VibrateOff", [](auto& s) { s.ClickVibrateBtn(false); }, "CloseVibrate"},
    {"RankOn", [](auto& s) { s.ClickRankBtn(true); }, "OpenRank"},
    {"RankOff", [](auto& s) { s.ClickRankBtn(false); }, "CloseRank"},
    {"SkinOn", [](auto& s) { s.ClickOpenSkinBtn(true); }, "OpenSelectSkin"},
    {"SkinOff", [](auto& s) { s.ClickOpenSkinBtn(false); }, "CloseSelectSkin"},
    {"Select", [](auto& s) { s.ClickSelectBtn("PlayBtn"); }, "ClickPlayBtn"},
    {"SelectEmpty", [](auto& s) { s.ClickSelectBtn(""); }, "Click"},
    {"SelectKeepsSpaces", [](auto& s) { s.ClickSelectBtn(" next Level "); }, "Click next Level "},
    {"Confirm", [](auto& s) { s.ClickConfirmBtn(); }, "ConfirmBtn"},
    {"Cancle", [](auto& s) { s.ClickCancleBtn(); }, "CancleBtn"},
    {"Buy", [](auto& s) { s.ClickBuyBtn(); }, "BuyBtn"},
    {"Store", [](auto& s) { s.ClickStoreBtn(); }, "StoreBtn"},
    {"SkillUp", [](auto& s) { s.ClickSkillUpBtn("Speed"); }, "SkillUpSpeed"},
    {"UseSkill", [](auto& s) { s.ClickUseSkillBtn(); }, "UseSkillBtn"},
    {"OpenUI", [](auto& s) { s.ClickOpenUIBtn("EnableStar", true); }, "OpenEnableStar"},
    {"CloseUI", [](auto& s) { s.ClickOpenUIBtn("Loose", false); }, "CloseLoose"},
    {"WatchAd", [](auto& s) { s.ClickWatchAdBtn("Coins", [] {}); }, "RewardCoins"},
    {"LoadScene", [](auto& s) { s.LoadScene("MainSence"); }, "LoadMainSence"},
    {"LoadSceneDigits", [](auto& s) { s.LoadScene("2"); }, "Load2"},
    {"LoadSceneEmpty", [](auto& s) { s.LoadScene(""); }, "Load"},
};

class SenderTexts : public BridgeTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(SenderTexts, EachOperationSendsExactlyItsTextToInvoke) {
  enter(add_scene("Menu", add_sender));
  SendMsgAndroidUtil* sender = SendMsgAndroidUtil::Instance(*engine);
  ASSERT_NE(sender, nullptr);
  // Instance has just made the helper and recorded "<new>"; clearing that leaves the timeline to
  // the operation alone.
  host->clear();
  GetParam().call(*sender);
  // Compares the whole timeline and not texts(), so an operation that made another helper would
  // fail too, as would a call to a method other than invoke.
  EXPECT_EQ(host->timeline, std::vector<std::string>{GetParam().text});
  EXPECT_TRUE(log.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, SenderTexts, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.what); });

struct WiredCase {
  const char* operation;
  rw::Arg arg;
  const char* text;
};

// Sends the operations by name with one stored argument. ClickOpenUIBtn takes a name and a flag in
// the table above, but gets just "Help" here and sends the opening form, "OpenHelp".
TEST_F(BridgeTest, ButtonsReachTheOperationsThroughTheRegistryWithTheirFixedArgument) {
  enter(add_scene("Menu", add_sender));
  ASSERT_NE(SendMsgAndroidUtil::Instance(*engine), nullptr);
  rw::GameObject* object = engine->find("Sender");
  const WiredCase cases[] = {
      {"ClickSelectBtn", rw::Arg("Shop"), "ClickShop"},
      {"ClickPauseBtn", rw::Arg(false), "ContinueGame"},
      {"ClickOpenSettingBtn", rw::Arg(true), "OpenSetting"},
      {"ClickOpenUIBtn", rw::Arg("Help"), "OpenHelp"},
      {"ClickSkillUpBtn", rw::Arg("Armor"), "SkillUpArmor"},
      {"LoadScene", rw::Arg("Garage"), "LoadGarage"},
      {"ClickHomeBtn", rw::Arg(), "HomeBtn"},
  };
  for (const auto& c : cases) {
    host->clear();
    EXPECT_TRUE(object->send_message(c.operation, c.arg)) << c.operation;
    EXPECT_EQ(host->texts(), std::vector<std::string>{c.text}) << c.operation;
  }
}

TEST_F(BridgeTest, ClickEventReportsTheObjectNameAtClickTime) {
  enter(add_scene("Menu", [](rw::Engine& e) {
    add_sender(e);
    rw::GameObject* b = e.create_object("PlayBtn");
    b->add_component<rw::Button>();
    b->add_component<CustomClickEvent>();
  }));
  rw::GameObject* object = engine->find("PlayBtn");
  auto* button = object->get_component<rw::Button>();
  button->click();
  // Renamed between two clicks on the same button: a name stored at load time would send
  // "ClickPlayBtn" twice.
  object->set_name("RenamedBtn");
  button->click();
  EXPECT_EQ(host->texts(), (std::vector<std::string>{"ClickPlayBtn", "ClickRenamedBtn"}));
}

TEST_F(BridgeTest, ClickEventWithoutAButtonLogsAnErrorInsteadOfFailing) {
  enter(add_scene("Menu", [](rw::Engine& e) { e.create_object("Lonely")->add_component<CustomClickEvent>(); }));
  EXPECT_EQ(log.texts(rw::LogLevel::Error).size(), 1u);
}

// The scene has a button but no sender. The click must still return normally, and the warning
// names the object so that the missing wiring can be found.
TEST_F(BridgeTest, ClickEventWithoutASenderWarnsNamingItsObjectAndSendsNothing) {
  enter(add_scene("Menu", [](rw::Engine& e) {
    rw::GameObject* b = e.create_object("PlayBtn");
    b->add_component<rw::Button>();
    b->add_component<CustomClickEvent>();
  }));
  engine->find("PlayBtn")->get_component<rw::Button>()->click();
  EXPECT_TRUE(host->texts().empty());
  EXPECT_EQ(log.texts(rw::LogLevel::Warning),
            (std::vector<std::string>{
                "CustomClickEvent on \"PlayBtn\": no SendMsgAndroidUtil in the scene; host event not sent"}));
}

TEST_F(BridgeTest, FindGivesTheScenesSenderWithoutReporting) {
  enter(add_scene("Menu", add_sender));
  std::set<std::string> reported;
  // Find takes either a caller's name, which would warn, or an inspector report, which would log
  // an error; when the sender exists neither writes anything.
  EXPECT_EQ(SendMsgAndroidUtil::Find(*engine, "ZEP_MainMenu"),
            engine->find("Sender")->get_component<SendMsgAndroidUtil>());
  EXPECT_NE(SendMsgAndroidUtil::Find(*engine, guards::Report::Inspector("SendMsgAndroidUtil", reported)), nullptr);
  EXPECT_TRUE(log.texts(rw::LogLevel::Warning).empty());
  EXPECT_TRUE(log.texts(rw::LogLevel::Error).empty());
}

TEST_F(BridgeTest, FindReportsAMissingSenderInTheFormItIsGiven) {
  enter(add_scene("Empty", [](rw::Engine&) {}));
  std::set<std::string> reported;
  EXPECT_EQ(SendMsgAndroidUtil::Find(*engine, "ZEP_MainMenu"), nullptr);
  for (int i = 0; i < 2; ++i) {
    // A new report per pass shares the one set, and the set remembers what was said: two failed
    // look-ups leave a single error.
    const guards::Report report = guards::Report::Inspector("SendMsgAndroidUtil", reported);
    EXPECT_EQ(SendMsgAndroidUtil::Find(*engine, report), nullptr);
  }
  EXPECT_EQ(log.texts(rw::LogLevel::Warning),
            (std::vector<std::string>{"ZEP_MainMenu: no SendMsgAndroidUtil in the scene; host event not sent"}));
  EXPECT_EQ(log.texts(rw::LogLevel::Error),
            (std::vector<std::string>{"No SendMsgAndroidUtil has been assigned in the inspector !"}));
}

// Instance is called four times but makes two helpers: the first call in a scene builds one, and
// the later call there reuses it. The build comes before the text sent through that same call, so
// "<new>" precedes "LoadA" and "LoadB".
TEST_F(BridgeTest, FirstEventOfEachSceneConstructsANewHelperBeforeItIsSent) {
  const int a = add_scene("A", add_sender);
  const int b = add_scene("B", add_sender);
  enter(a);
  SendMsgAndroidUtil::Instance(*engine)->LoadScene("A");
  SendMsgAndroidUtil::Instance(*engine)->ClickStartGameBtn();
  enter(b);
  SendMsgAndroidUtil::Instance(*engine)->LoadScene("B");
  SendMsgAndroidUtil::Instance(*engine)->GameOver();
  EXPECT_EQ(host->constructions, 2);
  EXPECT_EQ(host->timeline,
            (std::vector<std::string>{"<new>", "LoadA", "StartGame", "<new>", "LoadB", "GameOver"}));
}

TEST_F(BridgeTest, SenderThatSurvivesSceneLoadsKeepsItsHelper) {
  const int a = add_scene("A", [](rw::Engine& e) {
    rw::GameObject* o = e.create_object("Sender");
    o->add_component<SendMsgAndroidUtil>();
    // Keeps the sender through the load of B, so the second Instance call gives the known sender
    // and makes no new helper.
    e.dont_destroy_on_load(o);
  });
  const int b = add_scene("B", [](rw::Engine&) {});
  enter(a);
  SendMsgAndroidUtil* first = SendMsgAndroidUtil::Instance(*engine);
  enter(b);
  EXPECT_EQ(SendMsgAndroidUtil::Instance(*engine), first);
  EXPECT_EQ(host->constructions, 1);
}

TEST_F(BridgeTest, SceneWithoutSenderStillReplacesTheHelperOnEveryLookUp) {
  enter(add_scene("Empty", [](rw::Engine&) {}));
  // The helper is made even when no sender is found, and a look-up that finds none is not
  // remembered, so two calls make two helpers.
  EXPECT_EQ(SendMsgAndroidUtil::Instance(*engine), nullptr);
  EXPECT_EQ(SendMsgAndroidUtil::Instance(*engine), nullptr);
  EXPECT_EQ(host->constructions, 2);
}

// Without a helper every operation is silent; the only log entries are the
// failed creation and the back-end's reason for it.
struct NoHelperCase {
  const char* name;
  // False takes the host service away; true keeps a service whose registry is empty, so the class
  // cannot be found. The reason text tells the two apart.
  bool with_service;
  const char* reason;
};

class NoHelper : public BridgeTest, public ::testing::WithParamInterface<NoHelperCase> {};

TEST_P(NoHelper, NothingIsSentAndOnlyTheCreationFailureAndItsReasonAreLogged) {
  if (!GetParam().with_service) {
    engine->set_service<rw::HostBridge>(nullptr);
  } else {
    bridge = std::make_unique<rw::InProcessHostBridge>(rw::HostObjectRegistry{}, nullptr, "empty");
    connect_host_bridge(*engine, *bridge);
  }
  enter(add_scene("Menu", add_sender));
  SendMsgAndroidUtil* sender = SendMsgAndroidUtil::Instance(*engine);
  ASSERT_NE(sender, nullptr);
  // Runs the whole table with no helper, WatchAd included; the two entries checked below come from
  // the look-up above, so none of these calls may log or register a callback.
  for (const auto& c : kTextCases) c.call(*sender);
  EXPECT_EQ(SendMsgAndroidUtil::java_object(), nullptr);
  EXPECT_TRUE(host->timeline.empty());
  ASSERT_EQ(log.entries().size(), 2u);
  EXPECT_EQ(log.entries()[0].level, rw::LogLevel::Error);
  EXPECT_EQ(log.entries()[0].text, "JavaObject异常");
  EXPECT_EQ(log.entries()[1].level, rw::LogLevel::Warning);
  EXPECT_EQ(log.entries()[1].text, std::string("host helper not created: ") + GetParam().reason);
  EXPECT_FALSE(sender->actDict.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, NoHelper,
    ::testing::Values(NoHelperCase{"NoService", false, "no host bridge"},
                      NoHelperCase{"ClassMissing", true, "host class not found: com.android.boot.faker.AndroidHelper"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BridgeTest, TheReasonIsLoggedOnceWhileEveryFailedCreationIsReported) {
  bridge = std::make_unique<rw::InProcessHostBridge>(rw::HostObjectRegistry{}, nullptr, "empty");
  connect_host_bridge(*engine, *bridge);
  const int a = add_scene("A", add_sender);
  const int b = add_scene("B", add_sender);
  // Three scene loads mean three failed creations: the error is logged three times, but the
  // reason, unchanged, just once.
  for (int scene : {a, b, a}) {
    enter(scene);
    SendMsgAndroidUtil::Instance(*engine);
  }
  EXPECT_EQ(log.count("JavaObject异常"), 3);
  EXPECT_EQ(log.texts(rw::LogLevel::Warning).size(), 1u);

  engine->set_service<rw::HostBridge>(nullptr);  // a new reason is said again
  enter(b);
  SendMsgAndroidUtil::Instance(*engine);
  EXPECT_EQ(log.texts(rw::LogLevel::Warning),
            (std::vector<std::string>{
                "host helper not created: host class not found: com.android.boot.faker.AndroidHelper",
                "host helper not created: no host bridge"}));
}

TEST_F(BridgeTest, FailedCreationKeepsTheHelperMadeEarlier) {
  const int a = add_scene("A", add_sender);
  const int b = add_scene("B", add_sender);
  enter(a);
  SendMsgAndroidUtil::Instance(*engine)->ClickStartGameBtn();
  // The helper made in scene A lives on without the service. Creation in B fails and logs the
  // error, yet the old helper is left in place, so B's sender still delivers "GameOver" through
  // it.
  engine->set_service<rw::HostBridge>(nullptr);
  enter(b);
  SendMsgAndroidUtil::Instance(*engine)->GameOver();
  EXPECT_EQ(log.count("JavaObject异常"), 1);
  EXPECT_EQ(host->timeline, (std::vector<std::string>{"<new>", "StartGame", "GameOver"}));
}

TEST_F(BridgeTest, AReleasedHelperSendsNothingUntilTheNextLookUpMakesANewOne) {
  enter(add_scene("Menu", add_sender));
  SendMsgAndroidUtil* sender = SendMsgAndroidUtil::Instance(*engine);
  sender->ClickStartGameBtn();
  SendMsgAndroidUtil::ReleaseHostHelper();
  EXPECT_EQ(SendMsgAndroidUtil::java_object(), nullptr);
  sender->GameOver();
  // A repeated look-up in the same scene makes no new helper, so the state is reset first to have
  // the next Instance call start afresh.
  SendMsgAndroidUtil::ResetForTests();
  SendMsgAndroidUtil::Instance(*engine)->ClickHomeBtn();
  EXPECT_EQ(host->timeline, (std::vector<std::string>{"<new>", "StartGame", "<new>", "HomeBtn"}));
}

TEST_F(BridgeTest, WatchAdWithEmptyTypeLogsAndRegistersNothing) {
  enter(add_scene("Menu", add_sender));
  SendMsgAndroidUtil* sender = SendMsgAndroidUtil::Instance(*engine);
  host->clear();
  // An empty type is refused before anything is sent, unlike ClickSelectBtn(""), which sends its
  // bare prefix.
  sender->ClickWatchAdBtn("", [] {});
  EXPECT_TRUE(host->timeline.empty());
  EXPECT_FALSE(sender->actDict.has_value());
  EXPECT_EQ(log.texts(rw::LogLevel::Error), std::vector<std::string>{"广告类型为空!"});
}

// The map is keyed by the full text "RewardCoins", and a second request for a type does not
// replace the callback already there: both requests reach the host, but the callback passed second
// never runs. A caller that needs a new callback for the same type in one scene must not count on
// the later request.
TEST_F(BridgeTest, WatchAdTwiceWithOneTypeSendsTwiceAndKeepsTheFirstCallback) {
  enter(add_scene("Menu", add_sender));
  SendMsgAndroidUtil* sender = SendMsgAndroidUtil::Instance(*engine);
  host->clear();
  std::vector<int> ran;
  sender->ClickWatchAdBtn("Coins", [&] { ran.push_back(1); });
  sender->ClickWatchAdBtn("Coins", [&] { ran.push_back(2); });
  EXPECT_EQ(host->texts(), (std::vector<std::string>{"RewardCoins", "RewardCoins"}));
  ASSERT_TRUE(sender->actDict.has_value());
  ASSERT_EQ(sender->actDict->size(), 1u);
  (*sender->actDict->at("RewardCoins"))();
  EXPECT_EQ(ran, std::vector<int>{1});
}

TEST_F(BridgeTest, WatchAdWithoutHelperRegistersNothing) {
  engine->set_service<rw::HostBridge>(nullptr);
  enter(add_scene("Menu", add_sender));
  SendMsgAndroidUtil* sender = SendMsgAndroidUtil::Instance(*engine);
  // Registration depends on the helper: a request that cannot be sent leaves no callback behind to
  // wait for an answer.
  sender->ClickWatchAdBtn("Coins", [] {});
  EXPECT_FALSE(sender->actDict.has_value());
  EXPECT_TRUE(host->timeline.empty());
}

}  // namespace
