/*
 * Routes log entries either to an installed sink or to standard error. One mutex guards the
 * process-wide sink, and log() copies that sink under the lock but calls it after release. Without
 * a sink, the threshold filters entries and control characters are escaped before printing.
 * LogCapture is built on set_log_sink: it installs a recording sink and puts the previous one back
 * when destroyed.
 */
#include "engine/log.h"

#include <algorithm>
#include <cstdio>

#include "engine/utf8.h"

namespace rw {
namespace {

// A function-local static is built on first use, so logging works even from another file's static
// initialisers.
std::mutex& sink_mutex() {
  static std::mutex m;
  return m;
}
LogSink& current_sink() {
  static LogSink sink;
  return sink;
}
LogLevel& threshold() {
  static LogLevel level = LogLevel::Info;
  return level;
}

}  // namespace

std::string escape_control_characters(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text[0]);
    if (c >= 0x20 && c < 0x7F) {
      out += text[0];
      text.remove_prefix(1);
      continue;
    }
    if (c < 0x80) {
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        // Two hex digits, high half first: byte 0x1B gives \x1b.
        default: out += "\\x", out += kHex[c >> 4], out += kHex[c & 0xF];
      }
      text.remove_prefix(1);
      continue;
    }
    const utf8::Decoded d = utf8::decode(text, 0);
    if (!d.valid) {
      out += "\\x", out += kHex[c >> 4], out += kHex[c & 0xF];
    } else if (d.code_point <= 0x9F) {
      // U+0080..U+009F, the C1 controls (CSI among them).
      out += "\\u00", out += kHex[d.code_point >> 4], out += kHex[d.code_point & 0xF];
    } else {
      out.append(text.substr(0, d.length));
    }
    text.remove_prefix(d.length);
  }
  return out;
}

std::string_view log_level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

void log(LogLevel level, std::string_view text) {
  // Called outside the lock, a sink may itself log or replace the sink; the mutex is not
  // recursive, so holding it would deadlock.
  LogSink sink;
  {
    std::lock_guard lock(sink_mutex());
    sink = current_sink();
  }
  // An installed sink gets the raw text at every level, before threshold and escaping.
  if (sink) {
    sink(level, text);
    return;
  }
  if (level < threshold()) return;
  const std::string line = escape_control_characters(text);
  std::lock_guard lock(sink_mutex());
  std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(log_level_name(level).size()),
               log_level_name(level).data(), static_cast<int>(line.size()), line.data());
}

LogSink set_log_sink(LogSink sink) {
  std::lock_guard lock(sink_mutex());
  LogSink old = std::move(current_sink());
  // A moved-from std::function has an unspecified value, so the slot is assigned before the lock
  // is released.
  current_sink() = std::move(sink);
  return old;
}

void set_log_threshold(LogLevel lowest_printed) {
  std::lock_guard lock(sink_mutex());
  threshold() = lowest_printed;
}

LogCapture::LogCapture() {
  // The sink holds `this`, so nested captures must end in reverse order of creation, or a finished
  // one would be reinstalled.
  previous_ = set_log_sink([this](LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    // The view may not outlive the call, hence the copy.
    entries_.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() { set_log_sink(std::move(previous_)); }

// Returns a copy, so the caller can read it while other threads log.
std::vector<LogEntry> LogCapture::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<std::string> LogCapture::texts(LogLevel level) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& e : entries_)
    if (e.level == level) out.push_back(e.text);
  return out;
}

// Matches the whole text, not a part of it.
bool LogCapture::contains(LogLevel level, std::string_view text) const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const LogEntry& e) { return e.level == level && e.text == text; });
}

int LogCapture::count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [&](const LogEntry& e) { return e.text == text; }));
}

void LogCapture::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace rw
