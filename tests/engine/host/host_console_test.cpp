#include "engine/host/host_console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "engine/log.h"

namespace rw {
namespace {

using namespace std::chrono_literals;

// Records what the console asks for; "A" is an answer, "C:<text>" a custom reward.
class RecordingControls : public HostRewardControls {
 public:
  bool answer_reward() override { return record("A"); }
  bool custom_reward(std::string_view text) override { return record("C:" + std::string(text)); }
  std::string last_reward_key() const override { return {}; }

  std::vector<std::string> wait_for(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 5s, [&] { return calls_.size() >= count; });
    return calls_;
  }

 private:
  bool record(std::string call) {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(std::move(call));
    }
    changed_.notify_all();
    return true;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> calls_;
};

struct LineCase {
  const char* line;
  bool known;
  std::vector<std::string> calls;
};
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << '"';
  for (const char* p = c.line; *p; ++p) *os << (*p == '\r' ? std::string("\\r") : std::string(1, *p));
  *os << '"';
}

class HostConsoleLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(HostConsoleLine, RunsRewardAndCustomCommandsAndWarnsOnOthers) {
  const LineCase& c = GetParam();
  RecordingControls controls;
  HostConsole console(controls, -1);
  LogCapture capture;
  EXPECT_EQ(console.handle_line(c.line), c.known);
  EXPECT_EQ(controls.wait_for(0), c.calls);
  EXPECT_EQ(capture.texts(LogLevel::Warning).size(), c.known ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HostConsoleLine,
    ::testing::Values(LineCase{"reward", true, {"A"}}, LineCase{"  reward \r", true, {"A"}},
                      LineCase{"custom m50", true, {"C:m50"}},
                      LineCase{"custom   two words  ", true, {"C:two words"}},
                      LineCase{"custom", true, {"C:"}}, LineCase{"   ", true, {}},
                      LineCase{"rewards", false, {}}, LineCase{"reward 5", false, {}},
                      LineCase{"Reward", false, {}}),
    [](const auto& info) { return "Line" + std::to_string(info.index); });

class HostConsoleThread : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(pipe_), 0); }
  void TearDown() override {
    for (int fd : pipe_)
      if (fd >= 0) ::close(fd);
  }
  void write_text(const std::string& text) {
    ASSERT_EQ(::write(pipe_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  int pipe_[2] = {-1, -1};
  RecordingControls controls_;
};

TEST_F(HostConsoleThread, RunsLinesAsTheyArriveAndStopsWhileWaitingForInput) {
  HostConsole console(controls_, pipe_[0]);
  ASSERT_TRUE(console.start());
  EXPECT_FALSE(console.start());
  write_text("reward\ncus");
  write_text("tom 5\n");
  EXPECT_EQ(controls_.wait_for(2), (std::vector<std::string>{"A", "C:5"}));
  write_text("custom 6");  // unfinished: stop() must not run it
  console.stop();
  EXPECT_FALSE(console.running());
  EXPECT_EQ(controls_.wait_for(0).size(), 2u);
}

TEST_F(HostConsoleThread, EndsByItselfAtEndOfInputAfterTheLastLine) {
  HostConsole console(controls_, pipe_[0]);
  ASSERT_TRUE(console.start());
  write_text("custom 7");
  ::close(pipe_[1]);
  pipe_[1] = -1;
  EXPECT_EQ(controls_.wait_for(1), (std::vector<std::string>{"C:7"}));
  for (int i = 0; i < 500 && console.running(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(console.running());
  console.stop();
}

TEST_F(HostConsoleThread, CanBeStartedAgainAfterStopping) {
  HostConsole console(controls_, pipe_[0]);
  ASSERT_TRUE(console.start());
  console.stop();
  ASSERT_TRUE(console.start());
  write_text("reward\n");
  EXPECT_EQ(controls_.wait_for(1), (std::vector<std::string>{"A"}));
}

}  // namespace
}  // namespace rw
