#include "app/run_setup.h"

#include <cstdio>
#include <ostream>

#include "app/autopilot.h"
#include "state/GameManager.h"

namespace rw {

GameConfig game_config(const Options& options, const char* argv0) {
  GameConfig config;
  config.assets_dir = find_assets_dir(argv0, options.assets_dir);
  config.host = options.host;
  config.host_log = options.host_log;
  // The autopilot plays alone; a person may answer reward requests.
  config.host_console = !options.autoplay;
  config.mute = options.mute;
  return config;
}

void start_at_level(Engine& engine, int level) {
  if (level <= 0) return;
  GameManager::Instance().CurrentLevel = level;
  GameManager::Instance().SessionStatus = 1;
  engine.load_scene("GamePlay");
}

void print_level_results(const Autopilot& pilot, std::size_t& printed, std::ostream& out) {
  for (; printed < pilot.results().size(); ++printed) {
    const LevelResult& r = pilot.results()[printed];
    if (r.won) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.1f", r.game_seconds);
      out << "level " << r.level << ": won in " << seconds << " s\n";
    } else {
      out << "level " << r.level << ": lost\n";
    }
  }
  out.flush();
}

}  // namespace rw
