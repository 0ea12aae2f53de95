#include "state/ZEP_SaveLoad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/atomic_file.h"
#include "engine/data_folder.h"
#include "engine/log.h"

namespace rw {
namespace {

// A save file is a few dozen bytes; reading stops here so that a huge file
// in its place costs nothing. Anything past this counts as trailing bytes.
constexpr std::size_t kMaxSaveFileRead = 64 * 1024;

std::atomic<bool> g_writes_blocked{false};
std::atomic<bool> g_sync_to_disk{true};

}  // namespace

SaveFileRead read_save_file(const std::filesystem::path& path) {
  SaveFileRead out;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      out.status = SaveFileStatus::Missing;
    } else {
      out.status = SaveFileStatus::Unreadable;
      out.reason = std::strerror(errno);
    }
    return out;
  }
  out.status = SaveFileStatus::Unreadable;
  if (!S_ISREG(st.st_mode)) {
    out.reason = "not a regular file";
    return out;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    out.reason = std::strerror(errno);
    return out;
  }
  std::vector<std::uint8_t> bytes(kMaxSaveFileRead);
  std::size_t used = 0;
  while (used < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.reason = std::string("read error: ") + std::strerror(errno);
      ::close(fd);
      return out;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(used);

  SaveDataDecode decoded = decode_save_data(bytes);
  if (!decoded.ok) {
    out.status = SaveFileStatus::Damaged;
    out.reason = decoded.error;
    return out;
  }
  out.status = SaveFileStatus::Loaded;
  out.record = decoded.record;
  std::size_t file_size = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  out.trailing_bytes = decoded.trailing_bytes + (file_size > used ? file_size - used : 0);
  return out;
}

void set_save_sync_to_disk(bool sync) { g_sync_to_disk = sync; }

bool save_writes_blocked() { return g_writes_blocked; }

void reset_save_load_for_tests() {
  g_writes_blocked = false;
  g_sync_to_disk = true;
}

}  // namespace rw

std::string ZEP_SaveLoad::GetSavePath() { return (rw::data_folder() / rw::kSaveFileName).string(); }

void ZEP_SaveLoad::LoadProgress() {
  const std::string path = GetSavePath();
  rw::SaveFileRead read = rw::read_save_file(path);
  switch (read.status) {
    case rw::SaveFileStatus::Missing:
      rw::log_info("New Game Creation Successful --> " + path);
      if (!SaveData::Instance) SaveData::Instance = std::make_shared<SaveData>();
      SaveProgress();
      return;

    case rw::SaveFileStatus::Loaded:
      SaveData::Instance = std::make_shared<SaveData>(read.record);
      if (read.trailing_bytes > 0)
        rw::log_warning("Save file " + path + " has " + std::to_string(read.trailing_bytes) +
                        " bytes after its record; they were ignored");
      rw::log_info("Game Load Successful --> " + path);
      return;

    case rw::SaveFileStatus::Damaged: {
      const std::string bad = path + std::string(rw::kDamagedSaveSuffix);
      SaveData::Instance = std::make_shared<SaveData>();
      if (std::rename(path.c_str(), bad.c_str()) != 0) {
        // The player's bytes cannot be set aside, so they must not be
        // written over either.
        rw::g_writes_blocked = true;
        rw::log_error("Save file " + path + " is damaged (" + read.reason + ") and could not be moved to " + bad +
                      " (" + std::strerror(errno) + "); playing on with a new record without saving");
        return;
      }
      rw::log_warning("Save file " + path + " is damaged (" + read.reason + "); moved it to " + bad +
                      " and started a new game");
      SaveProgress();
      return;
    }

    case rw::SaveFileStatus::Unreadable:
      rw::g_writes_blocked = true;
      SaveData::Instance = std::make_shared<SaveData>();
      rw::log_error("Save file " + path + " cannot be read (" + read.reason +
                    "); playing on with a new record and leaving the file untouched for this run");
      return;
  }
}

void ZEP_SaveLoad::SaveProgress() {
  const std::string path = GetSavePath();
  if (rw::g_writes_blocked) {
    rw::log_warning("Progress not saved: " + path + " could not be read, so it is not written over in this run");
    return;
  }
  const SaveData record = SaveData::Instance ? *SaveData::Instance : SaveData{};
  rw::AtomicWriteOptions options;
  options.sync_to_disk = rw::g_sync_to_disk;
  rw::AtomicWriteResult result = rw::write_file_atomically(path, rw::encode_save_data(record), options);
  if (!result) rw::log_error("Could not save progress: " + result.error);
}

void ZEP_SaveLoad::DeleteProgress() {
  const std::string path = GetSavePath();
  // unlink, not remove: a folder standing at the path is not the player's
  // save and is left alone.
  if (::unlink(path.c_str()) == 0) {
    // The bytes this run was protecting are gone by the player's choice.
    rw::g_writes_blocked = false;
    return;
  }
  if (errno != ENOENT && errno != ENOTDIR)
    rw::log_error("Could not delete save file " + path + ": " + std::strerror(errno));
}
