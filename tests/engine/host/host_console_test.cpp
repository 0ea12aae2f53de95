/*
 * Checks how console text turns into reward calls at three levels: the splitter that cuts byte
 * chunks into lines, the parser that names a command, and HostConsole itself, driven directly
 * through handle_line or by its own thread reading a pipe. RecordingControls takes the place of
 * the real reward controls and passes the calls from the console's thread to the waiting test
 * thread. The thread tests follow one order: start, write into the pipe, wait for the calls, stop.
 * The console is a local of each test body, so it is gone before the fixture closes the pipe.
 */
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

  // Returns a copy of the calls once at least count are recorded, or whatever is there after 5
  // seconds, so a missing call fails the caller's comparison instead of hanging the test. A count
  // of 0 is met at once and gives a plain locked snapshot.
  std::vector<std::string> wait_for(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 5s, [&] { return calls_.size() >= count; });
    return calls_;
  }

 private:
  // Notifies after the lock is released, so a woken waiter does not run straight into a held
  // mutex. The true result tells the console that the request was accepted.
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

// known is the result expected from handle_line. A blank line counts as known although it calls
// nothing.
struct LineCase {
  const char* line;
  bool known;
  std::vector<std::string> calls;
};
// googletest finds this by argument type when it prints a parameter. A raw carriage return would
// garble the terminal line, so it is written out as \r.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << '"';
  for (const char* p = c.line; *p; ++p) *os << (*p == '\r' ? std::string("\\r") : std::string(1, *p));
  *os << '"';
}

class HostConsoleLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(HostConsoleLine, RunsRewardAndCustomCommandsAndWarnsOnOthers) {
  const LineCase& c = GetParam();
  RecordingControls controls;
  // start() is not called here, so no real descriptor is needed and the command runs on the test
  // thread.
  HostConsole console(controls, -1);
  LogCapture capture;
  EXPECT_EQ(console.handle_line(c.line), c.known);
  // A snapshot is enough: handle_line must have made its calls by the time it returns.
  EXPECT_EQ(controls.wait_for(0), c.calls);
  EXPECT_EQ(capture.texts(LogLevel::Warning).size(), c.known ? 0u : 1u);
}

// Commands match whole words and case: "rewards" and "Reward" are unknown, and so is "reward 5",
// since reward takes no argument. custom keeps inner spaces, loses the outer ones, and without a
// text passes on an empty string.
INSTANTIATE_TEST_SUITE_P(
    Lines, HostConsoleLine,
    ::testing::Values(LineCase{"reward", true, {"A"}}, LineCase{"  reward \r", true, {"A"}},
                      LineCase{"custom m50", true, {"C:m50"}},
                      LineCase{"custom   two words  ", true, {"C:two words"}},
                      LineCase{"custom", true, {"C:"}}, LineCase{"   ", true, {}},
                      LineCase{"rewards", false, {}}, LineCase{"reward 5", false, {}},
                      LineCase{"Reward", false, {}}),
    [](const auto& info) { return "Line" + std::to_string(info.index); });

// finish tells whether end of input follows the chunks. Without it an unfinished last line gives
// no event, like the "rew" in LineAcrossThreeChunks.
struct SplitCase {
  const char* name;
  std::vector<std::string> chunks;
  bool finish;
  std::vector<std::string> events;  // "L:<line>" or "D:<bytes>"
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class ConsoleSplitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ConsoleSplitting, CutsLinesAcrossChunksAndDropsOnlyTheOverlongOnes) {
  const SplitCase& c = GetParam();
  std::vector<std::string> events;
  ConsoleLineSplitter splitter([&](std::string_view line) { events.push_back("L:" + std::string(line)); },
                               [&](std::size_t bytes) { events.push_back("D:" + std::to_string(bytes)); });
  for (const auto& chunk : c.chunks) splitter.feed(chunk);
  if (c.finish) splitter.finish();
  EXPECT_EQ(events, c.events);
}

const std::string kLongest(ConsoleLineSplitter::kMaxLineBytes, 'x');
const std::string kTooLong(ConsoleLineSplitter::kMaxLineBytes + 1, 'x');

// The dropped count covers the whole line without its newline: 4095 bytes plus "xx" make 4097, one
// over the limit of 4096. The huge line is 300 chunks of 4096 bytes, reported once as 1228800 when
// the input ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleSplitting,
    ::testing::Values(
        SplitCase{"TwoLinesInOneChunk", {"reward\ncustom 5\n"}, false, {"L:reward", "L:custom 5"}},
        SplitCase{"LineAcrossThreeChunks", {"cu", "stom", " 5\nrew"}, false, {"L:custom 5"}},
        SplitCase{"EmptyLinesCount", {"\n\n"}, false, {"L:", "L:"}},
        SplitCase{"LastLineAtEndOfInput", {"a\nb"}, true, {"L:a", "L:b"}},
        SplitCase{"NothingLeftAtEndOfInput", {"a\n"}, true, {"L:a"}},
        SplitCase{"LineOfTheLimitIsKept", {kLongest + "\n"}, false, {"L:" + kLongest}},
        SplitCase{"LimitReachedAcrossChunks", {kLongest.substr(1), "xx\nreward\n"}, false,
                  {"D:4097", "L:reward"}},
        SplitCase{"OverlongLineInOneChunk", {kTooLong + "\nreward\n"}, false, {"D:4097", "L:reward"}},
        SplitCase{"HugeLineInManyChunksIsOneDrop",
                  std::vector<std::string>(300, kLongest), true, {"D:1228800"}},
        SplitCase{"OverlongLastLineAtEndOfInput", {"a\n", kTooLong}, true, {"L:a", "D:4097"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleCommandParse, NamesTheCommandAndItsTrimmedArgument) {
  EXPECT_EQ(parse_console_command("  custom \t m5 \r").kind, ConsoleCommand::Kind::Custom);
  EXPECT_EQ(parse_console_command("  custom \t m5 \r").argument, "m5");
  EXPECT_EQ(parse_console_command("reward").kind, ConsoleCommand::Kind::Reward);
  EXPECT_EQ(parse_console_command(" \r").kind, ConsoleCommand::Kind::Blank);
  EXPECT_EQ(parse_console_command("reward now").kind, ConsoleCommand::Kind::Unknown);
}

class HostConsoleThread : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(pipe_), 0); }
  // Skips an end that a test has closed itself and marked with -1, as its number may already
  // belong to another descriptor.
  void TearDown() override {
    for (int fd : pipe_)
      if (fd >= 0) ::close(fd);
  }
  void write_text(const std::string& text) {
    ASSERT_EQ(::write(pipe_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Index 0 is the read end given to the console, index 1 the write end the tests use.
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
  // The write end is still open, so the thread sees no end of input and stop() has to wake it.
  // Once it has stopped, the snapshot below is final.
  console.stop();
  EXPECT_FALSE(console.running());
  EXPECT_EQ(controls_.wait_for(0).size(), 2u);
}

TEST_F(HostConsoleThread, EndsByItselfAtEndOfInputAfterTheLastLine) {
  HostConsole console(controls_, pipe_[0]);
  ASSERT_TRUE(console.start());
  write_text("custom 7");
  ::close(pipe_[1]);
  // Closing the only write end is what gives the console its end of input; -1 keeps TearDown from
  // closing it again.
  pipe_[1] = -1;
  EXPECT_EQ(controls_.wait_for(1), (std::vector<std::string>{"C:7"}));
  // The call is recorded before the thread has ended, so running() may stay true a little longer;
  // this polls for up to 500 times 10 ms, about 5 seconds.
  for (int i = 0; i < 500 && console.running(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(console.running());
  // stop() must also cope with a thread that has already ended by itself.
  console.stop();
}

TEST_F(HostConsoleThread, DropsAnOverlongLineWithAWarningAndRunsTheNextOne) {
  LogCapture capture;
  HostConsole console(controls_, pipe_[0]);
  ASSERT_TRUE(console.start());
  write_text(std::string(5000, 'r') + "\nreward\n");
  // Lines are handled in order, so once the reward has arrived the warning for the line before it
  // has been logged too.
  EXPECT_EQ(controls_.wait_for(1), (std::vector<std::string>{"A"}));
  console.stop();
  EXPECT_EQ(capture.texts(LogLevel::Warning),
            (std::vector<std::string>{"host console: a line of 5000 bytes dropped; lines hold 4096 bytes at most"}));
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
