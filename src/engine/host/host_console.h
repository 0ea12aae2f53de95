// host_console: player commands that stand in for the host's reward answers.
//
// A reader thread takes lines from a file descriptor (standard input in the
// program): "reward" answers the last reward request, "custom <text>" sends a
// custom reward with that text. stop() wakes the reader through a pipe, so it
// never hangs on a blocking read; end of input ends the reader by itself.
// Input is scanned once, so a long line costs its length; a line longer than
// 4 KiB is dropped with a warning and never held whole in memory.
// Depends on: host_bridge.h, engine/log, POSIX poll/pipe.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "engine/host/host_bridge.h"

namespace rw {

/// Cuts a byte stream into lines (without the '\n'), looking at each byte
/// once. Lines longer than kMaxLineBytes are dropped, reported by length.
class ConsoleLineSplitter {
 public:
  static constexpr std::size_t kMaxLineBytes = 4096;
  using LineFn = std::function<void(std::string_view line)>;
  using DropFn = std::function<void(std::size_t line_bytes)>;

  ConsoleLineSplitter(LineFn on_line, DropFn on_drop);
  void feed(std::string_view bytes);
  /// End of input: a last line without a line break still counts.
  void finish();

 private:
  void end_line(std::string_view tail);

  LineFn on_line_;
  DropFn on_drop_;
  std::string pending_;        // start of the current line, up to kMaxLineBytes
  std::size_t dropping_ = 0;   // > 0: length so far of a line being dropped
};

/// One console command. `argument` is the trimmed rest of the line.
struct ConsoleCommand {
  enum class Kind { Blank, Reward, Custom, Unknown };
  Kind kind = Kind::Blank;
  std::string_view argument;
};
/// Pure: the view points into `line`.
ConsoleCommand parse_console_command(std::string_view line);

class HostConsole {
 public:
  /// `controls` must outlive the console. `fd` is not closed by the console.
  explicit HostConsole(HostRewardControls& controls, int fd = 0);
  ~HostConsole();
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  /// Starts the reader thread; false if already running or the wake-up pipe
  /// cannot be made.
  bool start();
  /// Wakes and joins the reader. Safe to call when not running.
  void stop();
  bool running() const { return running_; }

  /// Runs one command line; false (with a warning logged) for an unknown
  /// command. Blank lines are ignored and count as handled.
  bool handle_line(std::string_view line);

 private:
  void read_loop();

  HostRewardControls& controls_;
  int fd_;
  int wake_[2] = {-1, -1};
  std::thread reader_;
  std::atomic<bool> running_{false};
};

}  // namespace rw
