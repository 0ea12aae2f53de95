/*
 * Stands in for the Java helper on a desktop build. Text passed to a helper's invoke ends in
 * record_event, which updates the remembered reward request and the log under one mutex; the
 * reward methods later send answers through the message slot to whatever sink the bridge was
 * given. Helper objects keep no state of their own but share one DesktopHost, so a request noted
 * through one helper can still be answered after that helper is gone.
 */
#include "engine/host/desktop_host.h"

#include <cerrno>
#include <cstring>

#include "engine/log.h"

namespace rw {
namespace {

constexpr std::string_view kRewardPrefix = "Reward";

class DesktopAndroidHelper : public HostObject {
 public:
  explicit DesktopAndroidHelper(std::shared_ptr<DesktopHost> host) : host_(std::move(host)) {}

  void invoke(std::string_view method, std::string_view text) override {
    if (method != "invoke") {
      // The Java class has no other method; a JVM would throw NoSuchMethodError.
      log_error("host bridge: " + std::string(kAndroidHelperClass) + " has no method " +
                std::string(method) + "(String)");
      return;
    }
    host_->record_event(text);
  }

 private:
  std::shared_ptr<DesktopHost> host_;
};

// One event, one line: line breaks and other control characters are escaped.
std::string one_line(std::string_view text) { return escape_control_characters(text) + '\n'; }

}  // namespace

DesktopHost::DesktopHost(std::string receiver_object, const std::string& host_log,
                         std::shared_ptr<HostMessageSlot> slot, std::string& warning)
    : receiver_object_(std::move(receiver_object)), slot_(std::move(slot)), log_name_(host_log) {
  if (host_log.empty()) return;
  if (host_log == "-") {
    log_ = stdout;
    return;
  }
  // Close-on-exec ("e"): programs the game starts, such as the address
  // opener, must not inherit the log.
  log_ = std::fopen(host_log.c_str(), "we");
  if (log_) {
    owns_log_ = true;
  } else {
    warning = "host bridge: cannot write the host log " + host_log + ", host log off";
    log_warning(warning);
  }
}

// With "-" the stream is stdout and owns_log_ stays false, so the rest of the program can go on
// printing to it.
DesktopHost::~DesktopHost() {
  if (owns_log_) std::fclose(log_);
}

void DesktopHost::record_event(std::string_view text) {
  std::lock_guard lock(mutex_);
  // The match is case-sensitive and substr shortens itself, so "Rew" compares unequal instead of
  // reading past the end. A match stores the whole text, replacing an earlier request even when
  // logging is off.
  if (text.substr(0, kRewardPrefix.size()) == kRewardPrefix) last_reward_ = std::string(text);
  if (log_ && !log_failed_) {
    const std::string line = one_line(text);
    // Cleared so that a stale code from an earlier call is not reported as the cause; if it is
    // still 0 after a failure, the message says "write error".
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), log_) != line.size() || std::fflush(log_) != 0) {
      // Once: a full disk would otherwise put a warning beside every event.
      log_failed_ = true;
      log_warning("host bridge: cannot write the host log " + log_name_ + " (" +
                  (errno != 0 ? std::strerror(errno) : "write error") + "); host log off");
    }
  }
}

bool DesktopHost::answer_reward() {
  // Works on a copy, so mutex_ is free again before the sink runs and a sink may lead back to
  // record_event without deadlock. The key is not cleared: a second call sends the same answer
  // again.
  std::string key = last_reward_key();
  if (key.empty()) {
    log_warning("host bridge: no reward request to answer");
    return false;
  }
  if (!slot_->send(receiver_object_, "GetAndroidMsg", key)) {
    log_warning("host bridge: no receiver for host messages, reward answer dropped");
    return false;
  }
  return true;
}

bool DesktopHost::custom_reward(std::string_view text) {
  if (!slot_->send(receiver_object_, "CustomReward", std::string(text))) {
    log_warning("host bridge: no receiver for host messages, custom reward dropped");
    return false;
  }
  return true;
}

std::string DesktopHost::last_reward_key() const {
  std::lock_guard lock(mutex_);
  return last_reward_;
}

void register_desktop_host(HostObjectRegistry& registry, std::shared_ptr<DesktopHost> host) {
  registry.add(std::string(kAndroidHelperClass),
               [host] { return std::make_unique<DesktopAndroidHelper>(host); });
}

std::unique_ptr<InProcessHostBridge> make_desktop_host_bridge(const HostOptions& options,
                                                              std::string& warning) {
  auto slot = std::make_shared<HostMessageSlot>();
  // The host gets a copy of the slot pointer and the bridge gets the original, so a sink set on
  // the bridge is the one the host's answers reach.
  auto host = std::make_shared<DesktopHost>(options.receiver_object, options.host_log, slot, warning);
  HostObjectRegistry registry;
  register_desktop_host(registry, host);
  return std::make_unique<InProcessHostBridge>(std::move(registry), std::move(slot), "desktop",
                                               std::move(host));
}

}  // namespace rw
