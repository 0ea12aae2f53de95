// platform: desktop forms of the alert dialog, the ad mediation service and
// the address opener. The opener is started with posix_spawnp and an argument
// vector (no shell, so an address is always one argument) and never waited
// for: update() reaps exited openers with WNOHANG.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "engine/log.h"
#include "engine/ui/ui.h"

extern char** environ;

namespace rw {

void Dialogs::show_alert(const std::string& title, const std::string& message, const std::string& button) {
  Alert a{title, message, button};
  history_.push_back(a);
  queue_.push_back(std::move(a));
}

void Dialogs::dismiss() {
  if (!queue_.empty()) queue_.erase(queue_.begin());
}

void AdService::initialize(bool user_consent) {
  consent_ = user_consent;
  ++initialize_count_;
  log_info(std::string("ad service initialised, user consent: ") + (user_consent ? "yes" : "no"));
}

namespace {

/// The address as it may be written to the log: control characters shown as '?'.
std::string printable(std::string_view s) {
  std::string out(s.substr(0, 200));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  if (s.size() > 200) out += "...";
  return out;
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

UrlOpener::UrlOpener() {
  const char* env = std::getenv("ROADWORKS_URL_OPENER");
  program_ = env && *env ? env : "xdg-open";
}

// Openers still running are left to finish on their own: waiting here would block.
UrlOpener::~UrlOpener() { update(); }

bool UrlOpener::is_openable(std::string_view url) {
  size_t rest = 0;
  if (starts_with_nocase(url, "http://")) rest = 7;
  else if (starts_with_nocase(url, "https://")) rest = 8;
  else return false;
  if (url.size() == rest) return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

bool UrlOpener::open(const std::string& url) {
  if (!is_openable(url)) {
    log_warning("address not opened, only http and https addresses are: \"" + printable(url) + "\"");
    return false;
  }
  std::string program = program_;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The opener must not read the game's standard input.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    log_warning("could not start \"" + printable(program) + "\" to open \"" + printable(url) +
                "\": " + std::strerror(rc));
    return false;
  }
  children_.push_back(pid);
  return true;
}

void UrlOpener::update() {
  for (size_t i = 0; i < children_.size();) {
    int status = 0;
    const pid_t r = waitpid(children_[i], &status, WNOHANG);
    if (r == 0) {
      ++i;
      continue;
    }
    if (r == children_[i]) {
      if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        log_warning("address opener \"" + printable(program_) + "\" exited with status " +
                    std::to_string(WEXITSTATUS(status)));
      else if (WIFSIGNALED(status))
        log_warning("address opener \"" + printable(program_) + "\" ended by signal " +
                    std::to_string(WTERMSIG(status)));
    } else if (errno == EINTR) {
      continue;
    }
    // Reaped, or no longer our child to wait for (ECHILD).
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace rw
