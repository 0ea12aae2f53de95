// data_folder: where the game keeps its files (save file, preferences).
//
// Resolution order: the program's --data-dir override, then the environment
// variable ROADWORKS_DATA_DIR, then $XDG_DATA_HOME/roadworks, then
// $HOME/.local/share/roadworks. Empty variables count as unset; a relative
// XDG_DATA_HOME is ignored, as the XDG rules say. The folder is created on
// first use. Main thread only. Depends on the standard library and log.
#pragma once

#include <filesystem>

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

/// Tests: forgets the override and the creation-error memory.
void reset_data_folder_for_tests();

}  // namespace rw
