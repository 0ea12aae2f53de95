// game_loop: the game run from the command line to its exit status, frame by
// frame, for any front-end.
//
// Each frame: the player's settings when they changed (key bindings, render
// scale), the platform's events through the input map (a key the settings
// panel waits for goes to the panel alone), the player's drive input into the
// vehicle through the scene's steering assistance (unless the autopilot
// drives), the touch controls shown or hidden, one game step
// of the front-end's frame time, the autopilot when it plays, the drive
// buttons and the engine sound, then the scene and UI built as render lists,
// rendered and presented. The window and the headless run are the two
// front-ends; both go through all of it, so what runs headless in the tests
// is what runs in the window.
//
// A scene that cannot be built: the first one ends the run at once (one line
// on standard error, exit 1); a later one shows the in-game alert with the
// reason and goes back to the main menu, or ends the run with exit 1 where
// nobody could read the alert (a fixed-step run). For tests and screenshots,
// ROADWORKS_EXIT_ON_SCENE=<scene name> ends the run (exit 0) once that scene
// has shown for 1.5 s of real time; the autopilot leaves that scene alone.
#pragma once

#include <iosfwd>
#include <memory>

#include "app/input_map.h"
#include "app/options.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"

namespace rw {

class AudioDevice;
class Haptics;

/// What the loop needs of the platform it runs on.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  /// The next platform event of this frame; false when none is left.
  virtual bool poll_event(render::WindowEvent& event) = 0;
  /// Game seconds the coming frame advances.
  virtual float frame_time_s() = 0;
  virtual render::Renderer& renderer() = 0;
  /// Shows the frame just rendered; `last` when the run ends with it.
  virtual void present(bool last) = 0;
  /// Real time in seconds from a fixed start.
  virtual double seconds() const = 0;
  /// Game time at a fixed step, as fast as the machine allows: the summary
  /// reports the speed, a run that loses its way is stopped, and nobody is
  /// there to read an alert.
  virtual bool fixed_step() const = 0;
  /// The game asks that the screen saver stay off (or no longer).
  virtual void set_keep_screen_on(bool on) { (void)on; }
  /// The sound device; null plays into the recording device.
  virtual std::unique_ptr<AudioDevice> open_audio();
  /// The gamepad's rumble, kept by the front-end for the run; null for none.
  virtual Haptics* haptics() { return nullptr; }
};

/// No window and no events: a fixed 1/60 s per frame, drawn into a NullRenderer.
class HeadlessFrontEnd final : public FrontEnd {
 public:
  HeadlessFrontEnd();
  bool poll_event(render::WindowEvent&) override { return false; }
  float frame_time_s() override;
  render::Renderer& renderer() override;
  void present(bool) override {}
  double seconds() const override;
  bool fixed_step() const override { return true; }

 private:
  std::unique_ptr<render::Renderer> renderer_;
};

/// The player's drive input into the vehicle, the steering through the
/// scene's steering assistance when it has one. Nothing without a vehicle.
void drive_player_vehicle(Engine& engine, DriveInput input);
/// The player's render scale (GameSettings::RenderFraction: 1, 0.75 or 0.5 of
/// the window's pixels, or the renderer's automatic_render_scale when the
/// player chose Auto) to the renderer: at the start of a run, before the first
/// frame is drawn, and after every change in the settings panel.
void apply_render_scale(render::Renderer& renderer, float fraction);

/// Plays the game on `front` as the options say; returns the exit status.
/// Level results and the summary go to `out`, errors to standard error.
int run_game(const Options& options, const char* argv0, FrontEnd& front, std::ostream& out);

}  // namespace rw
