// recording: a run's inputs frame by frame, written by --record and played
// back by --replay, headless or in a window.
//
// What is recorded is what the game loop feeds the game: each frame's game
// step, the UI's screen size, the window events (keys, pointer, pads) taken
// before the step, and the autopilot's hands (clicks at screen points and the
// vehicle's controls) after it. Played back at the recorded steps, the same
// build on the same scene data reproduces the run. The text format, one item
// a line, numbers as the C locale prints them (floats with 9 digits, exact):
//   roadworks-recording 1
//   data <16 hex digits>          digest of the scene files it was made on
//   level <N>                     the run's --level, 0 from the splash screen
//   driver autopilot|player       who drove the vehicle
//   <frame> step <s>              the game step from this frame on
//   <frame> screen <w> <h>        the UI's screen size from this frame on
//   <frame> event <type> <key> <repeat> <mouse button> <x> <y> <finger>
//           <width> <height> <pad> <axis> <value> <pad button>
//   <frame> click <x> <y>
//   <frame> drive <throttle> <brake> <steer>
//   end <frames>
// Frames count from 0 and never go back; in a frame, step, screen and events
// come before clicks and drives. A recording made on other scene data, of
// another version, cut short or with a line that cannot be read is refused
// with a one-line reason.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/autopilot.h"
#include "app/player_hands.h"
#include "engine/render/window.h"

namespace rw {

inline constexpr int kRecordingVersion = 1;

/// FNV-1a digest of every .json file under `assets_dir`/scenes (the scene
/// list, the levels and the vehicles), names and contents, in name order; 16
/// hex digits. "" when the folder cannot be read.
std::string scene_data_digest(const std::filesystem::path& assets_dir);

struct RecordedAction {
  enum class Kind : uint8_t { Step, Screen, Event, Click, Drive };
  long long frame = 0;
  Kind kind = Kind::Step;
  render::WindowEvent event;  // Event
  float a = 0, b = 0, c = 0;  // Step: a; Click: x, y; Drive: throttle, brake, steer
  int width = 0, height = 0;  // Screen
  /// Taken after the frame's step (clicks and drives); the others before it.
  bool after_step() const { return kind == Kind::Click || kind == Kind::Drive; }
};

struct Recording {
  std::string digest;
  int level = 0;
  bool autopilot = false;
  std::vector<RecordedAction> actions;
  long long frames = 0;
};

/// One action as its line (no line break).
std::string format_action(const RecordedAction& action);

/// Reads a recording made on scene data of digest `digest`. False with
/// `error` set to a one-line reason (the line number where one is at fault).
bool read_recording(std::istream& in, const std::string& digest, Recording& out, std::string& error);

/// Writes a run's inputs as they happen. As hands, it writes the action and
/// passes it on to `inner`.
class RunRecorder final : public PlayerHands {
 public:
  /// Opens `path` and writes the header; false with `error` set.
  bool open(const std::string& path, const std::string& digest, int level, bool autopilot, PlayerHands& inner,
            std::string& error);
  /// The frame whose inputs come next.
  void begin_frame(long long frame) { frame_ = frame; }
  void step(float dt_s);
  void screen(int width_px, int height_px);
  void event(const render::WindowEvent& event);
  bool click_at(UiSystem& ui, Vec2 at) override;
  void drive(VehicleController& vehicle, float throttle, float brake, float steer) override;
  /// Writes the end line; true when everything was written.
  bool finish(long long frames);

 private:
  void write(const RecordedAction& action);

  std::ofstream out_;
  PlayerHands* inner_ = &PlayerHands::direct();
  long long frame_ = 0;
  std::optional<float> step_;
  std::optional<std::pair<int, int>> screen_;
};

/// Feeds a recording back frame by frame, in the order the loop takes inputs.
class RunReplay {
 public:
  explicit RunReplay(Recording recording) : rec_(std::move(recording)) {}
  const Recording& recording() const { return rec_; }
  /// Whether frame `frame` is past the recording's end.
  bool done(long long frame) const { return frame >= rec_.frames; }
  /// Before frame `frame`'s step: its game step and UI screen size (as last
  /// recorded), and its window events in order.
  void before_step(long long frame, float& dt_s, std::vector<render::WindowEvent>& events);
  std::pair<int, int> screen() const { return screen_; }
  /// After the step: the frame's clicks and drives, through `hands`.
  void after_step(long long frame, Engine& engine, UiSystem& ui, PlayerHands& hands);

 private:
  Recording rec_;
  size_t next_ = 0;
  float step_s_ = 1.0f / 60.0f;
  std::pair<int, int> screen_{1280, 720};
};

/// Level outcomes as the autopilot tells them, read from the screen: a level
/// starts on its game-play scene's second frame and ends when its panel shows.
class OutcomeWatcher {
 public:
  /// Once a frame, after the step.
  void frame(Engine& engine, long long frame);
  const std::vector<LevelResult>& results() const { return results_; }
  /// Frame of each result's outcome.
  const std::vector<long long>& outcome_frames() const { return frames_; }

 private:
  int seen_loads_ = -1;
  int level_load_ = -1;
  int level_ = 0;
  double started_s_ = 0;
  bool recorded_ = true;
  std::vector<LevelResult> results_;
  std::vector<long long> frames_;
};

}  // namespace rw
