// desktop_host: the desktop build's stand-in for the Android host helper.
//
// Registers "com.android.boot.faker.AndroidHelper": each object writes every
// event text it is given on a line of its own to the host log, flushed per
// line, and remembers the last reward request ("Reward..." text) so that the
// player can answer it. State is shared by every helper object of one bridge,
// since the game constructs a new helper per scene. Line breaks and other
// control characters inside a text are escaped ("\n", "\x1b") so that one
// event stays one line. The log file is close-on-exec; a failed write is
// reported once and ends the log for the run.
// Depends on: in_process_host.h, engine/log.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/host/in_process_host.h"

namespace rw {

inline constexpr std::string_view kAndroidHelperClass = "com.android.boot.faker.AndroidHelper";

class DesktopHost : public HostRewardControls {
 public:
  /// `host_log`: empty for none, "-" for standard output, else a file that is
  /// truncated. An unopenable file leaves the log off and sets `warning`.
  DesktopHost(std::string receiver_object, const std::string& host_log,
              std::shared_ptr<HostMessageSlot> slot, std::string& warning);
  ~DesktopHost() override;
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  /// What one helper's invoke(text) does.
  void record_event(std::string_view text);

  bool answer_reward() override;
  bool custom_reward(std::string_view text) override;
  std::string last_reward_key() const override;

  const std::string& receiver_object() const { return receiver_object_; }

 private:
  std::string receiver_object_;
  std::shared_ptr<HostMessageSlot> slot_;
  mutable std::mutex mutex_;
  std::FILE* log_ = nullptr;
  bool owns_log_ = false;
  std::string log_name_;
  bool log_failed_ = false;
  std::string last_reward_;
};

/// Adds the AndroidHelper stand-in, bound to `host`, to a registry.
void register_desktop_host(HostObjectRegistry& registry, std::shared_ptr<DesktopHost> host);

/// The "desktop" back-end: a registry holding the AndroidHelper stand-in.
std::unique_ptr<InProcessHostBridge> make_desktop_host_bridge(const HostOptions& options,
                                                              std::string& warning);

}  // namespace rw
