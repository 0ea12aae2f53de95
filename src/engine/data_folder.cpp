#include "engine/data_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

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

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the flock
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DataFolderLock DataFolderLock::try_lock(const std::filesystem::path& folder, Outcome& outcome, std::string& error) {
  const std::filesystem::path file = folder / kDataFolderLockFile;
  // No O_EXCL and no unlink on release: the file stays, and two games starting
  // at once both open the same file, so flock alone decides between them.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    outcome = Outcome::Failed;
    error = "cannot open " + file.string() + ": " + std::strerror(errno);
    return {};
  }
  int rc;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    outcome = err == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Failed;
    error = err == EWOULDBLOCK ? "another game is running on " + folder.string()
                               : "cannot lock " + file.string() + ": " + std::strerror(err);
    return {};
  }
  outcome = Outcome::Locked;
  error.clear();
  DataFolderLock lock;
  lock.fd_ = fd;
  return lock;
}

void set_data_folder_override(std::filesystem::path folder) { override_folder() = std::move(folder); }

void reset_data_folder_for_tests() {
  override_folder().clear();
  last_failed_folder().clear();
}

}  // namespace rw
