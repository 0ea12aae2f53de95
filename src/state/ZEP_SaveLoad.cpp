#include "state/ZEP_SaveLoad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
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

// Damaged files set aside, oldest first: "<save>.bad", then "<save>.bad.1",
// ".bad.2", ... Only this many of the newest are kept.
constexpr std::size_t kKeptDamagedFiles = 10;

/// 0 for "<bad>", N for "<bad>.N" (decimal, no leading zero); none otherwise.
std::optional<std::uint64_t> damaged_file_number(const std::string& name, const std::string& bad) {
  if (name == bad) return 0;
  if (name.size() <= bad.size() + 1 || name.compare(0, bad.size(), bad) != 0 || name[bad.size()] != '.')
    return std::nullopt;
  const std::string digits = name.substr(bad.size() + 1);
  if (digits.size() > 18 || digits[0] == '0') return std::nullopt;
  std::uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

struct DamagedFile {
  std::uint64_t number;
  std::filesystem::path path;
};

/// The damaged files kept beside `save` (regular files only), oldest first.
std::vector<DamagedFile> damaged_files(const std::filesystem::path& save) {
  const std::string bad = save.filename().string() + std::string(kDamagedSaveSuffix);
  std::vector<DamagedFile> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(save.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const auto number = damaged_file_number(it->path().filename().string(), bad);
    std::error_code type_ec;
    if (number && it->symlink_status(type_ec).type() == std::filesystem::file_type::regular)
      out.push_back({*number, it->path()});
  }
  std::sort(out.begin(), out.end(), [](const DamagedFile& a, const DamagedFile& b) { return a.number < b.number; });
  return out;
}

/// Renames `from` to `to` unless `to` exists. False with errno set otherwise.
bool rename_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace flag: check, then rename.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

/// Moves a damaged save to the next free "<save>.bad[.N]", so that no earlier
/// damaged file is replaced, then removes all but the newest ones. Returns
/// the new name, or empty with `error` set when the file could not be moved.
std::string set_damaged_file_aside(const std::string& path, std::string& error) {
  const std::string bad = path + std::string(kDamagedSaveSuffix);
  const std::vector<DamagedFile> kept = damaged_files(path);
  std::uint64_t next = kept.empty() ? 0 : kept.back().number + 1;
  std::string target;
  for (int attempt = 0;; ++attempt, ++next) {
    target = next == 0 ? bad : bad + "." + std::to_string(next);
    if (rename_no_replace(path, target)) break;
    // Taken by something that is not a kept damaged file (a folder, say).
    if (errno != EEXIST || attempt >= 100) {
      error = std::strerror(errno);
      return {};
    }
  }
  std::vector<DamagedFile> all = damaged_files(path);
  for (std::size_t i = 0; i + kKeptDamagedFiles < all.size(); ++i) {
    std::error_code ec;
    if (!std::filesystem::remove(all[i].path, ec) && ec)
      log_warning("Could not remove the old damaged save " + all[i].path.string() + ": " + ec.message());
  }
  return target;
}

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

std::string ZEP_SaveLoad::GetSavePath() {
  // Absolute, so that the logs name the file wherever the program was started.
  const std::filesystem::path folder = rw::data_folder();
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  return ((ec ? folder : absolute).lexically_normal() / rw::kSaveFileName).string();
}

void ZEP_SaveLoad::LoadProgress() {
  const std::string path = GetSavePath();
  rw::SaveFileRead read = rw::read_save_file(path);
  // The run's verdict on writing comes from its load; an earlier run's is void.
  rw::g_writes_blocked = false;
  switch (read.status) {
    case rw::SaveFileStatus::Missing:
      if (!SaveData::Instance) SaveData::Instance = std::make_shared<SaveData>();
      // Only a file that is there is a new game created; a failed write has
      // logged its error.
      if (WriteProgress(path)) rw::log_info("New Game Creation Successful --> " + path);
      return;

    case rw::SaveFileStatus::Loaded:
      SaveData::Instance = std::make_shared<SaveData>(read.record);
      if (read.trailing_bytes > 0)
        rw::log_warning("Save file " + path + " has " + std::to_string(read.trailing_bytes) +
                        " bytes after its record; they were ignored");
      if (SaveData::Instance->Level < 1) {
        // No level below 1 exists: the selection screens would lock everything.
        // The file keeps its bytes until the next save.
        rw::log_warning("Save file " + path + " holds level " + std::to_string(SaveData::Instance->Level) +
                        "; playing from level 1");
        SaveData::Instance->Level = 1;
      }
      rw::log_info("Game Load Successful --> " + path);
      return;

    case rw::SaveFileStatus::Damaged: {
      SaveData::Instance = std::make_shared<SaveData>();
      std::string error;
      const std::string bad = rw::set_damaged_file_aside(path, error);
      if (bad.empty()) {
        // The player's bytes cannot be set aside, so they must not be
        // written over either.
        rw::g_writes_blocked = true;
        rw::log_error("Save file " + path + " is damaged (" + read.reason + ") and could not be moved to " + path +
                      std::string(rw::kDamagedSaveSuffix) + " (" + error +
                      "); playing on with a new record without saving");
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

void ZEP_SaveLoad::SaveProgress() { WriteProgress(GetSavePath()); }

bool ZEP_SaveLoad::WriteProgress(const std::string& path) {
  if (rw::g_writes_blocked) {
    rw::log_warning("Progress not saved: " + path + " could not be read, so it is not written over in this run");
    return false;
  }
  const SaveData record = SaveData::Instance ? *SaveData::Instance : SaveData{};
  rw::AtomicWriteOptions options;
  options.sync_to_disk = rw::g_sync_to_disk;
  rw::AtomicWriteResult result = rw::write_file_atomically(path, rw::encode_save_data(record), options);
  if (!result) {
    rw::log_error("Could not save progress: " + result.error);
    return false;
  }
  return true;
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
