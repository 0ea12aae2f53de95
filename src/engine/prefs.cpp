/*
 * Holds settings in a map that mirrors one JSON file. Constructing a store reads the file once;
 * after that lookups use the map alone, and each set or actual removal changes the map and then
 * writes all of it back through store(). Loading also settles whether writing is allowed:
 * file_protected_ is set when the old content could not be read, or was rejected and could not be
 * moved aside. Nothing here clears it, so such a store works in memory only.
 */
#include "engine/prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/atomic_file.h"
#include "engine/data_folder.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace rw {

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) { load(); }

PreferencesParse parse_preferences(std::string_view text) {
  PreferencesParse out;
  // With exceptions off, broken or empty text gives a discarded value, which is not an object, so
  // it leaves by the same return as valid JSON of another kind, such as [1].
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return out;
  out.ok = true;
  for (const auto& [key, value] : doc.items()) {
    // Only numbers written as integers qualify: 3 is kept, while 3.0 is a float to the parser and
    // ends up in ignored_keys, as do flags, null and lists.
    if (value.is_number_integer() && value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max()) {
      out.values.emplace(key, value.get<std::int32_t>());
    } else if (value.is_string()) {
      out.values.emplace(key, value.get<std::string>());
    } else {
      out.ignored_keys.push_back(key);
    }
  }
  return out;
}

namespace {

enum class FileRead { Missing, Read, TooLarge, Unreadable };

// Reads at most `limit` bytes; one more byte tells a file that is too large,
// whatever its reported size (pipes, files growing while read).
FileRead read_limited(const std::filesystem::path& file, std::size_t limit, std::string& text,
                      std::string& problem) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileRead::Missing;
    problem = std::strerror(errno);
    return FileRead::Unreadable;
  }
  // Checked before open(), since opening a named pipe for reading would wait for a writer.
  if (!S_ISREG(st.st_mode)) {
    problem = "not a regular file";
    return FileRead::Unreadable;
  }
  if (static_cast<unsigned long long>(st.st_size) > limit) return FileRead::TooLarge;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    problem = "cannot open it: " + std::string(std::strerror(errno));
    return FileRead::Unreadable;
  }
  // With a limit of 65536 the buffer holds 65537 bytes: a file of exactly 65536 leaves one byte
  // unfilled and is accepted, while filling that last byte proves the file too large.
  text.assign(limit + 1, '\0');
  std::size_t used = 0;
  while (used < text.size()) {
    // read() may deliver less than asked for, so the loop goes on until end of file or a full
    // buffer.
    const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      problem = "read error: " + std::string(std::strerror(errno));
      ::close(fd);
      return FileRead::Unreadable;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(used);
  return used > limit ? FileRead::TooLarge : FileRead::Read;
}

}  // namespace

void Preferences::load() {
  std::string text, problem;
  switch (read_limited(file_, kMaxPreferencesFileBytes, text, problem)) {
    // No file yet: file_protected_ stays false, so the first change may create it.
    case FileRead::Missing: return;
    case FileRead::Unreadable:
      file_protected_ = true;
      log_warning("Preferences file " + file_.string() + " cannot be read (" + problem +
                  "); starting with empty preferences and leaving the file untouched");
      return;
    case FileRead::TooLarge:
      set_aside("is larger than " + std::to_string(kMaxPreferencesFileBytes / 1024) + " KiB");
      return;
    case FileRead::Read: break;
  }
  PreferencesParse parsed = parse_preferences(text);
  if (!parsed.ok) {
    set_aside("is damaged");
    return;
  }
  values_ = std::move(parsed.values);
  for (const auto& key : parsed.ignored_keys)
    log_warning("Preferences file " + file_.string() + ": ignoring \"" + key +
                "\", which is neither a 32-bit integer nor a text");
}

// Renaming frees the file's own name, so the next store() writes a new file beside the old bytes.
// rename() replaces an earlier .bad file, so just the latest rejected content is kept.
void Preferences::set_aside(const std::string& why) {
  const std::filesystem::path bad = file_.string() + ".bad";
  if (std::rename(file_.c_str(), bad.c_str()) != 0) {
    // The bytes cannot be kept elsewhere, so they must not be written over.
    file_protected_ = true;
    log_error("Preferences file " + file_.string() + " " + why + " and could not be moved to " + bad.string() +
              " (" + std::strerror(errno) + "); starting with empty preferences without saving them");
    return;
  }
  log_warning("Preferences file " + file_.string() + " " + why + "; moved it to " + bad.string() +
              " and started with empty preferences");
}

bool Preferences::store() {
  if (file_protected_) {
    log_error("Preference not saved: " + file_.string() + " could not be read, so it is not written over");
    return false;
  }
  // Starts as an empty object, not null, so a store with no keys left is written as {} and
  // parse_preferences accepts it next time.
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values_) {
    if (const auto* number = std::get_if<std::int32_t>(&value))
      doc[key] = *number;
    else
      doc[key] = std::get<std::string>(value);
  }
  // Invalid UTF-8 in a text is replaced rather than thrown out of dump().
  std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  AtomicWriteResult result = write_file_atomically(file_, text);
  if (!result) log_error("Could not save preferences: " + result.error);
  return result.ok;
}

std::int32_t Preferences::get_int(std::string_view key, std::int32_t fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const auto* number = std::get_if<std::int32_t>(&it->second);
  return number ? *number : fallback;
}

std::string Preferences::get_string(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  const auto* text = std::get_if<std::string>(&it->second);
  return text ? *text : std::string(fallback);
}

bool Preferences::has(std::string_view key) const { return values_.find(key) != values_.end(); }

bool Preferences::set_int(std::string_view key, std::int32_t value) {
  // Stores even when the value is unchanged, so each call costs a whole file write.
  values_.insert_or_assign(std::string(key), Value(value));
  return store();
}

bool Preferences::set_string(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), Value(std::string(value)));
  return store();
}

bool Preferences::delete_key(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return true;
  values_.erase(it);
  return store();
}

Preferences& preferences(Engine& engine) {
  std::filesystem::path file = data_folder() / kPreferencesFileName;
  Preferences* store = engine.service<Preferences>();
  // The folder is asked for on each call, so a changed one shows up as a different path and gets a
  // store of its own; references handed out earlier still point to the old store.
  if (!store || store->file() != file) {
    auto fresh = std::make_shared<Preferences>(file);
    store = fresh.get();
    engine.own(std::move(fresh));  // a store replaced by a folder change stays until the engine goes
    engine.set_service<Preferences>(store);
  }
  return *store;
}

}  // namespace rw
