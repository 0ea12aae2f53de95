#include "app/game_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "app/game.h"
#include "app/game_sound.h"
#include "app/input_map.h"
#include "app/run_setup.h"
#include "app/scene_render.h"
#include "engine/audio/audio_device.h"
#include "engine/data_folder.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/render/null_renderer.h"
#include "engine/ui/ui.h"

namespace rw {
namespace {

// Taken during static initialisation, just before main(): launch time.
const auto g_launch = std::chrono::steady_clock::now();

constexpr float kFixedFrame_s = 1.0f / 60.0f;
// A fixed-step run that goes on longer than this has lost its way; stop it.
constexpr double kMaxGameTime_s = 3 * 3600;
constexpr double kExitSceneHold_s = 1.5;
constexpr const char* kMainMenu = "MainMenu";

std::string fixed(double v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t i = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
  return values[i];
}

/// Recent frame times for the on-screen figures.
struct FpsOverlay {
  std::vector<double> recent_ms;
  double shown_frame_ms = 0, shown_median_ms = 0;
  double next_update_s = 0;

  void add(double frame_ms, double now_s) {
    recent_ms.push_back(frame_ms);
    if (recent_ms.size() > 120) recent_ms.erase(recent_ms.begin());
    if (now_s >= next_update_s) {  // steady numbers a person can read
      shown_frame_ms = frame_ms;
      shown_median_ms = percentile(recent_ms, 0.5);
      next_update_s = now_s + 0.25;
    }
  }
  void draw(render::UiDrawList& ui) const {
    const std::string text = "frame " + fixed(shown_frame_ms, 1) + " ms  median " + fixed(shown_median_ms, 1) +
                             " ms  (" + fixed(shown_median_ms > 0 ? 1000.0 / shown_median_ms : 0, 0) + " fps)";
    ui.add_rect({8, 8, 360, 30}, {0, 0, 0, 0.6f}, 6);
    ui.add_text({16, 8, 344, 30}, text, 18, {0.6f, 1, 0.6f, 1});
  }
};

/// The frame's drawing: what the game shows, built into render lists and
/// handed to the front-end's renderer.
struct FrameDrawing {
  render::RenderList scene;
  PropMotion prop_motion;
  render::UiDrawList ui;

  void draw(Engine& engine, render::Renderer& renderer, const FpsOverlay* overlay) {
    build_render_list(engine, scene, &prop_motion);
    build_ui_list(engine, ui);
    if (overlay) overlay->draw(ui);
    renderer.render(scene, ui);
  }
};

/// How the run ended, for the summary and the exit status.
enum class Stop { Running, Quit, Frames, Finished, ExitScene, LostItsWay };

/// The autopilot's summary line and the run's exit status.
int autoplay_summary(const Autopilot& pilot, Stop stop, long long frames, const Engine& engine, double real_s,
                     bool report_speed, std::ostream& out) {
  int won = 0;
  for (const auto& r : pilot.results()) won += r.won ? 1 : 0;
  const int played = static_cast<int>(pilot.results().size());
  const bool cut_short = stop == Stop::Frames && !pilot.finished();
  if (cut_short && played == 0)
    out << "autoplay: stopped after " << frames << " frames, before any outcome";
  else
    out << "autoplay: " << won << " of " << played << " levels won";
  if (cut_short && played > 0) out << ", stopped after " << frames << " frames";
  if (report_speed) {
    const double game_s = engine.unscaled_time_s();
    out << ", " << fixed(game_s, 1) << " s of game time in " << fixed(real_s, 1) << " s ("
        << fixed(real_s > 0 ? game_s / real_s : 0.0, 0) << "\u00d7 real time)";
  }
  out << "\n";
  if (won < played) return 1;
  if (cut_short) return 0;  // what --frames asked for, nothing lost
  return (played > 0 && pilot.finished()) ? 0 : 1;
}

/// A scene that failed to build while playing. False ends the run.
bool recover_from_scene_failure(const SceneFailure& failure, Engine& engine, bool fixed_step) {
  if (fixed_step || failure.scene == kMainMenu || engine.scene_index_of(kMainMenu) < 0) {
    std::cerr << "roadworks: " << failure.reason << "\n";
    return false;
  }
  log_error(failure.reason);
  if (auto* dialogs = engine.service<Dialogs>()) dialogs->show_alert("Scene not loaded", failure.reason, "Ok");
  engine.load_scene(kMainMenu);
  return true;
}

}  // namespace

std::unique_ptr<AudioDevice> FrontEnd::open_audio() { return nullptr; }

HeadlessFrontEnd::HeadlessFrontEnd() : renderer_(std::make_unique<render::NullRenderer>()) {}

float HeadlessFrontEnd::frame_time_s() { return kFixedFrame_s; }

render::Renderer& HeadlessFrontEnd::renderer() { return *renderer_; }

double HeadlessFrontEnd::seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_launch).count();
}

int run_game(const Options& options, const char* argv0, FrontEnd& front, std::ostream& out) {
  DataFolderLock data_folder_lock;
  if (const int refused = begin_run(options, argv0, data_folder_lock, std::cerr)) return refused;
  GameConfig config = game_config(options, argv0);
  config.audio = front.open_audio();
  Game game(std::move(config));
  std::string error;
  if (!game.start(error)) {
    std::cerr << "roadworks: " << error << "\n";
    return 1;
  }
  Engine& engine = game.engine();
  UiSystem& ui = install_ui(engine);
  render::Renderer& renderer = front.renderer();
  start_at_level(engine, options.level);

  std::unique_ptr<Autopilot> pilot;
  if (options.autoplay) pilot = std::make_unique<Autopilot>(options.level);
  const char* exit_scene_env = std::getenv("ROADWORKS_EXIT_ON_SCENE");
  const std::string exit_scene = exit_scene_env ? exit_scene_env : "";
  double exit_scene_since_s = -1;

  InputMap input;
  GameSound engine_sound(game.audio());
  FrameDrawing drawing;
  FpsOverlay overlay;
  std::vector<double> frame_ms;
  double launch_ms = 0;
  bool keep_screen_on = false;
  size_t printed = 0;
  long long frames = 0;
  const double real_start_s = front.seconds();
  Stop stop = Stop::Running;

  while (stop == Stop::Running) {
    const double start_s = front.seconds();
    const float dt_s = front.frame_time_s();

    render::WindowEvent ev;
    while (front.poll_event(ev)) {
      if (ev.type == render::WindowEvent::Type::Quit) stop = Stop::Quit;
      input.handle(ev, engine, ui);
    }
    ui.set_screen_size(renderer.viewport_width(), renderer.viewport_height());

    if (!pilot)
      if (auto* vehicle = find_player_vehicle<VehicleController>(engine)) {
        const DriveInput d = input.drive();
        vehicle->set_input(d.throttle, d.brake, d.steer);
      }
    const int loads_before = engine.scene_loads();
    game.step(dt_s);
    if (engine.scene_loads() != loads_before) input.release_all(engine);
    if (auto failure = game.take_scene_failure())
      if (!recover_from_scene_failure(*failure, engine, front.fixed_step())) return 1;

    const bool in_exit_scene = !exit_scene.empty() && engine.active_scene_name() == exit_scene;
    if (pilot && !in_exit_scene) {
      pilot->frame(engine);
      print_level_results(*pilot, printed, out);
      if (pilot->finished()) stop = Stop::Finished;
    }
    // Whoever drives (keys, pad or autopilot), the drive buttons' handlers hear it.
    VehicleController* vehicle = find_player_vehicle<VehicleController>(engine);
    input.update_drive_buttons(engine, vehicle ? vehicle->throttle() : 0.0f);
    engine_sound.update(engine, vehicle ? std::optional<float>(vehicle->speed_km_h()) : std::nullopt);

    // Never sleeping keeps the screen saver off.
    const bool want_screen_on = engine.screen().sleep_timeout == -1;
    if (want_screen_on != keep_screen_on) {
      keep_screen_on = want_screen_on;
      front.set_keep_screen_on(keep_screen_on);
    }

    drawing.draw(engine, renderer, options.fps ? &overlay : nullptr);
    if (options.fps) renderer.finish();
    const double work_ms = (front.seconds() - start_s) * 1000.0;
    if (options.fps) {
      frame_ms.push_back(work_ms);
      overlay.add(work_ms, start_s);
    }
    ++frames;

    if (stop == Stop::Running) {
      if (engine.quit_requested()) stop = Stop::Quit;
      else if (options.frames > 0 && frames >= options.frames) stop = Stop::Frames;
      else if (front.fixed_step() && engine.unscaled_time_s() > kMaxGameTime_s) {
        log_error("headless run stopped after " + fixed(kMaxGameTime_s, 1) + " s without an end");
        stop = Stop::LostItsWay;
      }
    }
    if (!in_exit_scene) exit_scene_since_s = -1;
    else if (exit_scene_since_s < 0) exit_scene_since_s = start_s;
    else if (start_s - exit_scene_since_s >= kExitSceneHold_s && stop == Stop::Running) stop = Stop::ExitScene;
    if (stop != Stop::Running && !options.screenshot.empty())
      if (!renderer.save_screenshot(options.screenshot, &error))
        std::cerr << "roadworks: screenshot not written: " << error << "\n";
    front.present(stop != Stop::Running);
    if (frames == 1)
      launch_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_launch).count();
  }

  if (options.fps) {
    out << "launch to first frame " << fixed(launch_ms, 0) << " ms\n";
    out << "frames " << frames << ", median " << fixed(percentile(frame_ms, 0.5), 2) << " ms, p99 "
        << fixed(percentile(frame_ms, 0.99), 2) << " ms, renderer " << renderer.renderer_string() << "\n";
  }
  if (!pilot || stop == Stop::ExitScene) return 0;
  return autoplay_summary(*pilot, stop, frames, engine, front.seconds() - real_start_s, front.fixed_step(), out);
}

}  // namespace rw
