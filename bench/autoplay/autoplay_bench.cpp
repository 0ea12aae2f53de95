// The game played by the autopilot, headless, as the headless runner plays it:
//  - BM_FullAutoplay: the whole game from the splash screen through the game
//    loop on the headless front-end (render lists built, input mapped);
//    reports how many times faster than real time it runs (x_real_time);
//  - BM_GameplayFrame: single frames of the game-play scene with the vehicle
//    driving, physics included, with the median and 99th percentile in us;
//  - BM_Soak: 20 full runs in one process, each from the splash screen with
//    what the process and the data folder carry over; resident memory after
//    the 2nd and the 20th run and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/autopilot.h"
#include "app/game.h"
#include "app/game_loop.h"
#include "app/level_pilot.h"
#include "engine/data_folder.h"
#include "engine/log.h"
#include "engine/ui/ui.h"
#include "state/GameManager.h"

namespace {

constexpr float kFrame_s = 1.0f / 60.0f;

std::filesystem::path fresh_data_dir(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / (std::string("rw_bench_") + name + "_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  rw::set_data_folder_override(dir);
  return dir;
}

rw::GameConfig config() {
  rw::GameConfig c;
  c.assets_dir = RW_BENCH_ASSETS;
  c.host = "none";
  return c;
}

/// Plays from wherever the game stands until the autopilot is done; returns frames.
long long play_through(rw::Game& game, rw::Autopilot& pilot) {
  long long frames = 0;
  while (!pilot.finished() && frames < 60LL * 60 * 30) {
    game.step(kFrame_s);
    pilot.frame(game.engine());
    ++frames;
  }
  return frames;
}

long resident_kb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

/// "... N of M levels won, G s of game time ..." from the loop's summary line.
bool read_summary(const std::string& out, int& won, double& game_s) {
  const size_t at = out.rfind("autoplay: ");
  return at != std::string::npos &&
         std::sscanf(out.c_str() + at, "autoplay: %d of %*d levels won, %lf s of game time", &won, &game_s) == 2;
}

void BM_FullAutoplay(benchmark::State& state) {
  rw::LogCapture quiet;
  double game_s = 0, real_s = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto dir = fresh_data_dir("full");
    GameManager::ResetForTests();
    rw::Options options;
    options.headless = options.autoplay = true;
    options.host = "none";
    options.data_dir = dir.string();
    options.assets_dir = RW_BENCH_ASSETS;
    std::ostringstream out;
    rw::HeadlessFrontEnd front;
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    rw::run_game(options, "roadworks", front, out);
    real_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    int won = 0;
    double run_game_s = 0;
    if (!read_summary(out.str(), won, run_game_s)) {
      state.SkipWithError(("no summary line: " + out.str()).c_str());
      return;
    }
    game_s += run_game_s;
    state.counters["levels_won"] = won;
  }
  state.counters["x_real_time"] = real_s > 0 ? game_s / real_s : 0;
  state.counters["game_s"] = game_s / std::max<double>(1, state.iterations());
}
BENCHMARK(BM_FullAutoplay)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GameplayFrame(benchmark::State& state) {
  rw::LogCapture quiet;
  fresh_data_dir("frame");
  GameManager::ResetForTests();
  rw::Game game(config());
  std::string error;
  if (!game.start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  GameManager::Instance().CurrentLevel = static_cast<int>(state.range(0));
  game.engine().load_scene("GamePlay");
  rw::LevelPilot pilot;
  auto* ui = game.engine().service<rw::UiSystem>();
  for (int i = 0; i < 120; ++i) {  // settle: load, start-up, the vehicle on the ground
    game.step(kFrame_s);
    if (i > 2) pilot.frame(game.engine(), *ui, kFrame_s);
  }
  std::vector<double> us;
  us.reserve(1 << 16);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    game.step(kFrame_s);
    pilot.frame(game.engine(), *ui, kFrame_s);
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(us.begin(), us.end());
  if (!us.empty()) {
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  }
}
BENCHMARK(BM_GameplayFrame)->DenseRange(1, 6)->Unit(benchmark::kMicrosecond)->Iterations(1500);

void BM_Soak(benchmark::State& state) {
  rw::LogCapture quiet;
  for (auto _ : state) {
    fresh_data_dir("soak");
    GameManager::ResetForTests();
    rw::Game game(config());
    std::string error;
    if (!game.start(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    rw::Autopilot pilot;
    long after_2nd = 0, after_20th = 0;
    for (int run = 1; run <= 20; ++run) {
      if (run > 1) {
        pilot.restart();
        game.restart();
      }
      play_through(game, pilot);
      quiet.clear();
      if (run == 2) after_2nd = resident_kb();
      if (run == 20) after_20th = resident_kb();
    }
    state.counters["rss_2nd_kb"] = after_2nd;
    state.counters["rss_20th_kb"] = after_20th;
    state.counters["rss_growth_pct"] = after_2nd ? 100.0 * (after_20th - after_2nd) / after_2nd : 0;
  }
}
BENCHMARK(BM_Soak)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
