/*
 * Turns bytes from a file descriptor into reward commands on a thread of its own. read_loop waits
 * on the input and on a wake-up pipe, feeds what it reads to the line splitter, and each finished
 * line goes through handle_line to the reward controls. The splitter's state is touched by the
 * reader thread alone, so it needs no lock. start() and stop() come in pairs: the thread must be
 * joined by stop() before another start() succeeds, even if it ended by itself.
 */
#include "engine/host/host_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/log.h"

namespace rw {
namespace {

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  // Once one character is found, last cannot be npos. For "  a b " first is 2 and last is 4,
  // giving the 3 characters "a b".
  return s.substr(first, last - first + 1);
}

}  // namespace

ConsoleLineSplitter::ConsoleLineSplitter(LineFn on_line, DropFn on_drop)
    : on_line_(std::move(on_line)), on_drop_(std::move(on_drop)) {}

void ConsoleLineSplitter::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    if (end == std::string_view::npos) {
      if (dropping_ > 0) {
        dropping_ += bytes.size();
      } else if (pending_.size() + bytes.size() > kMaxLineBytes) {
        dropping_ = pending_.size() + bytes.size();
        pending_.clear();
        pending_.shrink_to_fit();
      } else {
        pending_.append(bytes);
      }
      return;
    }
    end_line(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
  }
}

void ConsoleLineSplitter::end_line(std::string_view tail) {
  if (dropping_ > 0) {
    // With 4200 bytes already counted and a tail of 10, the drop is reported as 4210.
    const std::size_t length = dropping_ + tail.size();
    dropping_ = 0;
    on_drop_(length);
  } else if (pending_.size() + tail.size() > kMaxLineBytes) {
    const std::size_t length = pending_.size() + tail.size();
    pending_.clear();
    on_drop_(length);
  } else if (pending_.empty()) {
    // The line arrived in one chunk, so the callback gets a view into the caller's buffer, valid
    // only during the call.
    on_line_(tail);
  } else {
    pending_.append(tail);
    // Moved out first, so that pending_ is already empty and ready for the next line while the
    // callback runs.
    const std::string line = std::move(pending_);
    pending_.clear();
    on_line_(line);
  }
}

void ConsoleLineSplitter::finish() {
  if (dropping_ > 0 || !pending_.empty()) end_line({});
}

ConsoleCommand parse_console_command(std::string_view line) {
  line = trim(line);
  if (line.empty()) return {};
  const auto space = line.find_first_of(" \t");
  // With no space found, substr(0, npos) takes the whole line. "reward now" ends as Unknown
  // because reward takes no argument, while a bare "custom" is accepted with empty text.
  const std::string_view command = line.substr(0, space);
  const std::string_view argument =
      space == std::string_view::npos ? std::string_view{} : trim(line.substr(space));
  if (command == "reward" && argument.empty()) return {ConsoleCommand::Kind::Reward, {}};
  if (command == "custom") return {ConsoleCommand::Kind::Custom, argument};
  return {ConsoleCommand::Kind::Unknown, {}};
}

HostConsole::HostConsole(HostRewardControls& controls, int fd) : controls_(controls), fd_(fd) {}

HostConsole::~HostConsole() { stop(); }

bool HostConsole::start() {
  if (reader_.joinable()) return false;
  if (::pipe(wake_) != 0) {
    log_error("host console: cannot create its wake-up pipe");
    return false;
  }
  // Set before the thread exists, so it cannot overwrite the false that a quickly ending reader
  // stores.
  running_ = true;
  reader_ = std::thread([this] { read_loop(); });
  return true;
}

void HostConsole::stop() {
  if (!reader_.joinable()) return;
  const char byte = 0;
  // The reader may have ended at end of input already; the write is harmless.
  [[maybe_unused]] auto written = ::write(wake_[1], &byte, 1);
  // The pipe may be closed only after the join, since the reader polls wake_[0] until it ends.
  reader_.join();
  ::close(wake_[0]);
  ::close(wake_[1]);
  wake_[0] = wake_[1] = -1;
}

bool HostConsole::handle_line(std::string_view line) {
  const ConsoleCommand command = parse_console_command(line);
  switch (command.kind) {
    case ConsoleCommand::Kind::Blank: return true;
    case ConsoleCommand::Kind::Reward: controls_.answer_reward(); return true;
    case ConsoleCommand::Kind::Custom: controls_.custom_reward(command.argument); return true;
    case ConsoleCommand::Kind::Unknown: break;
  }
  log_warning("host console: unknown command '" + std::string(trim(line)) + "' (use: reward | custom <text>)");
  return false;
}

void HostConsole::read_loop() {
  ConsoleLineSplitter lines([this](std::string_view line) { handle_line(line); },
                            [](std::size_t bytes) {
                              log_warning("host console: a line of " + std::to_string(bytes) +
                                          " bytes dropped; lines hold " +
                                          std::to_string(ConsoleLineSplitter::kMaxLineBytes) + " bytes at most");
                            });
  char buffer[4096];
  bool end_of_input = false;
  while (!end_of_input) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Checked before the input, so stop() wins even when more input is waiting.
    if (fds[1].revents != 0) break;
    // Tests for any event, not just POLLIN: a hang-up also leads to read, whose result of 0 then
    // ends the loop.
    if (fds[0].revents == 0) continue;
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      end_of_input = true;
      break;
    }
    lines.feed(std::string_view(buffer, static_cast<size_t>(n)));
  }
  // A last line without a line break still counts, unless stop() cut it short.
  if (end_of_input) lines.finish();
  running_ = false;
}

}  // namespace rw
