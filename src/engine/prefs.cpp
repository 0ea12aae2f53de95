#include "engine/prefs.h"

#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/atomic_file.h"
#include "engine/data_folder.h"
#include "engine/log.h"

namespace rw {

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) { load(); }

void Preferences::load() {
  std::error_code ec;
  auto status = std::filesystem::status(file_, ec);
  if (status.type() == std::filesystem::file_type::not_found) return;

  std::string problem;
  std::ostringstream text;
  if (ec) {
    problem = ec.message();
  } else if (!std::filesystem::is_regular_file(status)) {
    problem = "not a regular file";
  } else {
    std::ifstream in(file_, std::ios::binary);
    if (!in) problem = "cannot open it";
    else if (in.peek() != std::ifstream::traits_type::eof() && !(text << in.rdbuf())) problem = "read error";
    else if (in.bad()) problem = "read error";
  }
  if (!problem.empty()) {
    file_protected_ = true;
    log_warning("Preferences file " + file_.string() + " cannot be read (" + problem +
                "); starting with empty preferences and leaving the file untouched");
    return;
  }

  nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) {
    log_warning("Preferences file " + file_.string() + " is damaged; starting with empty preferences");
    return;
  }
  for (const auto& [key, value] : doc.items()) {
    if (value.is_number_integer() && value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max()) {
      values_.emplace(key, value.get<std::int32_t>());
    } else if (value.is_string()) {
      values_.emplace(key, value.get<std::string>());
    } else {
      log_warning("Preferences file " + file_.string() + ": ignoring \"" + key +
                  "\", which is neither a 32-bit integer nor a text");
    }
  }
}

bool Preferences::store() {
  if (file_protected_) {
    log_error("Preference not saved: " + file_.string() + " could not be read, so it is not written over");
    return false;
  }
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

namespace {
std::unique_ptr<Preferences>& shared_store() {
  static std::unique_ptr<Preferences> store;
  return store;
}
}  // namespace

Preferences& preferences() {
  std::filesystem::path file = data_folder() / "preferences.json";
  auto& store = shared_store();
  if (!store || store->file() != file) store = std::make_unique<Preferences>(file);
  return *store;
}

void reset_preferences_for_tests() { shared_store().reset(); }

}  // namespace rw
