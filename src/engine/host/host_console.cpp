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
  return s.substr(first, last - first + 1);
}

}  // namespace

HostConsole::HostConsole(HostRewardControls& controls, int fd) : controls_(controls), fd_(fd) {}

HostConsole::~HostConsole() { stop(); }

bool HostConsole::start() {
  if (reader_.joinable()) return false;
  if (::pipe(wake_) != 0) {
    log_error("host console: cannot create its wake-up pipe");
    return false;
  }
  running_ = true;
  reader_ = std::thread([this] { read_loop(); });
  return true;
}

void HostConsole::stop() {
  if (!reader_.joinable()) return;
  const char byte = 0;
  // The reader may have ended at end of input already; the write is harmless.
  [[maybe_unused]] auto written = ::write(wake_[1], &byte, 1);
  reader_.join();
  ::close(wake_[0]);
  ::close(wake_[1]);
  wake_[0] = wake_[1] = -1;
}

bool HostConsole::handle_line(std::string_view line) {
  line = trim(line);
  if (line.empty()) return true;
  const auto space = line.find_first_of(" \t");
  const std::string_view command = line.substr(0, space);
  const std::string_view argument =
      space == std::string_view::npos ? std::string_view{} : trim(line.substr(space));
  if (command == "reward" && argument.empty()) {
    controls_.answer_reward();
    return true;
  }
  if (command == "custom") {
    controls_.custom_reward(argument);
    return true;
  }
  log_warning("host console: unknown command '" + std::string(line) +
              "' (use: reward | custom <text>)");
  return false;
}

void HostConsole::read_loop() {
  std::string pending;
  char buffer[512];
  bool end_of_input = false;
  while (!end_of_input) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) break;
    if (fds[0].revents == 0) continue;
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      end_of_input = true;
      break;
    }
    pending.append(buffer, static_cast<size_t>(n));
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      handle_line(std::string_view(pending).substr(0, end));
      pending.erase(0, end + 1);
    }
  }
  // A last line without a line break still counts, unless stop() cut it short.
  if (end_of_input && !pending.empty()) handle_line(pending);
  running_ = false;
}

}  // namespace rw
