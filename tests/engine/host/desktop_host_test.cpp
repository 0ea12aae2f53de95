/*
 * Drives the bridge between the game and its host: the desktop back end, the registry that creates
 * host objects by class name, and the factory that picks a back end. From game to host, a helper's
 * invoke() puts an event text in the host log and, if the text starts with "Reward", in the
 * bridge's memory as the last request. From host to game, the reward controls send an object, an
 * operation and a text into the sink. Log and last request belong to the bridge, so helpers can
 * come and go.
 */
#include "engine/host/desktop_host.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/host/host_bridge.h"
#include "engine/log.h"

namespace rw {
namespace {

// Fields stand in the order of the sink's arguments; the defaulted comparison lets whole vectors
// be matched.
struct Message {
  std::string object, operation, text;
  bool operator==(const Message&) const = default;
};

// Records what a bridge sends. The mutex lets a sink call arrive on another thread while the test
// reads.
struct MessageLog {
  std::mutex mutex;
  std::vector<Message> messages;
  HostMessageSink sink() {
    // Captures this, so the log has to stay in place and alive for as long as a bridge may call
    // the sink.
    return [this](std::string o, std::string op, std::string t) {
      std::lock_guard lock(mutex);
      messages.push_back({std::move(o), std::move(op), std::move(t)});
    };
  }
  // Returns a copy made under the lock; the messages stay in the log, so a second call gives them
  // again.
  std::vector<Message> taken() {
    std::lock_guard lock(mutex);
    return messages;
  }
};

// getline splits at raw line breaks, so an event written unescaped would show up as two entries. A
// file that cannot be opened gives an empty list, just as an empty one does.
std::vector<std::string> read_lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class DesktopHostBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run in parallel from sharing a folder.
    dir_ = std::filesystem::temp_directory_path() /
           ("rw_host_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    log_path_ = dir_ / "host.log";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Builds a desktop bridge that is already connected to messages_. It insists on an empty
  // warning, so a test whose log cannot be opened has to call make_host_bridge itself.
  std::unique_ptr<HostBridge> make(std::string host_log) {
    HostOptions options;
    // Comes back as the object name in the messages the reward controls send.
    options.receiver_object = "AndroidReceiver";
    options.host_log = std::move(host_log);
    std::string warning;
    auto bridge = make_host_bridge("desktop", options, warning);
    EXPECT_EQ(warning, "");
    bridge->set_message_sink(messages_.sink());
    return bridge;
  }

  std::unique_ptr<HostObject> helper(HostBridge& bridge) {
    std::string error;
    auto object = bridge.create_object("com.android.boot.faker.AndroidHelper", error);
    EXPECT_NE(object, nullptr) << error;
    return object;
  }

  std::filesystem::path dir_, log_path_;
  MessageLog messages_;
};

TEST_F(DesktopHostBridgeTest, WritesEveryEventTextOnALineOfItsOwnAsItArrives) {
  auto bridge = make(log_path_.string());
  // The game constructs a new helper per scene; both write to the one log.
  auto first_scene = helper(*bridge);
  first_scene->invoke("invoke", "LoadMainSence");
  first_scene->invoke("invoke", "Click");
  auto second_scene = helper(*bridge);
  second_scene->invoke("invoke", "Load3");
  second_scene->invoke("invoke", "ClickPlay按钮");
  // The break is written as a backslash and an n, so five events still give five lines.
  second_scene->invoke("invoke", "two\nlines");
  // Read while the bridge is alive: each line must already be flushed.
  EXPECT_EQ(read_lines(log_path_), (std::vector<std::string>{"LoadMainSence", "Click", "Load3",
                                                             "ClickPlay按钮", "two\\nlines"}));
}

TEST_F(DesktopHostBridgeTest, EscapesControlCharactersSoOneEventStaysOneHarmlessLine) {
  auto bridge = make(log_path_.string());
  auto object = helper(*bridge);
  // A sequence that clears the screen, a carriage return and a bell: written raw, they would act
  // on the terminal of whoever prints the log.
  object->invoke("invoke", "Click\x1b[2J\r\x07");
  EXPECT_EQ(read_lines(log_path_), (std::vector<std::string>{"Click\\x1b[2J\\r\\x07"}));
}

// The descriptors of this process open on `path`, from /proc/self/fd.
std::vector<int> descriptors_on(const std::filesystem::path& path) {
  std::vector<int> fds;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // A link that cannot be read gives an empty path and does not match. Because the links show
    // resolved paths, callers pass a canonical one.
    if (std::filesystem::read_symlink(entry.path(), ec) == path) fds.push_back(std::stoi(entry.path().filename()));
  }
  return fds;
}

TEST_F(DesktopHostBridgeTest, HostLogFileIsNotInheritedByProgramsTheGameStarts) {
  auto bridge = make(log_path_.string());
  const std::vector<int> fds = descriptors_on(std::filesystem::canonical(log_path_));
  // One match shows that the bridge holds the log open and that the flag check below looks at the
  // right descriptor.
  ASSERT_EQ(fds.size(), 1u);
  // With this flag the kernel closes the descriptor on exec.
  EXPECT_NE(::fcntl(fds[0], F_GETFD) & FD_CLOEXEC, 0);
}

TEST_F(DesktopHostBridgeTest, AFailedHostLogWriteIsReportedOnceAndTheGameGoesOn) {
  ASSERT_TRUE(std::filesystem::exists("/dev/full"));
  // /dev/full opens like any file and fails on write with "no space left", so make() sees no
  // warning and the trouble starts with the first event.
  auto bridge = make("/dev/full");
  auto object = helper(*bridge);
  LogCapture capture;
  // The first failure turns the log off, so the four events after it add no warning.
  for (int i = 0; i < 5; ++i) object->invoke("invoke", "Click");
  EXPECT_EQ(capture.texts(LogLevel::Warning),
            (std::vector<std::string>{"host bridge: cannot write the host log /dev/full (No space left on device); "
                                      "host log off"}));
  EXPECT_FALSE(bridge->reward_controls()->answer_reward()) << "no reward was asked for";
}

TEST_F(DesktopHostBridgeTest, WritesTheHostLogToStandardOutputForADash) {
  auto bridge = make("-");
  auto object = helper(*bridge);
  ::testing::internal::CaptureStdout();
  // The capture began after the bridge was built, so the text has to go to standard output at the
  // time of the call.
  object->invoke("invoke", "PauseGame");
  object->invoke("invoke", "ContinueGame");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "PauseGame\nContinueGame\n");
}

TEST_F(DesktopHostBridgeTest, KeepsWorkingWithoutALogWhenTheLogCannotBeWritten) {
  HostOptions options;
  options.host_log = (dir_ / "missing" / "host.log").string();
  std::string warning;
  LogCapture capture;
  auto bridge = make_host_bridge("desktop", options, warning);
  EXPECT_NE(warning.find("missing/host.log"), std::string::npos) << warning;
  // The same text goes to the caller's string and to the engine log, once.
  EXPECT_EQ(capture.texts(LogLevel::Warning), std::vector<std::string>{warning});
  bridge->set_message_sink(messages_.sink());
  auto object = helper(*bridge);
  // The request is remembered although there is no log to write it to.
  object->invoke("invoke", "RewardCoins");
  EXPECT_TRUE(bridge->reward_controls()->answer_reward());
}

TEST_F(DesktopHostBridgeTest, AnswersTheLastRewardRequestThroughTheSink) {
  auto bridge = make("");
  HostRewardControls* controls = bridge->reward_controls();
  ASSERT_NE(controls, nullptr);
  auto object = helper(*bridge);
  object->invoke("invoke", "RewardCoins");
  object->invoke("invoke", "RewardSkin");
  object->invoke("invoke", "ClickRewardBtn");  // not a reward request: does not start with it
  // Only the latest request is kept; RewardCoins can no longer be answered.
  EXPECT_EQ(controls->last_reward_key(), "RewardSkin");
  EXPECT_TRUE(controls->answer_reward());
  // Answering does not use up the request, so a second answer sends the same message again.
  EXPECT_TRUE(controls->answer_reward());
  const Message answer{"AndroidReceiver", "GetAndroidMsg", "RewardSkin"};
  EXPECT_EQ(messages_.taken(), (std::vector<Message>{answer, answer}));
}

TEST_F(DesktopHostBridgeTest, RemembersRewardRequestsAcrossHelperObjects) {
  auto bridge = make("");
  // This helper is destroyed at the end of the statement; the request survives because the bridge
  // keeps it.
  helper(*bridge)->invoke("invoke", "RewardLife");
  auto next_scene = helper(*bridge);
  EXPECT_TRUE(bridge->reward_controls()->answer_reward());
  EXPECT_EQ(messages_.taken(),
            (std::vector<Message>{{"AndroidReceiver", "GetAndroidMsg", "RewardLife"}}));
}

TEST_F(DesktopHostBridgeTest, RefusesToAnswerBeforeAnyRewardRequest) {
  auto bridge = make("");
  helper(*bridge)->invoke("invoke", "ClickPlayBtn");
  LogCapture capture;
  // With no request to answer the call returns false, logs one warning and leaves the sink alone.
  EXPECT_FALSE(bridge->reward_controls()->answer_reward());
  EXPECT_TRUE(messages_.taken().empty());
  EXPECT_EQ(capture.texts(LogLevel::Warning).size(), 1u);
}

TEST_F(DesktopHostBridgeTest, SendsCustomRewardTextsUnchanged) {
  auto bridge = make("");
  // Needs no earlier request and goes out under an operation of its own. The trailing space must
  // arrive too, so the text may not be trimmed.
  EXPECT_TRUE(bridge->reward_controls()->custom_reward("gem m 50 "));
  EXPECT_EQ(messages_.taken(),
            (std::vector<Message>{{"AndroidReceiver", "CustomReward", "gem m 50 "}}));
}

TEST_F(DesktopHostBridgeTest, DropsAnswersWhileNoSinkIsSetAndStopsCallingAReplacedSink) {
  auto bridge = make("");
  helper(*bridge)->invoke("invoke", "RewardCoins");
  // An empty function disconnects the sink. The answer then fails although a request is known, and
  // the two refused calls log a warning each.
  bridge->set_message_sink({});
  LogCapture capture;
  EXPECT_FALSE(bridge->reward_controls()->answer_reward());
  EXPECT_FALSE(bridge->reward_controls()->custom_reward("5"));
  EXPECT_EQ(capture.texts(LogLevel::Warning).size(), 2u);

  MessageLog replacement;
  bridge->set_message_sink(replacement.sink());
  EXPECT_TRUE(bridge->reward_controls()->custom_reward("7"));
  EXPECT_TRUE(messages_.taken().empty());
  // Just "7" arrives: the refused texts were dropped, not queued for the next sink.
  EXPECT_EQ(replacement.taken().size(), 1u);
}

TEST_F(DesktopHostBridgeTest, ReportsAMethodTheHelperDoesNotHaveAndWritesNothing) {
  auto bridge = make(log_path_.string());
  auto object = helper(*bridge);
  LogCapture capture;
  // The text would count as a reward request, but under an unknown method name it is neither
  // logged nor remembered.
  object->invoke("show", "RewardCoins");
  ASSERT_EQ(capture.texts(LogLevel::Error).size(), 1u);
  EXPECT_NE(capture.texts(LogLevel::Error)[0].find("show(String)"), std::string::npos);
  EXPECT_TRUE(read_lines(log_path_).empty());
  EXPECT_EQ(bridge->reward_controls()->last_reward_key(), "");
}

TEST_F(DesktopHostBridgeTest, FailsToCreateClassesItDoesNotHost) {
  auto bridge = make("");
  std::string error;
  EXPECT_EQ(bridge->create_object("com.android.boot.faker.Other", error), nullptr);
  EXPECT_NE(error.find("com.android.boot.faker.Other"), std::string::npos);
}

// A recording object for registry tests.
class CountingObject : public HostObject {
 public:
  explicit CountingObject(int* calls) : calls_(calls) {}
  void invoke(std::string_view, std::string_view) override { ++*calls_; }

 private:
  // Not owned: the counter lives in the test and must outlive the object.
  int* calls_;
};

TEST(HostObjectRegistry, CreatesObjectsByExactClassNameFromTheLatestFactory) {
  int first = 0, second = 0;
  HostObjectRegistry registry;
  registry.add("com.example.Ads", [&] { return std::make_unique<CountingObject>(&first); });
  // Adding a name again replaces its factory, which is why the name is listed once below and only
  // "second" is counted.
  registry.add("com.example.Ads", [&] { return std::make_unique<CountingObject>(&second); });
  // A factory may return null; create() reports that differently from a name it does not know.
  registry.add("com.example.Null", [] { return std::unique_ptr<HostObject>(); });
  EXPECT_TRUE(registry.contains("com.example.Ads"));
  EXPECT_FALSE(registry.contains("com.example.ads"));
  EXPECT_EQ(registry.class_names(), (std::vector<std::string>{"com.example.Ads", "com.example.Null"}));

  std::string error;
  auto object = registry.create("com.example.Ads", error);
  ASSERT_NE(object, nullptr);
  object->invoke("invoke", "x");
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);

  EXPECT_EQ(registry.create("com.example.ads", error), nullptr);
  EXPECT_NE(error.find("not found"), std::string::npos);
  // Emptied so that the text checked next must come from the following call.
  error.clear();
  EXPECT_EQ(registry.create("com.example.Null", error), nullptr);
  EXPECT_NE(error.find("could not be constructed"), std::string::npos);
}

TEST(HostObjectRegistry, LetsAnInProcessBridgeHostAnyRegisteredClass) {
  int calls = 0;
  HostObjectRegistry registry;
  registry.add("org.test.Host", [&] { return std::make_unique<CountingObject>(&calls); });
  // The registry is moved into the bridge, so classes have to be added before this line.
  InProcessHostBridge bridge(std::move(registry), nullptr, "test");
  std::string error;
  auto object = bridge.create_object("org.test.Host", error);
  ASSERT_NE(object, nullptr);
  object->invoke("invoke", "a");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(bridge.backend_name(), "test");
  // A bridge may offer no reward controls, so callers must test the pointer.
  EXPECT_EQ(bridge.reward_controls(), nullptr);
}

// A requested name, the back end it must give, and whether a warning comes with it.
struct FactoryCase {
  const char* name;
  const char* backend;
  bool warns;
};
// The quotes keep an empty name visible in test output.
void PrintTo(const FactoryCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class HostBridgeFactory : public ::testing::TestWithParam<FactoryCase> {};

TEST_P(HostBridgeFactory, BuildsTheNamedBackEndOrNoneWithAWarning) {
  const FactoryCase& c = GetParam();
  // Left-over text must be cleared when there is nothing to warn about, or the cases without a
  // warning would fail below.
  std::string warning = "stale";
  LogCapture capture;
  auto bridge = make_host_bridge(c.name, HostOptions{}, warning);
  // An unknown name still gives a usable bridge, the "none" one, so callers need no null check for
  // it.
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(bridge->backend_name(), c.backend);
  EXPECT_EQ(!warning.empty(), c.warns) << warning;
  EXPECT_EQ(warning.find('\n'), std::string::npos);
  EXPECT_EQ(capture.texts(LogLevel::Warning).size(), c.warns ? 1u : 0u);
}

// "Desktop" shows that names are matched with their case.
INSTANTIATE_TEST_SUITE_P(Names, HostBridgeFactory,
                         ::testing::Values(FactoryCase{"desktop", "desktop", false},
                                           FactoryCase{"none", "none", false},
                                           FactoryCase{"Desktop", "none", true},
                                           FactoryCase{"", "none", true}),
                         [](const auto& info) {
                           const std::string name = info.param.name;
                           // gtest needs a suffix that is unique and not empty, so the empty name
                           // gets a word of its own.
                           return name.empty() ? std::string("Empty") : "Named_" + name;
                         });

TEST(NoneHostBridge, FailsEveryCreationAndOffersNoRewardControls) {
  std::string warning;
  auto bridge = make_host_bridge("none", HostOptions{}, warning);
  std::string error;
  EXPECT_EQ(bridge->create_object("com.android.boot.faker.AndroidHelper", error), nullptr);
  EXPECT_NE(error.find("com.android.boot.faker.AndroidHelper"), std::string::npos);
  EXPECT_EQ(bridge->reward_controls(), nullptr);
  // A sink is accepted here and must not be called; FAIL() would report it.
  bridge->set_message_sink([](std::string, std::string, std::string) { FAIL(); });
}

}  // namespace
}  // namespace rw
