// The game in a real window: Xvfb (started here when DISPLAY is unset) with
// Mesa's software rasteriser. A small engine scene drawn through the scene
// translation and the GL renderer, and the roadworks program itself playing
// level 1 and showing the main menu, both judged by their pixels.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "app/game_loop.h"
#include "app/scene_render.h"
#include "engine/components/camera.h"
#include "engine/components/mesh_renderer.h"
#include "engine/render/gl_renderer.h"
#include "testing/virtual_display.h"
#include "engine/render/window.h"
#include "engine/ui/ui.h"
#include "support/process_state.h"
#include "support/temp_folder.h"

namespace rw {
namespace {

namespace fs = std::filesystem;
using render::PixelImage;

// Loops over a region run from x0 up to but not including x1, and likewise for y, so a region with
// x1 equal to x0 holds no pixels. Nothing here clips a region to the image, so callers pass ones
// that fit the picture they measure.
struct Region {
  int x0, y0, x1, y1;  // pixels, x1 and y1 excluded
};

// The three weights add up to 1, so the result stays on the 0..255 scale of the bytes. Only the
// first three bytes are read; alpha plays no part.
float luma(const uint8_t* p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }

/// Pixels within `tolerance` (per channel) of a colour.
int count_near(const PixelImage& img, Region r, Color c, int tolerance) {
  // The wanted colour is scaled to bytes and cut to an integer before the comparison: 0.65 becomes
  // 165, so a tolerance of 30 accepts 135 to 195. All three channels must pass, and alpha is
  // ignored.
  int n = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      const uint8_t* p = img.pixel(x, y);
      if (std::abs(p[0] - int(c.r * 255)) <= tolerance && std::abs(p[1] - int(c.g * 255)) <= tolerance &&
          std::abs(p[2] - int(c.b * 255)) <= tolerance)
        ++n;
    }
  return n;
}

/// Standard deviation of brightness, 0..255: a flat fill is near 0.
float luma_spread(const PixelImage& img, Region r) {
  // One pass collects the sum and the sum of squares; the variance is then the mean square less
  // the squared mean. Half the pixels at 0 and half at 200 give 20000 - 10000, so a spread of 100.
  double sum = 0, sum2 = 0;
  int n = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      const float l = luma(img.pixel(x, y));
      sum += l;
      sum2 += double(l) * l;
      ++n;
    }
  const double mean = sum / n;
  // For a flat fill, rounding can push the difference slightly below zero, and the square root
  // would then be NaN; the lower limit of 0 prevents that.
  return float(std::sqrt(std::max(0.0, sum2 / n - mean * mean)));
}

/// Distinct colours, quantised to 5 bits per channel.
[[maybe_unused]] size_t colour_count(const PixelImage& img) {
  // One flag for each possible 15-bit key, so counting takes a single pass however many colours
  // there are.
  std::vector<bool> seen(1 << 15);
  size_t n = 0;
  for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
    // Dropping the low three bits merges shades that share a step of 8. The colour (255, 128, 0)
    // becomes 31, 16 and 0, which pack into key 32256, always inside the table of 32768 flags.
    const int key = (img.rgba[i] >> 3) << 10 | (img.rgba[i + 1] >> 3) << 5 | (img.rgba[i + 2] >> 3);
    if (!seen[key]) {
      seen[key] = true;
      ++n;
    }
  }
  return n;
}

// Asking stb for 4 channels gives RGBA whatever the file holds, which is the layout the pixel
// helpers read. The bytes are copied into `out` before stb's buffer is freed. On failure `out`
// keeps its old contents, so callers check the result before they measure the image.
[[maybe_unused]] bool load_png(const fs::path& file, PixelImage& out) {
  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(file.c_str(), &w, &h, &channels, 4);
  if (!data) return false;
  out.width = w;
  out.height = h;
  out.rgba.assign(data, data + size_t(w) * h * 4);
  stbi_image_free(data);
  return true;
}

class WindowTest : public ::testing::Test {
 protected:
  // A display has to exist before a window can be opened. The fatal assertion in SetUp makes gtest
  // skip the test body when there is none.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(render::shared_display(&error)) << error;
  }
};

// --- the scene translation on the GL renderer ---------------------------------

TEST_F(WindowTest, AnEngineSceneIsDrawnLitWithItsHudTextAndGlowingMarker) {
  std::string error;
  render::WindowOptions opt;
  opt.width_px = 640;
  opt.height_px = 360;
  auto window = render::Window::open(opt, &error);
  ASSERT_TRUE(window) << error;
  auto renderer = render::GlRenderer::create(window->drawable_width(), window->drawable_height(), &error);
  ASSERT_TRUE(renderer) << error;

  Engine engine;
  UiSystem& ui = install_ui(engine);
  // The UI is laid out for the same 640 x 360 as the window, so the pixel regions checked below
  // match the layout.
  ui.set_screen_size(640, 360);
  // Builds one object with a mesh and a material of its own, so the colour, texture and glow of
  // one object cannot leak into another.
  auto add = [&](const char* name, const char* shape, Vec3 pos, Vec3 scale, Color c, const char* texture,
                 bool emissive) {
    GameObject* o = engine.create_object(name);
    o->transform().set_local_position(pos);
    o->transform().set_local_scale(scale);
    auto* r = o->add_component<MeshRenderer>();
    r->set_shape(shape);
    auto m = std::make_shared<Material>();
    m->color = c;
    m->texture = texture;
    m->tiling = {10, 10};
    m->emissive = emissive;
    r->set_material(m);
    return o;
  };
  add("Ground", "Plane", {0, 0, 20}, {80, 1, 80}, Color::white(), "Grass", false);
  add("Road", "Box", {0, 0.05f, 20}, {6, 0.1f, 60}, Color::white(), "Asphalt", false);
  add("ParkingPoint", "Marker", {0, 0.1f, 8}, {2, 2, 2}, {1, 0.85f, 0.1f, 1}, "", true);
  GameObject* cam = engine.create_object("Main Camera");
  cam->set_tag("MainCamera");
  cam->transform().set_local_position({0, 5, -4});
  // The direction is target minus eye, here (0, -5, 14): the camera looks down and forward at the
  // ground point 10 units ahead, with the marker at z = 8 just short of it.
  cam->transform().set_local_rotation(Quat::look_rotation(Vec3{0, 0, 10} - Vec3{0, 5, -4}));
  cam->add_component<Camera>();
  GameObject* title = engine.create_object("Timer_txt");
  auto* text = title->add_component<Text>();
  // Anchors and pivot all sit at the top centre, so the 400 x 60 box covers x from 120 to 520 and
  // y from 0 to 60 on the 640-wide screen. The HUD text check below counts in exactly that region.
  text->rect.anchor_min = text->rect.anchor_max = text->rect.pivot = {0.5f, 0};
  text->rect.size = {400, 60};
  text->text = "02:30";
  text->font_size = 48;
  text->bold = true;

  render::RenderList scene;
  render::UiDrawList hud;
  // Both lists are built from the finished scene, so every object and component has to be in place
  // before this point.
  build_render_list(engine, scene);
  build_ui_list(engine, hud);
  renderer->render(scene, hud);
  PixelImage img;
  ASSERT_TRUE(renderer->read_pixels(img, &error)) << error;
  render::write_png(RW_TEST_OUTPUT_DIR "/engine_scene.png", img, nullptr);  // to look at

  // With a tolerance of 40, a pixel counts as white from 215 upwards in all three channels, so the
  // softened edges of the letters need not count.
  EXPECT_GT(count_near(img, {120, 0, 520, 60}, Color::white(), 40), 200) << "HUD text";
  EXPECT_GT(luma_spread(img, {0, 120, 640, 360}), 8) << "lit, textured ground";
  // The marker glows: bright yellow where it lies, ahead of the camera.
  EXPECT_GT(count_near(img, {0, 100, 640, 360}, {1, 0.85f, 0.1f, 1}, 60), 100) << "marker";
}

// --- the software rasteriser's threads ---------------------------------------

TEST(SoftwareRasterThreads, TwiceTheCpusAtMostSixteenAndTheUsersOwnCountKept) {
  // The expected string is empty where no count should be set: when the user already chose one, or
  // when the number of CPUs is unknown (0). An empty user value counts as unset, so it still
  // yields "4" for two CPUs. From 8 CPUs on, the result stays at 16.
  struct Case {
    const char* already_set;
    int cpus;
    const char* threads;
  } cases[] = {
      {nullptr, 1, "2"}, {nullptr, 2, "4"}, {"", 2, "4"}, {nullptr, 8, "16"},
      {nullptr, 64, "16"}, {"3", 2, ""}, {nullptr, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(render::software_raster_threads(c.already_set, c.cpus), c.threads)
        << (c.already_set ? c.already_set : "unset") << ", " << c.cpus << " CPUs";
}

// Linux lists one folder per thread under /proc/self/task, with the thread's name in `comm`. The
// rfind from position 0 is a starts-with test. A thread that ends between the listing and the read
// yields no name and is not counted.
int threads_named(const std::string& prefix) {
  int n = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name.rfind(prefix, 0) == 0) ++n;
  }
  return n;
}

// Run again in a child process held to two CPUs: the count has to be in place
// before the driver starts its threads, which it does once per process.
TEST_F(WindowTest, TheSoftwareRasteriserStartsTwoThreadsForEachCpuThisProcessMayUse) {
  // The test plays two parts, told apart by this variable. The parent finds it unset and starts
  // children with it set; a child takes this branch, counts its own threads and returns without
  // starting more processes.
  if (const char* expected = std::getenv("RW_EXPECT_RASTER_THREADS")) {
    std::string error;
    auto window = render::Window::open({}, &error);
    ASSERT_TRUE(window) << error;
    auto renderer = render::GlRenderer::create(window->drawable_width(), window->drawable_height(), &error);
    ASSERT_TRUE(renderer) << error;
    // A skipped test still lets the child exit with 0, so the parent accepts a machine whose
    // OpenGL driver is another one.
    if (renderer->renderer_string().find("llvmpipe") == std::string::npos)
      GTEST_SKIP() << "not Mesa's llvmpipe: " << renderer->renderer_string();
    EXPECT_EQ(threads_named("llvmpipe"), std::atoi(expected));
    return;
  }
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "needs two CPUs";
  cpu_set_t two;
  // Keeps the first two CPUs from the allowed set, not simply 0 and 1, because the process may be
  // confined to others: from {3, 5, 7} it takes 3 and 5.
  CPU_ZERO(&two);
  for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &two), ++kept;
  const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
  // The child runs this same binary with a filter naming only this test, so both the path and the
  // name are taken from the running process.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string filter = std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name();
  struct Case {
    const char* users_count;  // LP_NUM_THREADS as the user left it
    // Two CPUs give four threads by the doubling rule; a count the user set is used as it is, so 3
    // stays 3.
    const char* expected;
  } cases[] = {{nullptr, "4"}, {"3", "3"}};
  for (const Case& c : cases) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // CPU affinity and environment both survive exec, so the fresh program sees two CPUs from
      // its first instruction. LP_NUM_THREADS is removed explicitly in the unset case, because the
      // child would otherwise inherit any value this process holds.
      sched_setaffinity(0, sizeof two, &two);
      if (c.users_count) setenv("LP_NUM_THREADS", c.users_count, 1);
      else unsetenv("LP_NUM_THREADS");
      setenv("RW_EXPECT_RASTER_THREADS", c.expected, 1);
      execl(self.c_str(), self.c_str(), filter.c_str(), static_cast<char*>(nullptr));
      // Reached only if exec failed. _exit leaves without running the parent's exit handlers or
      // flushing its copied buffers, and the code 127 makes the parent's check fail.
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status, so WIFEXITED is tested before the status is
    // read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "LP_NUM_THREADS " << (c.users_count ? c.users_count : "unset") << ": the child's test failed";
  }
}

// --- the program --------------------------------------------------------------

#ifdef RW_ROADWORKS_BIN

struct RunResult {
  int exit_code = -1;
  std::string output;
};

// `env` is a list of NAME=value words put before the program, so the shell sets them for that one
// command only. Errors and normal output share one file, in the order written. The process id in
// the file name keeps test processes running side by side apart.
RunResult run_roadworks(const std::string& args, const std::string& env = "") {
  const fs::path out = fs::temp_directory_path() / ("roadworks_window_" + std::to_string(::getpid()) + ".txt");
  const std::string cmd = env + " '" RW_ROADWORKS_BIN "' " + args + " > '" + out.string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  RunResult r;
  // -1 stands for an end without an exit code, such as the shell being killed by a signal, and so
  // can never pass for success.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  r.output = s.str();
  fs::remove(out);
  return r;
}

class RoadworksWindow : public WindowTest {
 protected:
  void SetUp() override {
    // A failed assertion in the base SetUp returns only from that function, so the folder is still
    // prepared here; gtest then skips the test body.
    WindowTest::SetUp();
    dir_ = fs::temp_directory_path() / ("roadworks_window_test_" + std::to_string(::getpid()));
    // Process ids are reused, so a folder left by an earlier run could have the same name; it is
    // emptied before use.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string common() const {
    return "--mute --host none --data-dir '" + (dir_ / "data").string() + "' --assets '" RW_ASSETS_DIR "'";
  }
  fs::path dir_;
};

TEST_F(RoadworksWindow, TheAutopilotPlaysLevelOneInTheWindowAndTheMainMenuShowsItsTitle) {
  const fs::path menu_png = dir_ / "menu.png";
  // The three runs of this test share one data folder. This first one has no level argument and
  // ends by itself when the scene named in the environment comes up.
  RunResult menu = run_roadworks(common() + " --autoplay --screenshot '" + menu_png.string() + "'",
                                 "ROADWORKS_EXIT_ON_SCENE=MainMenu SDL_AUDIODRIVER=dummy");
  ASSERT_EQ(menu.exit_code, 0) << menu.output;
  PixelImage img;
  ASSERT_TRUE(load_png(menu_png, img));
  ASSERT_EQ(img.width, 1280);
  ASSERT_EQ(img.height, 720);
  EXPECT_GT(colour_count(img), 8u) << "not blank";
  // The orange title at the top centre.
  EXPECT_GT(count_near(img, {340, 40, 940, 180}, {0.96f, 0.65f, 0.14f, 1}, 30), 1500) << "title text";

  const fs::path play_png = dir_ / "play.png";
  const fs::path mid_png = dir_ / "mid.png";
  // 240 frames stop the run while the level is still being played, so the picture shows the site
  // and the HUD instead of an outcome panel. The log line checked below confirms that no outcome
  // came first.
  RunResult mid = run_roadworks(common() + " --autoplay --level 1 --frames 240 --screenshot '" + mid_png.string() + "'",
                                "SDL_AUDIODRIVER=dummy");
  ASSERT_EQ(mid.exit_code, 0) << "stopped by --frames before the level's end, nothing lost\n" << mid.output;
  EXPECT_NE(mid.output.find("autoplay: stopped after 240 frames, before any outcome"), std::string::npos)
      << mid.output;
  ASSERT_TRUE(load_png(mid_png, img));
  EXPECT_GT(colour_count(img), 200u) << "a 3D scene, not flat fills";
  EXPECT_GT(luma_spread(img, {0, 200, 1280, 560}), 10) << "the scene is lit";
  EXPECT_GT(count_near(img, {0, 100, 1280, 400}, Color::white(), 25), 300) << "the HUD's instruction text";

  // Without a frame limit the autopilot plays on to the outcome, so the last screenshot shows the
  // outcome panel.
  RunResult play = run_roadworks(common() + " --autoplay --level 1 --fps --screenshot '" + play_png.string() + "'",
                                 "SDL_AUDIODRIVER=dummy");
  EXPECT_EQ(play.exit_code, 0) << play.output;
  EXPECT_NE(play.output.find("level 1: won"), std::string::npos) << play.output;
  EXPECT_NE(play.output.find(", renderer "), std::string::npos) << play.output;
  // Auto, the default: two thirds on Mesa's software rasteriser.
  const bool software = play.output.find(", renderer llvmpipe") != std::string::npos;
  // The expected scale follows from the renderer the program itself reported, so the check holds
  // both on llvmpipe and on a real graphics driver.
  EXPECT_NE(play.output.find(software ? ", render scale 67 %" : ", render scale 100 %"), std::string::npos)
      << play.output;
  ASSERT_TRUE(load_png(play_png, img));
  EXPECT_GT(colour_count(img), 50u) << "not blank";
  // The outcome panel's orange title over the scene.
  EXPECT_GT(count_near(img, {260, 120, 1020, 240}, {0.96f, 0.65f, 0.14f, 1}, 30), 800) << "level complete title";
}

// --- each level's game play, drawn and judged ------------------------------------

#ifdef RW_ASSETS_DIR

/// The GL renderer, keeping a copy of the last lists it was given so the
/// test can draw them again with changes.
class KeepingRenderer final : public render::Renderer {
 public:
  // Holds a reference only, so the GL renderer has to outlive this object.
  explicit KeepingRenderer(render::GlRenderer& gl) : gl_(gl) {}
  void set_viewport(int w, int h) override { gl_.set_viewport(w, h); }
  int viewport_width() const override { return gl_.viewport_width(); }
  int viewport_height() const override { return gl_.viewport_height(); }
  void render(const render::RenderList& scene, const render::UiDrawList& ui) override {
    scene_ = scene;
    ui_ = ui;
    // The game sets the render scale on this object, not on the one it wraps, so it is passed on
    // before each draw.
    gl_.set_render_scale(render_scale());
    gl_.render(scene, ui);
  }
  void finish() override { gl_.finish(); }
  int create_sprite(const PixelImage& image) override { return gl_.create_sprite(image); }
  render::TextSize measure_text(std::string_view text, float size_px, bool bold) const override {
    return gl_.measure_text(text, size_px, bold);
  }
  std::string renderer_string() const override { return gl_.renderer_string(); }
  bool read_pixels(PixelImage& out, std::string* error) override { return gl_.read_pixels(out, error); }

  const render::RenderList& scene() const { return scene_; }
  const render::UiDrawList& ui() const { return ui_; }

 private:
  render::GlRenderer& gl_;
  render::RenderList scene_;
  render::UiDrawList ui_;
};

/// The window's kind of run at a steady 1/60 s a frame, so each run of a
/// level reaches the same moment whatever the machine's speed.
class SteadyWindowFrontEnd final : public FrontEnd {
 public:
  SteadyWindowFrontEnd(render::Window& window, render::Renderer& renderer) : window_(window), renderer_(renderer) {}
  // No events reach the game, so neither stray input nor a closed window can change the run; the
  // frame limit ends it.
  bool poll_event(render::WindowEvent&) override { return false; }
  float frame_time_s() override { return 1.0f / 60.0f; }
  render::Renderer& renderer() override { return renderer_; }
  void present(bool) override {
    window_.swap_buffers();
    ++frames_;
  }
  // The clock advances only with presented frames: 300 of them make exactly 5 seconds, however
  // long they took to draw.
  double seconds() const override { return frames_ / 60.0; }
  bool fixed_step() const override { return false; }

 private:
  render::Window& window_;
  render::Renderer& renderer_;
  long long frames_ = 0;
};

/// Where the camera puts a world point on a `w` x `h` screen; false behind it.
bool project(const render::CameraDesc& c, Vec3 p, int w, int h, float& sx, float& sy) {
  const Quat q = c.rotation.normalized();
  const Vec3 d = p - c.position;
  const float z = dot(d, q * Vec3::forward());
  // Testing against the near distance rather than zero also keeps tiny depths out of the divisions
  // below.
  if (z < c.near_m) return false;
  // These are half the view's height and width at distance 1. With a 60 degree field of view on
  // 1280 x 720 they are about 0.577 and 1.026.
  const float ty = std::tan(c.fov_y_deg * kDegToRad * 0.5f), tx = ty * w / h;
  // A point straight ahead lands in the middle of the screen, and one at the right edge of the
  // view gives w. The vertical formula subtracts, because screen y grows downwards.
  sx = (dot(d, q * Vec3::right()) / (z * tx) * 0.5f + 0.5f) * w;
  sy = (0.5f - dot(d, q * Vec3::up()) / (z * ty) * 0.5f) * h;
  return true;
}

/// Wheels, drums and tracks: what every machine stands on.
bool running_gear(const render::MeshInstance& m) {
  // A box alone is not enough, since roads are boxes too; the tracks texture tells them apart.
  return m.shape == render::MeshShape::Wheel ||
         (m.shape == render::MeshShape::Box && m.material.texture == render::TextureKind::Tracks);
}

/// The player's machine in a frame's scene: the running gear nearest the
/// camera with that of the same machine, and every standing part around it.
struct FoundVehicle {
  // `parts` holds indices into the scene's instances in ascending order, which the removal in the
  // level test relies on. An empty list means that no running gear was found.
  Vec3 centre;
  std::vector<size_t> parts;
};

// The nearest piece of running gear picks the machine, its neighbours within 5 units give the
// centre, and parts are then gathered around that centre. Starting from the centre rather than the
// nearest wheel keeps the search even on both sides of the machine.
FoundVehicle find_vehicle(const render::RenderList& scene) {
  FoundVehicle v;
  const auto& inst = scene.instances;
  size_t nearest = inst.size();
  float best = 1e30f;
  for (size_t i = 0; i < inst.size(); ++i) {
    if (!running_gear(inst[i])) continue;
    const Vec3 d = inst[i].position - scene.camera.position;
    if (dot(d, d) < best) {
      best = dot(d, d);
      nearest = i;
    }
  }
  if (nearest == inst.size()) return v;
  Vec3 sum{};
  int gear = 0;
  // The nearest piece is at distance 0 from itself, so `gear` is at least 1 and the division below
  // is sound.
  for (const auto& m : inst)
    if (running_gear(m) && length(m.position - inst[nearest].position) < 5.0f) {
      sum = sum + m.position;
      ++gear;
    }
  v.centre = sum * (1.0f / gear);
  for (size_t i = 0; i < inst.size(); ++i) {
    Vec3 d = inst[i].position - v.centre;
    // Height is dropped so that the limit of 3.6 is a radius on the ground; a raised arm counts as
    // well as the wheels under it.
    d.y = 0;
    // Standing parts only: the road, patches and rings under it stay.
    if (length(d) < 3.6f && (inst[i].position.y > 0.25f || running_gear(inst[i])))
      v.parts.push_back(i);
  }
  return v;
}

class LevelInTheWindow : public WindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(LevelInTheWindow, ShowsTheLitSiteAndThePlayersVehicleWhereTheCameraPutsItWithItsShadowBeside) {
  const int level = GetParam();
  std::string error;
  render::WindowOptions opt;  // 1280x720, as the game opens
  auto window = render::Window::open(opt, &error);
  ASSERT_TRUE(window) << error;
  auto gl = render::GlRenderer::create(window->drawable_width(), window->drawable_height(), &error);
  ASSERT_TRUE(gl) << error;
  KeepingRenderer keeping(*gl);
  SteadyWindowFrontEnd front(*window, keeping);
  TempFolder data;
  Options o;
  o.host = "none";
  o.mute = true;
  o.autoplay = true;
  o.level = level;
  o.frames = 300;  // 5 s of play: under way, before the level's end
  o.data_dir = (data.path / "data").string();
  o.assets_dir = RW_ASSETS_DIR;
  // The levels run in one process, so the state is reset before the game and again after it.
  reset_process_state();
  std::ostringstream out;
  ASSERT_EQ(run_game(o, "roadworks", front, out), 0) << out.str();
  reset_process_state();

  // The draws below go straight to `gl`, past the keeping renderer, so the kept lists remain those
  // of the game's last frame.
  const render::RenderList scene = keeping.scene();
  const int w = gl->viewport_width(), h = gl->viewport_height();
  auto draw = [&](const render::RenderList& s, const render::UiDrawList& ui) {
    gl->render(s, ui);
    PixelImage img;
    EXPECT_TRUE(gl->read_pixels(img, &error)) << error;
    return img;
  };
  const std::string name = "level" + std::to_string(level);
  PixelImage frame = draw(scene, keeping.ui());
  render::write_png(RW_TEST_OUTPUT_DIR "/" + name + ".png", frame, nullptr);  // to look at
  EXPECT_GT(colour_count(frame), 200u) << "a 3D scene, not flat fills";
  EXPECT_GT(luma_spread(frame, {0, 200, 1280, 560}), 10) << "the site is lit and textured";

  const FoundVehicle vehicle = find_vehicle(scene);
  ASSERT_FALSE(vehicle.parts.empty()) << "no vehicle in the scene";
  float vx = 0, vy = 0;
  ASSERT_TRUE(project(scene.camera, vehicle.centre + Vec3{0, 1, 0}, w, h, vx, vy)) << "vehicle behind the camera";
  // The aim point, one unit above the vehicle's centre, must fall in the middle half of the width
  // and below the top 30 percent: on 1280 x 720 that is x from 320 to 960 and y below 216.
  EXPECT_GT(vx, w * 0.25f);
  EXPECT_LT(vx, w * 0.75f);
  EXPECT_GT(vy, h * 0.3f) << "the camera follows the vehicle from behind and above";
  EXPECT_LT(vy, h * 1.0f);

  // The same scene without the vehicle: what changes is the vehicle itself
  // and its shadow. Shadow pixels are those the shadows darken (they change
  // when shadows are turned off) and the vehicle's absence lights again: the
  // ground's own colour, only darker.
  const PixelImage with = draw(scene, {});
  // Shadows are off for this one picture and on again before the scene is drawn without the
  // vehicle. That last picture then differs from the first in the vehicle alone. All three leave
  // out the HUD, whose pixels would otherwise count.
  gl->set_shadows(false);
  const PixelImage unshadowed = draw(scene, {});
  gl->set_shadows(true);
  render::RenderList without_scene = scene;
  // Removal runs from the highest index down. With parts 3 and 7, erasing 3 first would move the
  // other one to 6, and the wrong instance would go.
  for (auto it = vehicle.parts.rbegin(); it != vehicle.parts.rend(); ++it)
    without_scene.instances.erase(without_scene.instances.begin() + long(*it));
  const PixelImage without = draw(without_scene, {});
  // Compares the channels as ratios; adding 1 avoids dividing by zero. Dark (60, 80, 40) over
  // light (100, 130, 70) gives about 0.60, 0.62 and 0.58: clearly darker, not black, and nearly
  // equal, so it counts as shade. A vehicle's paint usually shifts the ratios apart.
  auto darker_same_hue = [](const uint8_t* dark, const uint8_t* light) {
    float ratio[3];
    for (int k = 0; k < 3; ++k) ratio[k] = (dark[k] + 1.0f) / (light[k] + 1.0f);
    const float lo = std::min({ratio[0], ratio[1], ratio[2]}), hi = std::max({ratio[0], ratio[1], ratio[2]});
    return hi < 0.92f && lo > 0.3f && hi - lo < 0.12f;
  };
  double cx = 0, cy = 0;
  int vehicle_px = 0, shadow_px = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* a = with.pixel(x, y);
      const uint8_t* b = without.pixel(x, y);
      int most = 0;
      for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(a[k] - b[k]));
      if (most < 8) continue;
      // The first test asks whether shadows darken this pixel, the second whether removing the
      // vehicle lights it again. A shadow cast by something else stays in both pictures and was
      // already dropped as unchanged.
      if (darker_same_hue(a, unshadowed.pixel(x, y)) && darker_same_hue(a, b)) {
        // Shade farther than 320 pixels from the aim point is left out of both counts.
        if (std::hypot(x - vx, y - vy) < 320) ++shadow_px;
      } else if (most > 30) {
        // Only strong changes count as the vehicle; differences from 8 to 30 that are not shade go
        // into neither count.
        ++vehicle_px;
        cx += x;
        cy += y;
      }
    }
  // This has to be fatal, because the next line divides by the count.
  ASSERT_GT(vehicle_px, 3000) << "the vehicle's own pixels";
  EXPECT_LT(std::hypot(cx / vehicle_px - vx, cy / vehicle_px - vy), 120) << "the vehicle is where the camera puts it";
  EXPECT_GT(shadow_px, 800) << "a shadow on the ground beside the vehicle";
}

// The end of the range is excluded, so this runs levels 1 to 6, each named by its number in the
// test's output.
INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelInTheWindow, ::testing::Range(1, 7),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

#endif

// Uses no fixture, because it needs no display of its own: the empty variables apply to the child
// program only, and forcing SDL to x11 keeps it from falling back to another video driver.
TEST(RoadworksWithoutDisplay, SaysSoNamesTheHeadlessWayAndExitsTwo) {
  RunResult r = run_roadworks("--mute --frames 1", "DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER=x11");
  EXPECT_EQ(r.exit_code, 2) << r.output;
  EXPECT_NE(r.output.find("--headless --autoplay"), std::string::npos) << r.output;
}

#endif

}  // namespace
}  // namespace rw
