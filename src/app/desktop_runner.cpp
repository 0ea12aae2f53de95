// The desktop runner: the game in a window, with 3D rendering, UI, input and
// sound. Each frame: window events through the input map, the player's drive
// input into the vehicle, one game step of the real frame time (at most
// 1/20 s, so a stall slows the game instead of jumping it), the autopilot
// when it plays, then the scene and UI drawn and presented.
//
// A frame's measured time is its work: events, game step, render lists and
// rendering until the GPU is done (glFinish with --fps), not the wait for the
// display. For tests and screenshots, ROADWORKS_EXIT_ON_SCENE=<scene name>
// ends the run (exit code 0) once that scene has shown for 1.5 s of real
// time; the autopilot leaves that scene alone.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

#include "app/autopilot.h"
#include "app/game.h"
#include "app/game_sound.h"
#include "app/input_map.h"
#include "app/run_setup.h"
#include "app/runners.h"
#include "app/scene_render.h"
#include "engine/audio/sdl_mixer_audio_device.h"
#include "engine/audio/sound_synth.h"
#include "engine/data_folder.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/window.h"
#include "engine/ui/ui.h"

namespace rw {
namespace {

// Taken during static initialisation, just before main(): launch time.
const auto g_launch = std::chrono::steady_clock::now();

constexpr float kMaxFrame_s = 1.0f / 20.0f;
// Frames come no faster than this even where the display does not pace them
// (no vsync, virtual displays), so an idle menu does not burn the CPU.
constexpr double kMinFrame_s = 1.0 / 144.0;
constexpr double kExitSceneHold_s = 1.5;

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

/// Mesa's software rasteriser starts one thread per CPU of the machine; held
/// to fewer CPUs (taskset, containers) it should use only those.
void fit_software_rasteriser_to_cpus() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  setenv("LP_NUM_THREADS", std::to_string(CPU_COUNT(&allowed)).c_str(), 0);
}

std::unique_ptr<AudioDevice> open_audio() {
  std::string error;
  auto device = SdlMixerAudioDevice::open({}, &error);
  if (device) return device;
  log_warning("no audio device could be opened (" + error + "); playing without sound");
  return nullptr;  // the game records into a headless device instead
}

}  // namespace

int run_desktop(const Options& options, const char* argv0) {
  DataFolderLock data_folder_lock;
  if (const int refused = begin_run(options, argv0, data_folder_lock, std::cerr)) return refused;
  // The sounds are synthesised while the window and the first scene come up.
  std::thread sound_preload([] { preload_sounds(); });
  struct JoinAtExit {
    std::thread& t;
    ~JoinAtExit() { t.join(); }
  } join_preload{sound_preload};

  fit_software_rasteriser_to_cpus();
  render::WindowOptions window_options;
  window_options.fullscreen = options.fullscreen;
  window_options.vsync = true;
  std::string error;
  std::unique_ptr<render::Window> window = render::Window::open(window_options, &error);
  if (!window) {
    std::cerr << "roadworks: no display could be opened (" << error
              << "); use --headless --autoplay to run without one\n";
    return 2;
  }
  std::unique_ptr<render::GlRenderer> renderer =
      render::GlRenderer::create(window->drawable_width(), window->drawable_height(), &error);
  if (!renderer) {
    std::cerr << "roadworks: cannot draw in the window: " << error << "\n";
    return 1;
  }

  GameConfig config = game_config(options, argv0);
  config.audio = open_audio();
  Game game(std::move(config));
  if (!game.start(error)) {
    std::cerr << "roadworks: " << error << "\n";
    return 1;
  }
  Engine& engine = game.engine();
  UiSystem& ui = install_ui(engine);
  start_at_level(engine, options.level);

  std::unique_ptr<Autopilot> pilot;
  if (options.autoplay) pilot = std::make_unique<Autopilot>(options.level);
  const char* exit_scene_env = std::getenv("ROADWORKS_EXIT_ON_SCENE");
  const std::string exit_scene = exit_scene_env ? exit_scene_env : "";
  double exit_scene_since_s = -1;

  InputMap input;
  GameSound engine_sound(game.audio());
  render::RenderList scene;
  PropMotion prop_motion;
  render::UiDrawList ui_list;
  FpsOverlay overlay;
  std::vector<double> frame_ms;
  double launch_ms = 0;
  bool keep_screen_on = false;
  size_t printed = 0;
  long long frames = 0;
  double last_s = window->seconds();
  bool stop = false;
  bool stopped_in_exit_scene = false;

  while (!stop) {
    const double start_s = window->seconds();
    const float dt_s = frames == 0 ? 1.0f / 60.0f : std::clamp(float(start_s - last_s), 0.0f, kMaxFrame_s);
    last_s = start_s;

    render::WindowEvent ev;
    while (window->poll_event(ev)) {
      if (ev.type == render::WindowEvent::Type::Quit) stop = true;
      if (ev.type == render::WindowEvent::Type::Resize) renderer->set_viewport(ev.width_px, ev.height_px);
      if (ev.type == render::WindowEvent::Type::KeyDown && ev.key == render::Key::F11 && !ev.repeat) {
        window_options.fullscreen = !window_options.fullscreen;
        window->set_fullscreen(window_options.fullscreen);
      }
      input.handle(ev, engine, ui);
    }
    ui.set_screen_size(renderer->viewport_width(), renderer->viewport_height());

    if (!pilot)
      if (auto* vehicle = find_player_vehicle<VehicleController>(engine)) {
        const DriveInput d = input.drive();
        vehicle->set_input(d.throttle, d.brake, d.steer);
      }
    const int loads_before = engine.scene_loads();
    game.step(dt_s);
    if (engine.scene_loads() != loads_before) input.release_all(engine);

    const bool in_exit_scene = !exit_scene.empty() && engine.active_scene_name() == exit_scene;
    if (pilot && !in_exit_scene) {
      pilot->frame(engine);
      print_level_results(*pilot, printed, std::cout);
      if (pilot->finished()) stop = true;
    }
    // Whoever drives (keys, pad or autopilot), the drive buttons' handlers hear it.
    VehicleController* vehicle = find_player_vehicle<VehicleController>(engine);
    input.update_drive_buttons(engine, vehicle ? vehicle->throttle() : 0.0f);
    engine_sound.update(engine, vehicle ? std::optional<float>(vehicle->speed_km_h()) : std::nullopt);

    // The game's screen requests: never sleeping keeps the screen saver off;
    // a resolution request is the window's size on the desktop, never full screen.
    const bool want_screen_on = engine.screen().sleep_timeout == -1;
    if (want_screen_on != keep_screen_on) {
      keep_screen_on = want_screen_on;
      window->set_keep_screen_on(keep_screen_on);
    }

    build_render_list(engine, scene, &prop_motion);
    build_ui_list(engine, ui_list);
    if (options.fps) overlay.draw(ui_list);
    renderer->render(scene, ui_list);
    if (options.fps) renderer->finish();
    const double work_ms = (window->seconds() - start_s) * 1000.0;
    frame_ms.push_back(work_ms);
    overlay.add(work_ms, start_s);
    ++frames;

    if (engine.quit_requested()) stop = true;
    if (options.frames > 0 && frames >= options.frames) stop = true;
    if (!in_exit_scene) exit_scene_since_s = -1;
    else if (exit_scene_since_s < 0) exit_scene_since_s = start_s;
    else if (start_s - exit_scene_since_s >= kExitSceneHold_s) stop = stopped_in_exit_scene = true;
    if (stop && !options.screenshot.empty()) {
      if (!renderer->save_screenshot(options.screenshot, &error))
        std::cerr << "roadworks: screenshot not written: " << error << "\n";
    }
    window->swap_buffers();
    if (frames == 1)
      launch_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_launch).count();
    if (const double spare_s = kMinFrame_s - (window->seconds() - start_s); spare_s > 0 && !stop)
      std::this_thread::sleep_for(std::chrono::duration<double>(spare_s));
  }

  if (options.fps) {
    std::cout << "launch to first frame " << fixed(launch_ms, 0) << " ms\n";
    std::cout << "frames " << frames << ", median " << fixed(percentile(frame_ms, 0.5), 2) << " ms, p99 "
              << fixed(percentile(frame_ms, 0.99), 2) << " ms, renderer " << renderer->renderer_string() << "\n";
  }
  if (!pilot || stopped_in_exit_scene) return 0;
  int won = 0;
  for (const auto& r : pilot->results()) won += r.won ? 1 : 0;
  const int played = static_cast<int>(pilot->results().size());
  std::cout << "autoplay: " << won << " of " << played << " levels won\n";
  return (played > 0 && won == played && pilot->finished()) ? 0 : 1;
}

}  // namespace rw
