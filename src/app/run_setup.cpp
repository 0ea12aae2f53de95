/*
 * Reads scene data, options and the data folder to decide whether a run may start, then sets it
 * going and prints its outcome. begin_run is the gate: it bounds --level by the scene JSON,
 * applies the folder override, then has take_data_folder lock the folder and clear leftovers, in
 * that order. Its int results are exit codes, while playable_levels returns a count and explains a
 * 0 through `error`. The lock belongs to the caller, which keeps it for as long as the folder is
 * in use. Once the engine exists, start_at_level and print_level_results act on it and on the
 * autopilot's results.
 */
#include "app/run_setup.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ostream>

#include <nlohmann/json.hpp>

#include "app/autopilot.h"
#include "engine/atomic_file.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene_data.h"
#include "state/GameManager.h"
#include "state/ZEP_SaveLoad.h"

namespace rw {
namespace {

// Read as the scene loader reads: regular files within its size limit, and
// refusals that say where the text went wrong.
bool read_json(const std::filesystem::path& file, nlohmann::json& doc, std::string& error) {
  std::string text;
  return read_scene_file(file, text, error) && parse_scene_text(text, file.string(), doc, error);
}

// The fields of the first component of class `name` among `objects` and
// their children (depth first), or null. Nesting comes from data, so the walk
// keeps a stack of its own.
const nlohmann::json* find_component_fields(const nlohmann::json& objects, const std::string& name) {
  // The stack holds pointers into `objects`, so the pointer returned is good only while that
  // document lives and is not changed.
  std::vector<const nlohmann::json*> pending;
  auto push_all = [&pending](const nlohmann::json& list) {
    if (!list.is_array()) return;
    for (auto it = list.rbegin(); it != list.rend(); ++it) pending.push_back(&*it);  // first on top
  };
  push_all(objects);
  while (!pending.empty()) {
    const nlohmann::json& object = *pending.back();
    pending.pop_back();
    if (!object.is_object()) continue;
    // A component of the right class that has no fields does not end the search; the walk goes on
    // to later ones.
    if (auto it = object.find("components"); it != object.end() && it->is_array())
      for (const auto& c : *it)
        if (c.is_object() && c.value("class", std::string()) == name && c.contains("fields")) return &c["fields"];
    // Children go on top of the siblings still waiting: for A with child C, followed by B, the
    // visits run A, C, B.
    if (auto it = object.find("children"); it != object.end()) push_all(*it);
  }
  return nullptr;
}

}  // namespace

int playable_levels(const std::filesystem::path& assets_dir, std::string& error) {
  const std::filesystem::path list_file = assets_dir / "scenes" / "scenes.json";
  nlohmann::json list;
  if (!read_json(list_file, list, error)) return 0;
  // The loop below has no early exit, so of several usable GamePlay entries the last one counts.
  std::filesystem::path scene_file;
  if (list.is_object() && list.contains("scenes") && list["scenes"].is_array())
    for (const auto& entry : list["scenes"])
      if (entry.is_object() && entry.value("name", std::string()) == "GamePlay" && entry.contains("file") &&
          entry["file"].is_string())
        scene_file = list_file.parent_path() / entry["file"].get<std::string>();
  if (scene_file.empty()) {
    error = list_file.string() + " names no GamePlay scene";
    return 0;
  }
  nlohmann::json scene;
  if (!read_json(scene_file, scene, error)) return 0;
  const nlohmann::json* fields =
      scene.is_object() && scene.contains("objects") ? find_component_fields(scene["objects"], "ZEP_GameController")
                                                     : nullptr;
  if (!fields || !fields->is_object()) {
    error = scene_file.string() + " has no ZEP_GameController";
    return 0;
  }
  const auto levels = fields->find("Levels");
  const long long defined = levels != fields->end() && levels->is_array() ? static_cast<long long>(levels->size()) : 0;
  // Without an integer PlayableLevels, all defined levels count. With 12 defined, a value of 20
  // gives 12, 5 gives 5 and -3 gives 0. A missing Levels array gives 0 with `error` left empty.
  long long playable = defined;
  if (const auto it = fields->find("PlayableLevels"); it != fields->end() && it->is_number_integer())
    playable = std::min(defined, std::max(0LL, it->get<long long>()));
  return static_cast<int>(playable);
}

int take_data_folder(DataFolderLock& lock, std::ostream& err) {
  const std::filesystem::path folder = data_folder();
  DataFolderLock::Outcome outcome;
  std::string error;
  lock = DataFolderLock::try_lock(folder, outcome, error);
  switch (outcome) {
    case DataFolderLock::Outcome::HeldElsewhere:
      err << "roadworks: " << escape_control_characters(error) << "\n";
      return 1;
    case DataFolderLock::Outcome::Failed:
      // Saves there fail on their own and say so; the game is still playable.
      log_warning("playing without the data folder's lock: " + error);
      return 0;
    case DataFolderLock::Outcome::Locked: break;
  }
  // Only a writer of a live game could still be using these, and none can be.
  for (std::string_view name : {kSaveFileName, std::string_view(kPreferencesFileName)}) {
    // Fresh for each name, so trouble with the save file is not reported again for the
    // preferences.
    std::string problem;
    for (const auto& path : remove_stale_temporaries(folder / std::filesystem::path(name), problem))
      log_info("removed " + path.string() + ", left by a write that did not finish");
    if (!problem.empty()) log_warning(problem);
  }
  return 0;
}

int begin_run(const Options& options, const char* argv0, DataFolderLock& lock, std::ostream& err) {
  if (options.level > 0) {
    std::string error;
    const int playable = playable_levels(find_assets_dir(argv0, options.assets_dir), error);
    // A count of 0 with no error means the scene was read but offers no levels; that case goes on
    // to the range check below and is refused there with exit code 2.
    if (playable == 0 && !error.empty()) {
      err << "roadworks: " << escape_control_characters(error) << "\n";
      return 1;
    }
    if (options.level > playable) {
      err << "roadworks: --level " << options.level << " is beyond the playable levels (1 to " << playable
          << ")\n";
      return 2;
    }
  }
  // Has to come before take_data_folder, which asks data_folder() for the path it locks.
  if (!options.data_dir.empty()) set_data_folder_override(options.data_dir);
  return take_data_folder(lock, err);
}

GameConfig game_config(const Options& options, const char* argv0) {
  GameConfig config;
  // Found from the same arguments as in begin_run, so the level was checked against the folder the
  // game plays from.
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
  // Level and status are set before the load is requested, so what the load starts can already
  // read them.
  GameManager::Instance().CurrentLevel = level;
  GameManager::Instance().SessionStatus = 1;
  engine.load_scene("GamePlay");
}

void print_level_results(const Autopilot& pilot, std::size_t& printed, std::ostream& out) {
  print_level_results(pilot.results(), printed, out);
}

// `printed` is the caller's place in a growing list: at 1 with three results, the second and third
// are printed and it becomes 3. A later call with nothing new prints no line.
void print_level_results(const std::vector<LevelResult>& results, std::size_t& printed, std::ostream& out) {
  for (; printed < results.size(); ++printed) {
    const LevelResult& r = results[printed];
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
