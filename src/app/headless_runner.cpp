// The headless runner: the game without a window, at a fixed 1/60 s of game
// time per frame, as fast as the machine allows. With --autoplay the autopilot
// plays; the run is deterministic, so the same build and data folder give the
// same output apart from the real-time figures of the summary.
#include <chrono>
#include <cstdio>
#include <iostream>

#include "app/autopilot.h"
#include "app/game.h"
#include "app/run_setup.h"
#include "app/runners.h"
#include "engine/data_folder.h"
#include "engine/log.h"

namespace rw {
namespace {

constexpr float kFrame_s = 1.0f / 60.0f;
// A run that goes on longer than this has lost its way; stop it.
constexpr double kMaxGameTime_s = 3 * 3600;

std::string seconds_text(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", s);
  return buf;
}

}  // namespace

int run_headless(const Options& options, const char* argv0) {
  DataFolderLock data_folder_lock;
  if (const int refused = begin_run(options, argv0, data_folder_lock, std::cerr)) return refused;
  Game game(game_config(options, argv0));
  std::string error;
  if (!game.start(error)) {
    std::cerr << "roadworks: " << error << "\n";
    return 1;
  }
  Engine& engine = game.engine();
  start_at_level(engine, options.level);

  std::unique_ptr<Autopilot> pilot;
  if (options.autoplay) pilot = std::make_unique<Autopilot>(options.level);
  const auto real_start = std::chrono::steady_clock::now();
  size_t printed = 0;
  long long frames = 0;
  while (!engine.quit_requested()) {
    game.step(kFrame_s);
    ++frames;
    if (pilot) {
      pilot->frame(engine);
      print_level_results(*pilot, printed, std::cout);
      if (pilot->finished()) break;
    }
    if (options.frames > 0 && frames >= options.frames) break;
    if (engine.unscaled_time_s() > kMaxGameTime_s) {
      log_error("headless run stopped after " + seconds_text(kMaxGameTime_s) + " s without an end");
      break;
    }
  }
  if (!pilot) return 0;
  const double real_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - real_start).count();
  int won = 0;
  for (const auto& r : pilot->results()) won += r.won ? 1 : 0;
  const int played = static_cast<int>(pilot->results().size());
  const double game_s = engine.unscaled_time_s();
  char speed[32];
  std::snprintf(speed, sizeof speed, "%.0f", real_s > 0 ? game_s / real_s : 0.0);
  std::cout << "autoplay: " << won << " of " << played << " levels won, " << seconds_text(game_s)
            << " s of game time in " << seconds_text(real_s) << " s (" << speed << "\u00d7 real time)\n";
  return (played > 0 && won == played && pilot->finished()) ? 0 : 1;
}

}  // namespace rw
