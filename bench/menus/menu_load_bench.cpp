// Time to open each menu scene as shipped (read, build and first frame) with
// its live 3D backdrop. Target: under 20 ms a menu, so a menu change needs no
// loading screen of its own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/game.h"
#include "engine/data_folder.h"
#include "engine/log.h"
#include "state/GameManager.h"
#include "state/SaveData.h"

namespace {

void open_menu(benchmark::State& state, const char* scene) {
  std::string pattern = (std::filesystem::temp_directory_path() / "rw-bench-menu-XXXXXX").string();
  const std::filesystem::path folder = ::mkdtemp(pattern.data());
  rw::set_data_folder_override(folder);
  rw::GameConfig config;
  config.assets_dir = RW_BENCH_ASSETS;
  config.host = "";
  auto game = std::make_unique<rw::Game>(std::move(config));
  std::string error;
  if (!game->start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  GameManager::Instance().Initialized = true;
  SaveData::Instance = std::make_shared<SaveData>();
  const int index = game->engine().scene_index_of(scene);
  for (auto _ : state) {
    if (!game->engine().load_scene_now(index)) state.SkipWithError("the scene did not load");
    game->step(1.0f / 60);
  }
  game.reset();
  rw::set_data_folder_override({});
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

void BM_OpenMainMenu(benchmark::State& state) { open_menu(state, "MainMenu"); }
void BM_OpenVehicleSelection(benchmark::State& state) { open_menu(state, "PlayerSelection"); }
void BM_OpenLevelSelection(benchmark::State& state) { open_menu(state, "LevelSelection"); }
BENCHMARK(BM_OpenMainMenu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenVehicleSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLevelSelection)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
