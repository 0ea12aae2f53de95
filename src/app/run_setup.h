// run_setup: what the headless runner and the window front-end do alike to
// start the game from the command line and to report the autopilot's levels.
#pragma once

#include <cstddef>
#include <iosfwd>

#include "app/game.h"
#include "app/options.h"

namespace rw {

class Autopilot;

/// The game's configuration from the command line. The sound device stays
/// unset: the caller opens one or plays into the recording device.
GameConfig game_config(const Options& options, const char* argv0);

/// As level selection would: `level` becomes the current level and the
/// game-play scene loads. Nothing happens for a level of 0 or less.
void start_at_level(Engine& engine, int level);

/// Prints `level N: won in S s` or `level N: lost` for each result of `pilot`
/// from `printed` on, and advances `printed` past them.
void print_level_results(const Autopilot& pilot, std::size_t& printed, std::ostream& out);

}  // namespace rw
