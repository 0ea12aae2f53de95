// platform: the desktop and recording forms of the alert dialog, the ad
// service and the address opener. The opener is started with posix_spawnp and
// an argument vector (no shell, so an address is always one argument) and
// never waited for: update() reaps exited openers with WNOHANG.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "engine/platform/platform.h"

#include <memory>

#include "engine/engine.h"
#include "engine/log.h"

extern char** environ;

namespace rw {

void InGameAlert::show_alert(const std::string& title, const std::string& message, const std::string& button) {
  queue_.push_back({title, message, button});
}

void InGameAlert::dismiss() {
  if (!queue_.empty()) queue_.erase(queue_.begin());
}

void RecordingDialogs::show_alert(const std::string& title, const std::string& message, const std::string& button) {
  history_.push_back({title, message, button});
  InGameAlert::show_alert(title, message, button);
}

void DesktopAdService::initialize(bool user_consent) {
  log_info(std::string("ad service initialised, user consent: ") + (user_consent ? "yes" : "no"));
}

void RecordingAdService::initialize(bool user_consent) {
  consent_ = user_consent;
  ++initialize_count_;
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

/// The address refused, said in the log.
void refuse(std::string_view url) {
  log_warning("address not opened, only http and https addresses are: \"" + printable(url) + "\"");
}

}  // namespace

bool is_openable_url(std::string_view url) {
  size_t rest = 0;
  if (starts_with_nocase(url, "http://")) rest = 7;
  else if (starts_with_nocase(url, "https://")) rest = 8;
  else return false;
  if (url.size() == rest) return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

SpawnUrlOpener::SpawnUrlOpener() {
  const char* env = std::getenv("ROADWORKS_URL_OPENER");
  program_ = env && *env ? env : "xdg-open";
}

// Openers still running are left to finish on their own: waiting here would block.
SpawnUrlOpener::~SpawnUrlOpener() { update(); }

bool SpawnUrlOpener::open(const std::string& url) {
  if (!is_openable_url(url)) {
    refuse(url);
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

void SpawnUrlOpener::update() {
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

bool RecordingUrlOpener::open(const std::string& url) {
  if (!is_openable_url(url)) {
    refuse(url);
    return false;
  }
  opened_.push_back(url);
  return true;
}

namespace {

/// Collects the engine's exited openers once per frame.
class UrlOpenerPump final : public FrameSystem {
 public:
  explicit UrlOpenerPump(UrlOpener& opener) : opener_(opener) {}
  void frame_update(Engine&, float) override { opener_.update(); }

 private:
  UrlOpener& opener_;
};

template <class D, class A, class U>
void install(Engine& engine, std::shared_ptr<D> dialogs, std::shared_ptr<A> ads, std::shared_ptr<U> opener) {
  auto pump = std::make_shared<UrlOpenerPump>(*opener);
  engine.own(dialogs);
  engine.own(ads);
  engine.own(opener);
  engine.own(pump);
  engine.set_service<Dialogs>(dialogs.get());
  engine.set_service<AdService>(ads.get());
  engine.set_service<UrlOpener>(opener.get());
  engine.add_system(pump.get());
}

}  // namespace

void install_desktop_platform(Engine& engine) {
  install(engine, std::make_shared<InGameAlert>(), std::make_shared<DesktopAdService>(),
          std::make_shared<SpawnUrlOpener>());
}

RecordingPlatform install_recording_platform(Engine& engine) {
  auto dialogs = std::make_shared<RecordingDialogs>();
  auto ads = std::make_shared<RecordingAdService>();
  auto opener = std::make_shared<RecordingUrlOpener>();
  RecordingPlatform forms{*dialogs, *ads, *opener};
  install(engine, dialogs, ads, opener);
  return forms;
}

}  // namespace rw
