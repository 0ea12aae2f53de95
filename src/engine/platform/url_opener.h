// url_opener: opening an http or https address outside the game.
//
// Only such addresses are opened (is_openable_url); any other is refused with
// a warning. The desktop form starts the desktop's opener program without a
// shell and without waiting, and collects exited openers each frame; the
// recording form keeps the addresses for tests.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace rw {

/// Whether an address is one we open: http:// or https:// with something
/// after, and no control characters.
bool is_openable_url(std::string_view url);

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  /// True when the address is being opened; a refused one logs a warning.
  virtual bool open(const std::string& url) = 0;
  /// Once per frame (never blocks).
  virtual void update() {}
};

/// Starts "xdg-open", or ROADWORKS_URL_OPENER when set at construction, with
/// the address as its one argument (posix_spawn, no shell).
class SpawnUrlOpener final : public UrlOpener {
 public:
  SpawnUrlOpener();
  ~SpawnUrlOpener() override;
  SpawnUrlOpener(const SpawnUrlOpener&) = delete;
  SpawnUrlOpener& operator=(const SpawnUrlOpener&) = delete;

  /// True when the opener was started; start failures log a warning too.
  bool open(const std::string& url) override;
  /// Collects openers that have exited; a non-zero exit logs a warning.
  void update() override;
  void set_program(std::string program) { program_ = std::move(program); }
  const std::string& program() const { return program_; }
  /// Openers started and not yet collected.
  size_t running() const { return children_.size(); }

 private:
  std::string program_;
  std::vector<pid_t> children_;
};

class RecordingUrlOpener final : public UrlOpener {
 public:
  bool open(const std::string& url) override;
  /// The addresses opened, in order.
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  std::vector<std::string> opened_;
};

}  // namespace rw
