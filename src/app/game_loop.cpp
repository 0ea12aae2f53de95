/*
 * Takes the game from parsed options to an exit status. run_game() checks a recording to be
 * replayed, prepares the run, builds the Game and hands it to LoopRun, whose frame() repeats until
 * stop_ leaves Running or a scene failure ends the run. Settings and events are applied before the
 * game step, while the autopilot, the sounds and the drawing see its result. The replay, the
 * recorder and the autopilot are optional, each tested by its pointer. stop_ carries the reason
 * for the end to the summaries, which turn it and the level results into the status.
 */
#include "app/game_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "app/game.h"
#include "app/game_sound.h"
#include "app/input_map.h"
#include "app/particle_render.h"
#include "app/recording.h"
#include "app/run_setup.h"
#include "app/scene_render.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/headless_audio_device.h"
#include "engine/data_folder.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/platform/haptics.h"
#include "engine/render/null_renderer.h"
#include "engine/ui/ui.h"
#include "menus/SettingsPanel.h"
#include "play/SteeringAssist.h"
#include "state/GameSettings.h"

namespace rw {
namespace {

// Taken during static initialisation, just before main(): launch time.
const auto g_launch = std::chrono::steady_clock::now();

constexpr float kFixedFrame_s = 1.0f / 60.0f;
// A fixed-step run that goes on longer than this has lost its way; stop it.
constexpr double kMaxGameTime_s = 3 * 3600;
constexpr double kExitSceneHold_s = 1.5;
constexpr const char* kMainMenu = "MainMenu";

// Rounds for printing: fixed(16.66, 1) gives "16.7".
std::string fixed(double v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Nearest-rank percentile: p picks a place along the sorted list and adding 0.5 rounds it to an
// index. Four values with p = 0.5 give 0.5 * 3 + 0.5 = 2, so the upper of the two middle values is
// returned, not their mean. The list is taken by value because sorting the caller's would break
// FpsOverlay, which drops its oldest entry from the front.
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
    // Keeps the last 120 frames, two seconds' worth at 60 frames a second.
    if (recent_ms.size() > 120) recent_ms.erase(recent_ms.begin());
    if (now_s >= next_update_s) {  // steady numbers a person can read
      shown_frame_ms = frame_ms;
      shown_median_ms = percentile(recent_ms, 0.5);
      next_update_s = now_s + 0.25;
    }
  }
  void draw(render::UiDrawList& ui) const {
    // The rate comes from the median, so one slow frame does not upset it: 20 ms shows as 50 fps.
    // A median of 0 shows 0 fps instead of dividing by it.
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
  RenderListCache kept;
  render::UiDrawList ui;
  UiListCache kept_ui;
  ParticleLookups particles;  // also the exhausts follow_throttle finds

  // The lists and caches are members so that they last from frame to frame. The overlay is added
  // after the game's own UI has been built into the list.
  void draw(Engine& engine, render::Renderer& renderer, const FpsOverlay* overlay) {
    build_render_list(engine, scene, &prop_motion, &kept);
    collect_particles(engine, scene, &particles);
    build_ui_list(engine, ui, &kept_ui);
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
  // Only the --frames limit counts as cutting the run short, and only if the pilot had not
  // finished by then.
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
  // A lost level gives 1 however the run ended. With nothing lost, a run cut short gives 0 even if
  // no level was played; any other run needs at least one level played and a finished pilot, so
  // closing the window after three wins out of three still gives 1 while the pilot has levels to
  // go.
  if (won < played) return 1;
  if (cut_short) return 0;  // what --frames asked for, nothing lost
  return (played > 0 && pilot.finished()) ? 0 : 1;
}

/// A scene that failed to build while playing. False ends the run.
bool recover_from_scene_failure(const SceneFailure& failure, Engine& engine, bool fixed_step) {
  // Going back to the main menu is no way out when the main menu is the scene that failed, since
  // it would be loaded again and again, or when the scene list has no such scene.
  if (fixed_step || failure.scene == kMainMenu || engine.scene_index_of(kMainMenu) < 0) {
    std::cerr << "roadworks: " << failure.reason << "\n";
    return false;
  }
  log_error(failure.reason);
  if (auto* dialogs = engine.service<Dialogs>()) dialogs->show_alert("Scene not loaded", failure.reason, "Ok");
  engine.load_scene(kMainMenu);
  return true;
}

/// The settings panel waiting for a key, or null.
SettingsPanel* panel_waiting_for_key(Engine& engine) {
  for (SettingsPanel* p : engine.find_objects_of_type<SettingsPanel>())
    if (!p->WaitingForKey().empty()) return p;
  return nullptr;
}

}  // namespace

void apply_render_scale(render::Renderer& renderer, float fraction) { renderer.set_render_scale(fraction); }

std::unique_ptr<AudioDevice> FrontEnd::open_audio() { return nullptr; }

void drive_player_vehicle(Engine& engine, DriveInput input) {
  VehicleController* vehicle = find_player_vehicle<VehicleController>(engine);
  if (!vehicle) return;
  // Only the steering is changed, and only in this function's own copy of the input; throttle and
  // brake reach the vehicle as the player gave them.
  if (auto* assist = engine.find_object_of_type<SteeringAssist>()) input.steer = assist->Steer(*vehicle, input.steer);
  vehicle->set_input(input.throttle, input.brake, input.steer);
}

HeadlessFrontEnd::HeadlessFrontEnd() : renderer_(std::make_unique<render::NullRenderer>()) {}

float HeadlessFrontEnd::frame_time_s() { return kFixedFrame_s; }

render::Renderer& HeadlessFrontEnd::renderer() { return *renderer_; }

double HeadlessFrontEnd::seconds() const {
  // A steady clock, so changing the system time during a run cannot disturb the measured times.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_launch).count();
}

namespace {

/// One run of the loop: the game, what the player and the autopilot do to
/// it, and what it shows, frame by frame.
class LoopRun {
 public:
  // Members are initialised in the order they are declared, so engine_ must stay declared before
  // ui_, which is built from it. The Game constructor has called install_ui() already; it is
  // called here for the UiSystem it returns.
  LoopRun(const Options& options, FrontEnd& front, Game& game, std::ostream& out, RunReplay* replay,
          RunRecorder* recorder)
      : options_(options), front_(front), game_(game), engine_(game.engine()), out_(out),
        ui_(install_ui(engine_)), renderer_(front.renderer()), engine_sound_(game.audio()), replay_(replay),
        recorder_(recorder) {
    if (options.autoplay) pilot_ = std::make_unique<Autopilot>(options.level);
    // The pilot acts through the recorder, so that its actions pass through the recording on their
    // way to the game.
    if (pilot_ && recorder_) pilot_->set_hands(*recorder_);
    if (const char* env = std::getenv("ROADWORKS_EXIT_ON_SCENE")) exit_scene_ = env;
    real_start_s_ = front.seconds();
  }

  /// Runs frames until the run ends; returns the exit status.
  int run() {
    while (stop_ == Stop::Running)
      if (!frame()) {
        // The recording is closed on this path too. frames_ holds the completed frames, because a
        // frame that fails returns before it is counted.
        if (recorder_) recorder_->finish(frames_);
        return 1;
      }
    // A recording that cannot be finished is reported but leaves the exit status to finish().
    if (recorder_ && !recorder_->finish(frames_)) std::cerr << "roadworks: the recording could not be written\n";
    return finish();
  }

 private:
  /// One frame; false when a scene that failed to build ends the run.
  bool frame() {
    const double start_s = front_.seconds();
    float dt_s = front_.frame_time_s();
    // The replay is handed the frame time and the event list first, before the recorder and the
    // game step use the one and take_events() reads the other.
    if (replay_) replay_->before_step(frames_, dt_s, replayed_events_);
    if (recorder_) {
      // The frame is opened before take_events(), which passes the recorder this frame's events
      // and screen size.
      recorder_->begin_frame(frames_);
      recorder_->step(dt_s);
    }
    follow_settings();
    take_events();
    const int loads_before = engine_.scene_loads();
    game_.step(dt_s);
    // A changed count means that the step loaded a scene. Input still held from the old one is
    // released, so that it does not carry over into the new.
    if (engine_.scene_loads() != loads_before) input_.release_all(engine_);
    input_.sync_touch_controls(engine_);
    if (auto failure = game_.take_scene_failure())
      if (!recover_from_scene_failure(*failure, engine_, front_.fixed_step())) return false;
    // Judged after the step and any recovery, so it speaks of the scene about to be drawn.
    const bool in_exit_scene = !exit_scene_.empty() && engine_.active_scene_name() == exit_scene_;
    if (replay_) {
      replay_->after_step(frames_, engine_, ui_, recorder_ ? *recorder_ : PlayerHands::direct());
      watcher_.frame(engine_, frames_);
      print_level_results(watcher_.results(), printed_, out_);
    }
    if (pilot_ && !in_exit_scene) {
      pilot_->frame(engine_);
      print_level_results(*pilot_, printed_, out_);
      if (pilot_->finished()) stop_ = Stop::Finished;
    }
    follow_the_game();
    drawing_.draw(engine_, renderer_, options_.fps ? &overlay_ : nullptr);
    if (options_.fps) {
      // Called before the clock is read, so that any time it waits for the renderer counts as
      // work. The time spent in present() is left out of the figure.
      renderer_.finish();
      const double work_ms = (front_.seconds() - start_s) * 1000.0;
      frame_ms_.push_back(work_ms);
      overlay_.add(work_ms, start_s);
    }
    // Counted before check_stop(), so that a limit of 1 frame stops the run after its first frame.
    ++frames_;
    check_stop(start_s, in_exit_scene);
    // Taken from the last frame, once it is rendered and before it is presented. A run ended by a
    // scene failure has returned by now and saves none.
    if (stop_ != Stop::Running && !options_.screenshot.empty()) {
      std::string error;
      if (!renderer_.save_screenshot(options_.screenshot, &error))
        std::cerr << "roadworks: screenshot not written: " << error << "\n";
    }
    front_.present(stop_ != Stop::Running);
    if (frames_ == 1)
      launch_ms_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_launch).count();
    return true;
  }

  /// The platform's events through the input map, then the player's drive
  /// input into the vehicle unless the autopilot drives.
  void take_events() {
    render::WindowEvent ev;
    while (front_.poll_event(ev)) {
      // A replay is watched: of the window's own events only closing it counts.
      if (replay_) {
        if (ev.type == render::WindowEvent::Type::Quit) stop_ = Stop::Quit;
        continue;
      }
      take_event(ev);
    }
    if (replay_)
      for (const render::WindowEvent& e : replayed_events_) take_event(e);
    // A replay uses the screen size from its recording, so that recorded positions still meet the
    // same controls in a window of another size.
    const auto [width, height] =
        replay_ ? replay_->screen() : std::pair(renderer_.viewport_width(), renderer_.viewport_height());
    if (recorder_) recorder_->screen(width, height);
    ui_.set_screen_size(width, height);
    // Whichever autopilot drives, live or recorded, the player's input would overwrite what it set
    // on the vehicle.
    if (pilot_ || (replay_ && replay_->recording().autopilot)) return;
    drive_player_vehicle(engine_, input_.drive());
  }

  void take_event(const render::WindowEvent& ev) {
    // Recorded before anything else, so that a quit and a key taken by the settings panel are in
    // the recording as well.
    if (recorder_) recorder_->event(ev);
    if (ev.type == render::WindowEvent::Type::Quit) stop_ = Stop::Quit;
    // A key pressed while the settings panel waits for one is for the panel alone.
    if (ev.type == render::WindowEvent::Type::KeyDown && !ev.repeat)
      if (SettingsPanel* panel = panel_waiting_for_key(engine_); panel && panel->KeyPressed(name_of_key(ev.key)))
        return;
    input_.handle(ev, engine_, ui_);
  }

  /// The player's key bindings and render scale, read again whenever the
  /// settings were saved since (the settings panel saves every change).
  void follow_settings() {
    // settings_read_ forces the first read whatever the revision is; after that an unchanged
    // revision saves loading the settings in every frame.
    if (settings_read_ && GameSettings::Revision() == settings_revision_) return;
    settings_read_ = true;
    settings_revision_ = GameSettings::Revision();
    const GameSettings settings = GameSettings::Load(engine_);
    input_.set_bindings(KeyBindings::from_names(settings.Keys));
    apply_render_scale(renderer_, settings.RenderFraction(renderer_.automatic_render_scale()));
  }

  /// The drive buttons, the engine sound and the screen follow the game.
  void follow_the_game() {
    // Whoever drives (keys, pad or autopilot), the drive buttons' handlers hear it.
    VehicleController* vehicle = find_player_vehicle<VehicleController>(engine_);
    input_.update_drive_buttons(engine_, vehicle ? vehicle->throttle() : 0.0f);
    if (vehicle) follow_throttle(vehicle->game_object(), vehicle->throttle(), &drawing_.particles);
    // Without a vehicle the speed is nullopt, which makes GameSound stop its voices; a standing
    // vehicle passes 0 and keeps its engine running.
    engine_sound_.update(engine_, vehicle ? std::optional<float>(vehicle->speed_km_h()) : std::nullopt,
                         vehicle ? vehicle->throttle() : 0.0f);
    // Never sleeping keeps the screen saver off.
    const bool want_screen_on = engine_.screen().sleep_timeout == -1;
    // The front-end is told only of changes. Both sides start at false, so a game that never asks
    // for the screen to stay on causes no call.
    if (want_screen_on != keep_screen_on_) {
      keep_screen_on_ = want_screen_on;
      front_.set_keep_screen_on(keep_screen_on_);
    }
  }

  void check_stop(double start_s, bool in_exit_scene) {
    // A reason set earlier in the frame, by a quit event or a finished autopilot, is kept.
    // Otherwise the first test that holds decides: a replay that is done counts as Finished even
    // if the game asks to quit in the same frame.
    if (stop_ == Stop::Running) {
      if (replay_ && replay_->done(frames_)) stop_ = Stop::Finished;
      else if (engine_.quit_requested()) stop_ = Stop::Quit;
      else if (options_.frames > 0 && frames_ >= options_.frames) stop_ = Stop::Frames;
      else if (front_.fixed_step() && engine_.unscaled_time_s() > kMaxGameTime_s) {
        // The limit is 3 * 3600 = 10800 s of unscaled game time, and only fixed-step runs are held
        // to it.
        log_error("headless run stopped after " + fixed(kMaxGameTime_s, 1) + " s without an end");
        stop_ = Stop::LostItsWay;
      }
    }
    // -1 means that the exit scene is not showing. Leaving the scene resets the count, so the hold
    // must be unbroken: first seen at 20.0 s, it ends the run with the first frame that starts at
    // 21.5 s or later.
    if (!in_exit_scene) exit_scene_since_s_ = -1;
    else if (exit_scene_since_s_ < 0) exit_scene_since_s_ = start_s;
    else if (start_s - exit_scene_since_s_ >= kExitSceneHold_s && stop_ == Stop::Running) stop_ = Stop::ExitScene;
  }

  int finish() {
    if (options_.fps) {
      out_ << "launch to first frame " << fixed(launch_ms_, 0) << " ms\n";
      out_ << "frames " << frames_ << ", median " << fixed(percentile(frame_ms_, 0.5), 2) << " ms, p99 "
           << fixed(percentile(frame_ms_, 0.99), 2) << " ms, renderer " << renderer_.renderer_string()
           << ", render scale " << std::lround(renderer_.render_scale() * 100) << " %\n";
    }
    // A replay's summary comes before the autopilot's, even when both are present. Reaching the
    // exit scene counts as success and prints no autoplay line.
    if (replay_) return replay_summary();
    if (!pilot_ || stop_ == Stop::ExitScene) return 0;
    return autoplay_summary(*pilot_, stop_, frames_, engine_, front_.seconds() - real_start_s_, front_.fixed_step(),
                            out_);
  }

  /// The replay's summary line and exit status: 1 when a level was lost.
  int replay_summary() {
    // Results and outcome frames are matched by index below, so the watcher's two lists must agree
    // in length and order.
    const auto& results = watcher_.results();
    int won = 0;
    for (const LevelResult& r : results) won += r.won ? 1 : 0;
    out_ << "replay: " << won << " of " << results.size() << " levels won";
    for (size_t i = 0; i < results.size(); ++i)
      if (!results[i].won)
        out_ << " (level " << results[i].level << " lost at frame " << watcher_.outcome_frames()[i] << ")";
    out_ << ", " << fixed(engine_.unscaled_time_s(), 1) << " s of game time, " << frames_ << " of "
         << replay_->recording().frames << " frames\n";
    // A replay without any outcome gives 0 here, whereas an autoplay run that ends by itself
    // without one gives 1.
    return won < static_cast<int>(results.size()) ? 1 : 0;
  }

  const Options& options_;
  FrontEnd& front_;
  Game& game_;
  Engine& engine_;
  std::ostream& out_;
  UiSystem& ui_;
  render::Renderer& renderer_;
  std::unique_ptr<Autopilot> pilot_;
  RunReplay* replay_;
  RunRecorder* recorder_;
  std::vector<render::WindowEvent> replayed_events_;
  OutcomeWatcher watcher_;
  std::string exit_scene_;
  double exit_scene_since_s_ = -1;
  InputMap input_;
  // Its destructor stops voices on the game's audio device, so a LoopRun must be gone before its
  // Game. In run_game() it is a temporary that ends with the return statement, before the locals.
  GameSound engine_sound_;
  FrameDrawing drawing_;
  FpsOverlay overlay_;
  // Filled only when the frame figures are asked for, and kept whole because the median and p99 at
  // the end cover the entire run.
  std::vector<double> frame_ms_;
  double launch_ms_ = 0;
  double real_start_s_ = 0;
  bool keep_screen_on_ = false;
  bool settings_read_ = false;
  uint64_t settings_revision_ = 0;
  size_t printed_ = 0;
  long long frames_ = 0;
  Stop stop_ = Stop::Running;
};

}  // namespace

int run_game(const Options& options, const char* argv0, FrontEnd& front, std::ostream& out) {
  std::string digest;
  // The digest of the scene data goes into a new recording and is checked against an old one;
  // other runs skip the work.
  if (!options.record.empty() || !options.replay.empty())
    digest = scene_data_digest(game_config(options, argv0).assets_dir);
  std::unique_ptr<RunReplay> replay;
  if (!options.replay.empty()) {
    std::ifstream in(options.replay, std::ios::binary);
    Recording recording;
    std::string why;
    if (!in) why = "cannot be read";
    // A failed read need not give a reason, so a general one is filled in. After this, a non-empty
    // reason is the single test for refusing the recording.
    if (in && !read_recording(in, digest, recording, why) && why.empty()) why = "cannot be read";
    if (!why.empty()) {
      std::cerr << "roadworks: recording " << options.replay << " refused: " << why << "\n";
      return 1;
    }
    replay = std::make_unique<RunReplay>(std::move(recording));
  }
  // Declared before the game, so that it is destroyed after it.
  DataFolderLock data_folder_lock;
  if (const int refused = begin_run(options, argv0, data_folder_lock, std::cerr)) return refused;
  GameConfig config = game_config(options, argv0);
  config.audio = front.open_audio();
  // Noted before config is moved from, because afterwards config.audio is null in either case.
  const bool own_audio = !config.audio;
  Game game(std::move(config));
  // The recording device the game makes for itself lives and dies with this
  // run, and nothing in it reads the device's log: it plays without one.
  if (own_audio)
    if (HeadlessAudioDevice* headless = game.headless_audio()) headless->keep_events(false);
  std::string error;
  if (!game.start(error)) {
    std::cerr << "roadworks: " << error << "\n";
    return 1;
  }
  if (Haptics* haptics = front.haptics()) game.engine().set_service<Haptics>(haptics);
  // A replay starts at the level it was recorded on, whatever level the options name.
  start_at_level(game.engine(), replay ? replay->recording().level : options.level);
  RunRecorder recorder;
  if (!options.record.empty()) {
    // Recording while replaying takes over the replay's level and autopilot mark, so that the new
    // recording describes the same run.
    const int level = replay ? replay->recording().level : options.level;
    const bool autopilot = options.autoplay || (replay && replay->recording().autopilot);
    if (!recorder.open(options.record, digest, level, autopilot, PlayerHands::direct(), error)) {
      std::cerr << "roadworks: " << error << "\n";
      return 1;
    }
  }
  return LoopRun(options, front, game, out, replay.get(), options.record.empty() ? nullptr : &recorder).run();
}

}  // namespace rw
