// host_console: player commands that stand in for the host's reward answers.
//
// A reader thread takes lines from a file descriptor (standard input in the
// program): "reward" answers the last reward request, "custom <text>" sends a
// custom reward with that text. stop() wakes the reader through a pipe, so it
// never hangs on a blocking read; end of input ends the reader by itself.
// Depends on: host_bridge.h, engine/log, POSIX poll/pipe.
#pragma once

#include <atomic>
#include <string_view>
#include <thread>

#include "engine/host/host_bridge.h"

namespace rw {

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
