// runners: the two ways the game runs, each returning the process exit code.
#pragma once

#include "app/options.h"

namespace rw {

/// Without a window, at a fixed 1/60 s of game time per frame, as fast as the machine allows.
int run_headless(const Options& options, const char* argv0);
/// In a window, with rendering, input and sound.
int run_desktop(const Options& options, const char* argv0);

}  // namespace rw
