// run_setup: what the headless runner and the window front-end do alike to
// start the game from the command line and to report the autopilot's levels.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/options.h"
#include "engine/data_folder.h"

namespace rw {

class Autopilot;
struct LevelResult;

/// What a run checks and takes before the game is built, in the runners'
/// start-up path: a --level beyond the playable levels is refused (exit 2);
/// --data-dir is applied, the data folder is locked for the run (another game
/// there: exit 1) and the temporary files of writes killed earlier are
/// removed under the lock. A refusal prints one line to `err` and returns the
/// exit code; 0 goes on, with the lock held in `lock` until it is destroyed.
/// A folder that cannot hold a lock (read-only) is used without one, with a
/// warning, as before.
int begin_run(const Options& options, const char* argv0, DataFolderLock& lock, std::ostream& err);

/// The levels the game-play scene of `assets_dir` can start: its
/// controller's PlayableLevels, at most the levels it defines. 0 with
/// `error` set when the scene data cannot be read.
int playable_levels(const std::filesystem::path& assets_dir, std::string& error);

/// Takes the data folder's lock and clears stale temporary files (see
/// begin_run). The folder is created if missing.
int take_data_folder(DataFolderLock& lock, std::ostream& err);

/// The game's configuration from the command line. The sound device stays
/// unset: the caller opens one or plays into the recording device.
GameConfig game_config(const Options& options, const char* argv0);

/// As level selection would: `level` becomes the current level and the
/// game-play scene loads. Nothing happens for a level of 0 or less.
void start_at_level(Engine& engine, int level);

/// Prints `level N: won in S s` or `level N: lost` for each result of `pilot`
/// from `printed` on, and advances `printed` past them.
void print_level_results(const Autopilot& pilot, std::size_t& printed, std::ostream& out);
/// The same for results told by someone else (a replay's outcome watcher).
void print_level_results(const std::vector<LevelResult>& results, std::size_t& printed, std::ostream& out);

}  // namespace rw
