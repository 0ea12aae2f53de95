// The headless runner: the game loop on the headless front-end, at a fixed
// 1/60 s of game time per frame, as fast as the machine allows. The run is
// deterministic, so the same build and data folder give the same output
// apart from the real-time figures of the summary.
#include <iostream>

#include "app/game_loop.h"
#include "app/runners.h"

namespace rw {

int run_headless(const Options& options, const char* argv0) {
  HeadlessFrontEnd front;
  return run_game(options, argv0, front, std::cout);
}

}  // namespace rw
