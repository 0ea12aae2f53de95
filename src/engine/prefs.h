// prefs: the key-value preference store (integers and texts by key).
//
// Kept in one JSON object in a file, "preferences.json" in the data folder for
// the engine's store. Every change rewrites the whole file atomically, so
// the file is always a complete earlier or later version. At most 64 KiB are
// read: a larger file, or a damaged one (not a JSON object), is moved aside to
// "preferences.json.bad" with a warning and the store starts empty. A file
// that exists but cannot be read logs a warning, the store starts empty and
// that file is never written over, so a passing I/O fault does not erase it.
// A key holds one value: setting an integer replaces a text of the same key
// and back. Main thread only. Depends on nlohmann-json, atomic_file,
// data_folder, log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rw {

/// The store's file in the data folder.
inline constexpr const char* kPreferencesFileName = "preferences.json";

/// The store's file holds a handful of keys; anything larger is not ours.
inline constexpr std::size_t kMaxPreferencesFileBytes = 64 * 1024;

using PreferenceValue = std::variant<std::int32_t, std::string>;

struct PreferencesParse {
  /// False when the text is not a JSON object; `values` is then empty.
  bool ok = false;
  std::map<std::string, PreferenceValue, std::less<>> values;
  /// Keys left out: values that are neither a 32-bit integer nor a text.
  std::vector<std::string> ignored_keys;
};

/// Reads the store's file content. Pure: no file, no log.
PreferencesParse parse_preferences(std::string_view text);

class Preferences {
 public:
  /// Loads `file` if it exists; it is created on the first change.
  explicit Preferences(std::filesystem::path file);

  /// The stored integer, or `fallback` when the key is missing or holds a text.
  std::int32_t get_int(std::string_view key, std::int32_t fallback = 0) const;
  /// The stored text, or `fallback` when the key is missing or holds an integer.
  std::string get_string(std::string_view key, std::string_view fallback = {}) const;
  bool has(std::string_view key) const;

  /// Each change is written to disk before returning. A failed write logs an
  /// error and returns false; the value stays set in memory for this run.
  bool set_int(std::string_view key, std::int32_t value);
  bool set_string(std::string_view key, std::string_view value);
  /// Removing a missing key changes nothing and writes nothing.
  bool delete_key(std::string_view key);

  const std::filesystem::path& file() const { return file_; }

 private:
  using Value = PreferenceValue;
  void load();
  void set_aside(const std::string& why);
  bool store();

  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
  bool file_protected_ = false;  // the file exists but could not be read
};

class Engine;

/// `engine`'s store of the current data folder: loaded on first use, again
/// when the data folder has changed since (tests, --data-dir), and gone with
/// the engine, so a new run reads the file afresh. Main thread only.
Preferences& preferences(Engine& engine);

}  // namespace rw
