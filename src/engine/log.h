// log: the engine's log at three levels.
//
// Entries go to standard error in the program, one line each, with control
// characters escaped: texts carry outside data (paths, a save's class name,
// console lines) that must not drive the terminal. Tests install a capture
// that records every entry unescaped so that exact texts can be asserted.
// Thread-safe: the host bridge may log from its own threads.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rw {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
  LogLevel level;
  std::string text;
};

/// Receives every entry; replaces the default standard-error sink while set.
using LogSink = std::function<void(LogLevel, std::string_view)>;

void log(LogLevel level, std::string_view text);
inline void log_info(std::string_view text) { log(LogLevel::Info, text); }
inline void log_warning(std::string_view text) { log(LogLevel::Warning, text); }
inline void log_error(std::string_view text) { log(LogLevel::Error, text); }

/// Sets the sink; an empty sink restores standard error. Returns the old one.
LogSink set_log_sink(LogSink sink);

/// Silences the standard-error sink below the given level (the program's
/// --quiet); captures always see everything.
void set_log_threshold(LogLevel lowest_printed);

std::string_view log_level_name(LogLevel level);

/// `text` safe for a terminal line: C0 and C1 control characters and DEL
/// become escapes ("\n", "\t", "\x1b", "\u009b"), bytes that are not UTF-8
/// become "\xNN"; all other text, UTF-8 included, is kept as it is.
std::string escape_control_characters(std::string_view text);

/// Records entries for the lifetime of the object (tests). Nests: the previous
/// sink is restored on destruction.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> entries() const;
  /// Texts of the entries at one level, in order.
  std::vector<std::string> texts(LogLevel level) const;
  bool contains(LogLevel level, std::string_view text) const;
  /// Number of entries whose text equals `text`, at any level.
  int count(std::string_view text) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
  LogSink previous_;
};

}  // namespace rw
