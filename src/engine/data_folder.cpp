#include "engine/data_folder.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "engine/log.h"

namespace rw {
namespace {

std::filesystem::path& override_folder() {
  static std::filesystem::path folder;
  return folder;
}

// The last path whose creation failed, so a missing disk is not logged on
// every save.
std::filesystem::path& last_failed_folder() {
  static std::filesystem::path folder;
  return folder;
}

const char* env_or_null(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

}  // namespace

std::filesystem::path resolve_data_folder() {
  if (!override_folder().empty()) return override_folder();
  if (const char* dir = env_or_null("ROADWORKS_DATA_DIR")) return dir;
  if (const char* xdg = env_or_null("XDG_DATA_HOME")) {
    std::filesystem::path base(xdg);
    if (base.is_absolute()) return base / "roadworks";
  }
  if (const char* home = env_or_null("HOME")) {
    return std::filesystem::path(home) / ".local" / "share" / "roadworks";
  }
  // No home at all (a stripped service environment): fall back to the
  // working folder rather than the file-system root.
  return std::filesystem::path(".roadworks");
}

std::filesystem::path data_folder() {
  std::filesystem::path folder = resolve_data_folder();
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return folder;
  std::filesystem::create_directories(folder, ec);
  if (ec && folder != last_failed_folder()) {
    last_failed_folder() = folder;
    log_error("Could not create the data folder " + folder.string() + ": " + ec.message());
  }
  return folder;
}

void set_data_folder_override(std::filesystem::path folder) { override_folder() = std::move(folder); }

void reset_data_folder_for_tests() {
  override_folder().clear();
  last_failed_folder().clear();
}

}  // namespace rw
