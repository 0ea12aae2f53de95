// render_bench: frame times of a level-sized scene in a 1280x720 window.
//
//   render_bench [--frames N] [--cpus N] [--width W] [--height H]
//                [--patches N] [--props N] [--no-ui] [--no-scene] [--screenshot FILE]
//
// Starts its own Xvfb when DISPLAY is unset and uses Mesa's software
// rasteriser unless LIBGL_ALWAYS_SOFTWARE is set otherwise. --cpus holds the
// process (and the rasteriser's threads) to the first N allowed CPUs. A
// frame's time is building the lists, rendering, glFinish and the swap.
// --no-ui / --no-scene leave a part out to see what it costs; RW_BENCH_DUMP=1
// also prints every frame time to standard error. Prints one line: frames,
// median, p99, worst, swap, launch-to-first-frame, instances, renderer.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/gl_renderer.h"
#include "testing/sample_scene.h"
#include "testing/virtual_display.h"
#include "engine/render/window.h"

using namespace rw::render;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

bool hold_to_cpus(int n) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  int taken = 0;
  for (int c = 0; c < CPU_SETSIZE && taken < n; ++c)
    if (CPU_ISSET(c, &allowed)) {
      CPU_SET(c, &chosen);
      ++taken;
    }
  setenv("LP_NUM_THREADS", std::to_string(taken).c_str(), 0);
  return sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 600, cpus = 0, width = 1280, height = 720, patches = 40, props = 60;
  std::string screenshot;
  bool no_ui = false, no_scene = false;
  for (int i = 1; i < argc; ++i) {
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "render_bench: %s needs a value\n", argv[i]);
        std::exit(2);
      }
      return argv[++i];
    };
    if (!std::strcmp(argv[i], "--frames")) frames = std::max(1, std::atoi(next()));
    else if (!std::strcmp(argv[i], "--cpus")) cpus = std::atoi(next());
    else if (!std::strcmp(argv[i], "--width")) width = std::atoi(next());
    else if (!std::strcmp(argv[i], "--height")) height = std::atoi(next());
    else if (!std::strcmp(argv[i], "--patches")) patches = std::atoi(next());
    else if (!std::strcmp(argv[i], "--props")) props = std::atoi(next());
    else if (!std::strcmp(argv[i], "--screenshot")) screenshot = next();
    else if (!std::strcmp(argv[i], "--no-ui")) no_ui = true;
    else if (!std::strcmp(argv[i], "--no-scene")) no_scene = true;
    else {
      std::fprintf(stderr, "render_bench: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  std::string error;
  std::unique_ptr<VirtualDisplay> display;
  if (!ensure_display(display, &error)) {
    std::fprintf(stderr, "render_bench: %s\n", error.c_str());
    return 2;
  }
  // The X server is another program: it is not held with us.
  if (cpus > 0 && !hold_to_cpus(cpus)) std::fprintf(stderr, "render_bench: cannot set CPU affinity\n");
  Clock::time_point launch = Clock::now();
  WindowOptions opt;
  opt.width_px = width;
  opt.height_px = height;
  std::unique_ptr<Window> window = Window::open(opt, &error);
  if (!window) {
    std::fprintf(stderr, "render_bench: %s\n", error.c_str());
    return 2;
  }
  double window_ms = ms_since(launch);
  std::unique_ptr<GlRenderer> renderer =
      GlRenderer::create(window->drawable_width(), window->drawable_height(), &error);
  if (!renderer) {
    std::fprintf(stderr, "render_bench: %s\n", error.c_str());
    return 1;
  }
  double ready_ms = ms_since(launch);

  std::vector<double> times, swap_times;
  times.reserve(frames);
  double first_frame_ms = 0;
  size_t instances = 0;
  for (int f = 0; f < frames; ++f) {
    WindowEvent e;
    while (window->poll_event(e)) {
      if (e.type == WindowEvent::Type::Resize) renderer->set_viewport(e.width_px, e.height_px);
    }
    Clock::time_point t0 = Clock::now();
    float t = f / 60.0f;
    RenderList scene = no_scene ? RenderList{} : sample_level_scene(t, patches, props);
    UiDrawList ui = no_ui ? UiDrawList{} : sample_hud(renderer->viewport_width(), renderer->viewport_height(), 42 - f / 60);
    instances = scene.instances.size();
    renderer->render(scene, ui);
    renderer->finish();
    if (f == frames - 1 && !screenshot.empty() && !renderer->save_screenshot(screenshot, &error))
      std::fprintf(stderr, "render_bench: %s\n", error.c_str());
    Clock::time_point t_swap = Clock::now();
    window->swap_buffers();
    swap_times.push_back(ms_since(t_swap));
    times.push_back(ms_since(t0));
    if (f == 0) first_frame_ms = ms_since(launch);
  }
  // The first frames compile shader variants in the driver; they count in
  // launch time, not in the steady-state figures.
  if (std::getenv("RW_BENCH_DUMP"))
    for (double t : times) std::fprintf(stderr, "%.1f ", t);
  std::vector<double> steady(times.begin() + std::min<size_t>(times.size() - 1, 5), times.end());
  std::sort(steady.begin(), steady.end());
  auto pct = [&](double p) { return steady[std::min(steady.size() - 1, size_t(p * (steady.size() - 1) + 0.5))]; };
  std::sort(swap_times.begin(), swap_times.end());
  std::printf("frames %zu, median %.2f ms, p99 %.2f ms, worst %.2f ms (swap median %.2f ms), "
              "first frame %.0f ms after launch, "
              "(window %.0f ms, renderer %.0f ms), %zu instances (%d drawn), %d draw calls, %dx%d, renderer %s\n",
              steady.size(), pct(0.5), pct(0.99), steady.back(), swap_times[swap_times.size() / 2], first_frame_ms, window_ms, ready_ms, instances, renderer->last_drawn_instances(),
              renderer->last_draw_calls(), renderer->viewport_width(), renderer->viewport_height(),
              renderer->renderer_string().c_str());
  renderer.reset();
  return 0;
}
