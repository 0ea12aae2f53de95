/*
 * Builds a running game out of a GameConfig, drives it frame by frame and takes it down in a fixed
 * order. The constructor settles the audio device, registers the classes, makes the host bridge
 * and installs the services on a new engine before the two are connected. start() then loads the
 * scene list and its first scene, and step() advances engine and audio together. A scene that
 * cannot be built leaves its reason in scene_failure_, which start() reads for the first scene and
 * take_scene_failure() hands out afterwards.
 */
#include "app/game.h"

#include <cstdlib>
#include <utility>

#include "bridge/SendMsgAndroidUtil.h"
#include "bridge/bridge.h"
#include "engine/audio/headless_audio_device.h"
#include "engine/audio/sound_synth.h"
#include "engine/components/components.h"
#include "engine/host/host_bridge.h"
#include "engine/host/host_console.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/platform/platform.h"
#include "engine/scene_data.h"
#include "engine/ui/ui.h"
#include "menus/register_menus.h"
#include "play/register_play.h"
#include "state/register_state.h"
#include "tasks/register_tasks.h"

#ifndef RW_SOURCE_ASSETS
#define RW_SOURCE_ASSETS ""
#endif

namespace rw {

void register_game_classes() {
  register_ui_classes();
  register_component_classes();
  register_physics_classes();
  register_state_classes();
  register_bridge_classes();
  register_play_classes();
  register_tasks_classes();
  register_menus_classes();
}

Game::Game(GameConfig config) : config_(std::move(config)) {
  // The device is moved out of config_, so from here on config_.audio is null and audio_ is the
  // owner to use.
  audio_ = config_.audio ? std::move(config_.audio) : std::make_unique<HeadlessAudioDevice>();
  // The sounds are synthesised once per process, and only for a device that
  // plays them; doing it beside the start-up keeps the first scene with a
  // sound from stalling on it.
  if (audio_->plays_samples()) sound_preload_ = std::thread([] { preload_sounds(); });
  register_game_classes();
  audio_->set_muted(config_.mute);
  HostOptions host_options;
  host_options.host_log = config_.host_log;
  std::string warning;
  host_ = make_host_bridge(config_.host, host_options, warning);
  engine_ = std::make_unique<Engine>();
  install_ui(*engine_);
  install_desktop_platform(*engine_);
  install_components(*engine_, audio_.get());
  install_vehicle_speed_hook(*install_physics(*engine_));
  engine_->set_service<HostBridge>(host_.get());
  connect_host_bridge(*engine_, *host_);
  // Only the latest failure is kept: a second one before take_scene_failure() replaces the first.
  engine_->set_scene_failure_handler([this](const SceneFailure& f) { scene_failure_ = f; });
  // Only once the host's messages reach the engine: a command already waiting
  // on the console would otherwise find no receiver and be dropped.
  if (config_.host_console)
    if (auto* controls = host_->reward_controls()) {
      console_ = std::make_unique<HostConsole>(*controls, config_.host_console_fd);
      console_->start();
    }
}

Game::~Game() {
  // Destroying a joinable std::thread ends the process, so the preload is waited for; without a
  // device that plays samples no thread was started.
  if (sound_preload_.joinable()) sound_preload_.join();
  // The scene goes first, while the services and the host it calls still live.
  engine_.reset();
  SendMsgAndroidUtil::ReleaseHostHelper();
  // The console was built on the host's reward controls, so it goes before the host.
  console_.reset();
  host_.reset();
  audio_.reset();
}

bool Game::start(std::string& error) {
  std::filesystem::path list = config_.assets_dir / "scenes" / "scenes.json";
  if (!load_scene_list(*engine_, list, error)) return false;
  if (engine_->scene_count() == 0) {
    error = list.string() + ": the scene list is empty";
    return false;
  }
  if (!engine_->load_scene_now(0)) {
    // The general text covers a load that fails without the handler having run. Clearing the
    // reason keeps take_scene_failure() from reporting it a second time.
    error = scene_failure_ ? scene_failure_->reason : list.string() + ": the first scene could not be built";
    scene_failure_.reset();
    return false;
  }
  return true;
}

std::optional<SceneFailure> Game::take_scene_failure() { return std::exchange(scene_failure_, std::nullopt); }

void Game::restart() { engine_->load_scene(0); }

HeadlessAudioDevice* Game::headless_audio() { return dynamic_cast<HeadlessAudioDevice*>(audio_.get()); }

void Game::step(float frame_seconds) {
  engine_->step(frame_seconds);
  // Set between the engine's step and update(), so the device works with the time this frame
  // reached.
  if (auto* headless = headless_audio()) headless->set_time(engine_->time_s());
  audio_->update();
}

std::filesystem::path find_assets_dir(const char* argv0, const std::string& override) {
  namespace fs = std::filesystem;
  if (!override.empty()) return override;
  if (const char* env = std::getenv("ROADWORKS_ASSETS"); env && *env) return env;
  std::error_code ec;
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  // Used only when the /proc link cannot be resolved; a relative argv0 is taken from the current
  // directory.
  if (ec && argv0) exe = fs::absolute(argv0, ec);
  std::vector<fs::path> candidates;
  if (!exe.empty()) {
    candidates.push_back(exe.parent_path() / "assets");
    candidates.push_back(exe.parent_path() / ".." / "share" / "roadworks" / "assets");
  }
  if (*RW_SOURCE_ASSETS) candidates.emplace_back(RW_SOURCE_ASSETS);
  for (const auto& c : candidates)
    if (fs::exists(c / "scenes" / "scenes.json", ec)) return c;
  // With no match the caller still gets a path, and start() reports what is missing there.
  return candidates.empty() ? fs::path("assets") : candidates.back();
}

}  // namespace rw
