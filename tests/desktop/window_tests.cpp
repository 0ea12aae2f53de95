// The game in a real window: Xvfb (started here when DISPLAY is unset) with
// Mesa's software rasteriser. A small engine scene drawn through the scene
// translation and the GL renderer, and the roadworks program itself playing
// level 1 and showing the main menu, both judged by their pixels.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "app/scene_render.h"
#include "engine/components/camera.h"
#include "engine/components/mesh_renderer.h"
#include "engine/render/gl_renderer.h"
#include "testing/virtual_display.h"
#include "engine/render/window.h"
#include "engine/ui/ui.h"

namespace rw {
namespace {

namespace fs = std::filesystem;
using render::PixelImage;

struct Region {
  int x0, y0, x1, y1;  // pixels, x1 and y1 excluded
};

float luma(const uint8_t* p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }

/// Pixels within `tolerance` (per channel) of a colour.
int count_near(const PixelImage& img, Region r, Color c, int tolerance) {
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
  return float(std::sqrt(std::max(0.0, sum2 / n - mean * mean)));
}

/// Distinct colours, quantised to 5 bits per channel.
[[maybe_unused]] size_t colour_count(const PixelImage& img) {
  std::vector<bool> seen(1 << 15);
  size_t n = 0;
  for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
    const int key = (img.rgba[i] >> 3) << 10 | (img.rgba[i + 1] >> 3) << 5 | (img.rgba[i + 2] >> 3);
    if (!seen[key]) {
      seen[key] = true;
      ++n;
    }
  }
  return n;
}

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
  void SetUp() override {
    // One display for the whole program: DISPLAY, once set, names it.
    static std::unique_ptr<render::VirtualDisplay> display;
    static std::string error;
    static const bool ready = render::ensure_display(display, &error);
    ASSERT_TRUE(ready) << error;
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
  ui.set_screen_size(640, 360);
  auto add = [&](const char* name, const char* shape, Vec3 pos, Vec3 scale, Color c, const char* texture,
                 bool emissive) {
    GameObject* o = engine.create_object(name);
    o->transform().set_local_position(pos);
    o->transform().set_local_scale(scale);
    auto* r = o->add_component<MeshRenderer>();
    r->shape = shape;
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
  cam->transform().set_local_rotation(Quat::look_rotation(Vec3{0, 0, 10} - Vec3{0, 5, -4}));
  cam->add_component<Camera>();
  GameObject* title = engine.create_object("Timer_txt");
  auto* text = title->add_component<Text>();
  text->rect.anchor_min = text->rect.anchor_max = text->rect.pivot = {0.5f, 0};
  text->rect.size = {400, 60};
  text->text = "02:30";
  text->font_size = 48;
  text->bold = true;

  render::RenderList scene;
  render::UiDrawList hud;
  build_render_list(engine, scene);
  build_ui_list(engine, hud);
  renderer->render(scene, hud);
  PixelImage img;
  ASSERT_TRUE(renderer->read_pixels(img, &error)) << error;
  render::write_png(RW_TEST_OUTPUT_DIR "/engine_scene.png", img, nullptr);  // to look at

  EXPECT_GT(count_near(img, {120, 0, 520, 60}, Color::white(), 40), 200) << "HUD text";
  EXPECT_GT(luma_spread(img, {0, 120, 640, 360}), 8) << "lit, textured ground";
  // The marker glows: bright yellow where it lies, ahead of the camera.
  EXPECT_GT(count_near(img, {0, 100, 640, 360}, {1, 0.85f, 0.1f, 1}, 60), 100) << "marker";
}

// --- the program --------------------------------------------------------------

#ifdef RW_ROADWORKS_BIN

struct RunResult {
  int exit_code = -1;
  std::string output;
};

RunResult run_roadworks(const std::string& args, const std::string& env = "") {
  const fs::path out = fs::temp_directory_path() / ("roadworks_window_" + std::to_string(::getpid()) + ".txt");
  const std::string cmd = env + " '" RW_ROADWORKS_BIN "' " + args + " > '" + out.string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  RunResult r;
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
    WindowTest::SetUp();
    dir_ = fs::temp_directory_path() / ("roadworks_window_test_" + std::to_string(::getpid()));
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
  RunResult mid = run_roadworks(common() + " --autoplay --level 1 --frames 240 --screenshot '" + mid_png.string() + "'",
                                "SDL_AUDIODRIVER=dummy");
  ASSERT_EQ(mid.exit_code, 0) << "stopped by --frames before the level's end, nothing lost\n" << mid.output;
  EXPECT_NE(mid.output.find("autoplay: stopped after 240 frames, before any outcome"), std::string::npos)
      << mid.output;
  ASSERT_TRUE(load_png(mid_png, img));
  EXPECT_GT(colour_count(img), 200u) << "a 3D scene, not flat fills";
  EXPECT_GT(luma_spread(img, {0, 200, 1280, 560}), 10) << "the scene is lit";
  EXPECT_GT(count_near(img, {0, 100, 1280, 400}, Color::white(), 25), 300) << "the HUD's instruction text";

  RunResult play = run_roadworks(common() + " --autoplay --level 1 --fps --screenshot '" + play_png.string() + "'",
                                 "SDL_AUDIODRIVER=dummy");
  EXPECT_EQ(play.exit_code, 0) << play.output;
  EXPECT_NE(play.output.find("level 1: won"), std::string::npos) << play.output;
  EXPECT_NE(play.output.find(", renderer "), std::string::npos) << play.output;
  ASSERT_TRUE(load_png(play_png, img));
  EXPECT_GT(colour_count(img), 50u) << "not blank";
  // The outcome panel's orange title over the scene.
  EXPECT_GT(count_near(img, {260, 120, 1020, 240}, {0.96f, 0.65f, 0.14f, 1}, 30), 800) << "level complete title";
}

TEST(RoadworksWithoutDisplay, SaysSoNamesTheHeadlessWayAndExitsTwo) {
  RunResult r = run_roadworks("--mute --frames 1", "DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER=x11");
  EXPECT_EQ(r.exit_code, 2) << r.output;
  EXPECT_NE(r.output.find("--headless --autoplay"), std::string::npos) << r.output;
}

#endif

}  // namespace
}  // namespace rw
