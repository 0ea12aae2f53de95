// game: one running game — the engine with every service installed, every
// class the scenes name registered, the scene list read from the assets, and
// the host bridge connected. The headless runner, the window front-end and
// the tests build the game through this.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/audio/audio_device.h"
#include "engine/engine.h"

namespace rw {

class AudioDevice;
class HeadlessAudioDevice;
class HostBridge;
class HostConsole;

struct GameConfig {
  /// The folder holding scenes/scenes.json.
  std::filesystem::path assets_dir;
  /// "desktop", "jni" or "none".
  std::string host = "desktop";
  /// The desktop host's event log: a file, "-" for standard output, or "".
  std::string host_log;
  /// Read reward commands from standard input (desktop host).
  bool host_console = false;
  /// Where the console reads its commands (standard input in the program).
  int host_console_fd = 0;
  /// The sound device; null plays into a headless device that records.
  std::unique_ptr<AudioDevice> audio;
  bool mute = false;
};

class Game {
 public:
  explicit Game(GameConfig config);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  Engine& engine() { return *engine_; }
  /// Reads the scene list and builds its first scene. False with `error` set
  /// when the assets cannot be read or that scene cannot be built.
  bool start(std::string& error);
  /// The scene that failed to build since the last call, if any.
  std::optional<SceneFailure> take_scene_failure();
  /// Starts the game again at its first scene, keeping what the process keeps.
  void restart();
  /// One frame of `frame_seconds`; the audio device follows game time.
  void step(float frame_seconds);

  AudioDevice& audio() { return *audio_; }
  /// The recording device when the game plays without sound, else null.
  HeadlessAudioDevice* headless_audio();
  HostBridge& host() { return *host_; }

 private:
  GameConfig config_;
  std::unique_ptr<AudioDevice> audio_;
  std::unique_ptr<HostBridge> host_;
  std::unique_ptr<HostConsole> console_;
  std::unique_ptr<Engine> engine_;
  std::thread sound_preload_;
  std::optional<SceneFailure> scene_failure_;
};

/// Registers every class that scene data may name (idempotent).
void register_game_classes();

/// The assets folder: `override` when given, else $ROADWORKS_ASSETS, else the
/// first of <program dir>/assets, <program dir>/../share/roadworks/assets and
/// the source tree's assets/ that holds scenes/scenes.json.
std::filesystem::path find_assets_dir(const char* argv0, const std::string& override);

}  // namespace rw
