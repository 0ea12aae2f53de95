// ZEP_SaveLoad: loads, saves and deletes the save file "SavedGame.gd" in the
// data folder; the only code that touches that file.
//
// Crash safety and faults:
// - a save replaces the file atomically (temporary file, flush, rename), so a
//   crash leaves the old record or the new one, never a damaged file;
// - a file that is not a SaveData stream (empty, truncated, damaged, another
//   class) is moved to "SavedGame.gd.bad", or to the next free
//   "SavedGame.gd.bad.N" when earlier ones are there (the ten newest are
//   kept), with a warning, and the game starts anew with a fresh file;
// - a record whose Level is below 1 is played from level 1, with a warning;
// - bytes after the stream's end are ignored with a warning;
// - a file that exists but cannot be read (permission, I/O error, a folder in
//   its place) stays where it is: an error is logged, the game plays on with
//   a default record in memory and nothing is written over that file for the
//   rest of the run, until the player's reset deletes it;
// - a save that cannot be written logs an error; the record stays in memory.
// Main thread only; every operation is synchronous.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "state/SaveData.h"

class ZEP_SaveLoad {
 public:
  /// Loads the file into a new SaveData::Instance, or writes the current
  /// record (a default one if Instance is empty) when there is no file.
  /// Afterwards Instance always holds a usable record. Each load decides
  /// afresh whether the run may write the file.
  static void LoadProgress();
  /// Writes SaveData::Instance (a default record if it is empty).
  static void SaveProgress();
  /// Deletes the file if there is one; a folder in its place is left alone.
  static void DeleteProgress();

 private:
  /// The save file's absolute path.
  static std::string GetSavePath();
  /// SaveProgress to `path`; false (with the error logged) when nothing was written.
  static bool WriteProgress(const std::string& path);
};

namespace rw {

inline constexpr std::string_view kSaveFileName = "SavedGame.gd";
inline constexpr std::string_view kDamagedSaveSuffix = ".bad";

enum class SaveFileStatus { Loaded, Missing, Damaged, Unreadable };

struct SaveFileRead {
  SaveFileStatus status = SaveFileStatus::Missing;
  /// The record when Loaded; a default record otherwise.
  SaveData record;
  std::size_t trailing_bytes = 0;
  /// Why the file is Damaged or Unreadable; empty otherwise.
  std::string reason;
};

/// Reads and decodes a save file without changing anything on disk or in
/// memory (the progress command uses it).
SaveFileRead read_save_file(const std::filesystem::path& path);

/// Whether SaveProgress flushes to disk; on unless a benchmark turns it off
/// to measure everything else.
void set_save_sync_to_disk(bool sync);

/// True when this run's LoadProgress met a save file it could not read (and
/// could not set aside), so nothing is written until the player deletes it.
bool save_writes_blocked();

/// Tests: clears the write block and turns flushing back on. Instance is left
/// to the caller.
void reset_save_load_for_tests();

}  // namespace rw
