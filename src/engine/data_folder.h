// data_folder: where the game keeps its files (save file, preferences).
//
// Resolution order: the program's --data-dir override, then the environment
// variable ROADWORKS_DATA_DIR, then $XDG_DATA_HOME/roadworks, then
// $HOME/.local/share/roadworks. Empty variables count as unset; a relative
// XDG_DATA_HOME is ignored, as the XDG rules say. The folder is created on
// first use. A game run holds the folder's lock (flock on its lock file) so
// that two games never write over each other's progress; the lock goes with
// the process, however it ends. Main thread only. Depends on the standard
// library, POSIX flock and log.
#pragma once

#include <filesystem>
#include <string>

namespace rw {

/// The data folder, created (with its parents) if missing. A folder that
/// cannot be created is still returned; the error is logged once per path and
/// the caller's file operations then fail with their own errors.
std::filesystem::path data_folder();

/// The data folder as data_folder() would return it, without creating it
/// (for read-only tools that must change nothing).
std::filesystem::path resolve_data_folder();

/// Replaces every other source (the program's --data-dir). An empty path
/// clears the override.
void set_data_folder_override(std::filesystem::path folder);

/// The lock file in the data folder.
inline constexpr const char* kDataFolderLockFile = "roadworks.lock";

/// An exclusive hold on one data folder. Move-only; released on destruction.
/// The descriptor is close-on-exec, so programs the game starts (the address
/// opener) do not keep the folder locked after the game ends.
class DataFolderLock {
 public:
  enum class Outcome { Locked, HeldElsewhere, Failed };

  DataFolderLock() = default;
  ~DataFolderLock();
  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&& other) noexcept;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  /// Tries once, without waiting; creates the lock file if missing (not the
  /// folder). HeldElsewhere: another open of the lock, in this process or
  /// another, holds it. Failed: the lock file cannot be opened or locked;
  /// `error` says why.
  static DataFolderLock try_lock(const std::filesystem::path& folder, Outcome& outcome, std::string& error);

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

/// Tests: forgets the override and the creation-error memory.
void reset_data_folder_for_tests();

}  // namespace rw
