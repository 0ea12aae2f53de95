/*
 * Sends messages in both directions between a host bridge and two scene components, the sender and
 * the receiver, and checks what arrives. A message from the host goes in through the bridge's slot
 * and stays there until the next engine step, which runs the named operation on the receiver. The
 * receiver then grants an amount or runs the callback that the sender stored with a reward
 * request. The fixture's tests run in a scene holding both components, while the desktop test
 * connects an engine of its own and reads the host's log file back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "bridge_fixture.h"

namespace {

class WiringTest : public BridgeTest {
 protected:
  // The receiver comes into being with the scene, so it is looked up after enter(). A failed
  // ASSERT_NE returns from SetUp before the null pointer could be used.
  void SetUp() override {
    BridgeTest::SetUp();
    enter(add_scene("Menu", [](rw::Engine& e) {
      add_sender(e);
      add_receiver(e);
    }));
    receiver = ReciveAndroidMsgUtil::Instance(*engine);
    ASSERT_NE(receiver, nullptr);
    receiver->rewardAct = [this](int32_t amount) {
      granted.push_back(amount);
      granted_on.push_back(std::this_thread::get_id());
    };
  }
  ReciveAndroidMsgUtil* receiver = nullptr;
  std::vector<int32_t> granted;
  std::vector<std::thread::id> granted_on;
};

TEST_F(WiringTest, MessageFromAHostThreadReachesTheReceiverOnTheMainThreadNextFrame) {
  // The join comes before the first check, so an empty list means that the message is waiting, not
  // that it has yet to be sent. After the step, "m7" has become the amount 7.
  std::thread host_thread([this] { bridge->slot()->send("Receiver", "CustomReward", "m7"); });
  host_thread.join();
  EXPECT_TRUE(granted.empty());
  engine->step(0.02f);
  EXPECT_EQ(granted, std::vector<int32_t>{7});
  EXPECT_EQ(granted_on, std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(WiringTest, HostAnswerToARewardRequestRunsTheCallback) {
  int runs = 0;
  SendMsgAndroidUtil::Instance(*engine)->ClickWatchAdBtn("Life", [&] { ++runs; });
  bridge->slot()->send("Receiver", "GetAndroidMsg", "RewardLife");
  engine->step(0.02f);
  EXPECT_EQ(runs, 1);
}

struct DroppedCase {
  const char* object;
  const char* operation;
};

// The log and the timeline are cleared for each row, so a row must produce its own single warning
// and cannot pass on the one before.
TEST_F(WiringTest, MessagesToOtherObjectsOrOperationsAreDroppedWithAWarning) {
  const DroppedCase cases[] = {
      {"Nobody", "CustomReward"},       // no such object
      {"Receiver", "customreward"},     // names are exact
      {"Receiver", "awake"},            // not a host operation
      {"Sender", "ClickSelectBtn"},     // a button operation, not reachable by the host
      {"Sender", "GetAndroidMsg"},      // the receiver's operation on another object
  };
  for (const auto& c : cases) {
    log.clear();
    host->clear();
    bridge->slot()->send(c.object, c.operation, "m9");
    engine->step(0.02f);
    const auto warnings = log.texts(rw::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u) << c.object << "." << c.operation;
    EXPECT_NE(warnings[0].find("dropped"), std::string::npos) << warnings[0];
    EXPECT_TRUE(host->timeline.empty()) << c.object << "." << c.operation;
  }
  EXPECT_TRUE(granted.empty());
}

// The bridge outlives the engine here. The true result shows that send() succeeding is no promise
// of delivery.
TEST_F(BridgeTest, MessagesAfterTheEngineIsGoneAreDropped) {
  engine.reset();
  // Without the guard this would post into a destroyed engine (AddressSanitizer sees it).
  EXPECT_TRUE(bridge->slot()->send("Receiver", "CustomReward", "5"));
}

// The desktop stand-in: events go to the host log, the player's answer comes back.
TEST(DesktopBridge, RewardRequestIsLoggedAndThePlayersAnswerRunsTheCallback) {
  register_bridge_classes();
  SendMsgAndroidUtil::ResetForTests();
  ReciveAndroidMsgUtil::ResetForTests();
  // The process id keeps test processes running side by side from writing to one log.
  const std::filesystem::path host_log =
      std::filesystem::temp_directory_path() / ("bridge_host_" + std::to_string(::getpid()) + ".log");
  rw::HostOptions options;
  options.receiver_object = "Receiver";
  options.host_log = host_log.string();
  std::string warning;
  auto bridge = rw::make_desktop_host_bridge(options, warning);
  ASSERT_TRUE(warning.empty()) << warning;
  {
    // The inner scope destroys the engine while the bridge it is connected to still exists, and
    // before the shared instances are reset.
    rw::Engine engine;
    connect_host_bridge(engine, *bridge);
    engine.add_scene({"Menu", [](rw::Engine& e) {
                        e.create_object("Sender")->add_component<SendMsgAndroidUtil>();
                        e.create_object("Receiver")->add_component<ReciveAndroidMsgUtil>();
                        return true;
                      },
                      {}});
    ASSERT_TRUE(engine.load_scene_now(0));
    engine.step(0.02f);
    int runs = 0;
    SendMsgAndroidUtil::Instance(engine)->LoadScene("MainSence");
    SendMsgAndroidUtil::Instance(engine)->ClickWatchAdBtn("Coins", [&] { ++runs; });
    ASSERT_NE(bridge->reward_controls(), nullptr);
    EXPECT_TRUE(bridge->reward_controls()->answer_reward());
    engine.step(0.02f);
    EXPECT_EQ(runs, 1);
  }
  SendMsgAndroidUtil::ResetForTests();
  ReciveAndroidMsgUtil::ResetForTests();
  std::ifstream in(host_log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"LoadMainSence", "RewardCoins"}));
  std::filesystem::remove(host_log);
}

}  // namespace
