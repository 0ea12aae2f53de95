// The desktop runner: the game loop on the window front-end — an SDL2 window
// drawn by the GL renderer, its events, the real frame time (at most 1/20 s,
// so a stall slows the game instead of jumping it), the sound device and the
// game controllers' rumble.
//
// A frame's measured time is its work: events, game step, render lists and
// rendering until the GPU is done (glFinish with --fps), not the wait for the
// display.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "app/game_loop.h"
#include "app/runners.h"
#include "engine/audio/sdl_mixer_audio_device.h"
#include "engine/log.h"
#include "engine/platform/haptics_sdl.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/window.h"

namespace rw {
namespace {

constexpr float kMaxFrame_s = 1.0f / 20.0f;
// Frames come no faster than this even where the display does not pace them
// (no vsync, virtual displays), so an idle menu does not burn the CPU.
constexpr double kMinFrame_s = 1.0 / 144.0;

class WindowFrontEnd final : public FrontEnd {
 public:
  WindowFrontEnd(std::unique_ptr<render::Window> window, std::unique_ptr<render::GlRenderer> renderer,
                 bool fullscreen)
      : window_(std::move(window)), renderer_(std::move(renderer)), fullscreen_(fullscreen) {}

  bool poll_event(render::WindowEvent& ev) override {
    if (!window_->poll_event(ev)) return false;
    // The window's own keys and sizes; the game hears every event all the same.
    if (ev.type == render::WindowEvent::Type::Resize) renderer_->set_viewport(ev.width_px, ev.height_px);
    if (ev.type == render::WindowEvent::Type::KeyDown && ev.key == render::Key::F11 && !ev.repeat) {
      fullscreen_ = !fullscreen_;
      window_->set_fullscreen(fullscreen_);
    }
    return true;
  }
  float frame_time_s() override {
    frame_start_s_ = window_->seconds();
    const float dt_s = last_s_ < 0 ? 1.0f / 60.0f : std::clamp(float(frame_start_s_ - last_s_), 0.0f, kMaxFrame_s);
    last_s_ = frame_start_s_;
    return dt_s;
  }
  render::Renderer& renderer() override { return *renderer_; }
  void present(bool last) override {
    window_->swap_buffers();
    if (const double spare_s = kMinFrame_s - (window_->seconds() - frame_start_s_); spare_s > 0 && !last)
      std::this_thread::sleep_for(std::chrono::duration<double>(spare_s));
  }
  double seconds() const override { return window_->seconds(); }
  bool fixed_step() const override { return false; }
  void set_keep_screen_on(bool on) override { window_->set_keep_screen_on(on); }
  std::unique_ptr<AudioDevice> open_audio() override {
    std::string error;
    auto device = SdlMixerAudioDevice::open({}, &error);
    if (device) return device;
    log_warning("no audio device could be opened (" + error + "); playing without sound");
    return nullptr;  // the game records into a headless device instead
  }
  Haptics* haptics() override { return &haptics_; }

 private:
  std::unique_ptr<render::Window> window_;
  std::unique_ptr<render::GlRenderer> renderer_;
  bool fullscreen_;
  SdlHaptics haptics_;
  double last_s_ = -1;
  double frame_start_s_ = 0;
};

}  // namespace

int run_desktop(const Options& options, const char* argv0) {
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
  // Benchmarks ask for the renderer's passes to be timed one by one.
  const char* timing = std::getenv("ROADWORKS_PASS_TIMING");
  const bool time_passes = timing && *timing && std::string(timing) != "0";
  render::GlRenderer& gl = *renderer;
  gl.set_pass_timing(time_passes);
  WindowFrontEnd front(std::move(window), std::move(renderer), options.fullscreen);
  const int status = run_game(options, argv0, front, std::cout);
  if (time_passes) std::cout << "render passes: " << gl.pass_timing_summary() << "\n";
  return status;
}

}  // namespace rw
