// What the player looks for, judged by its pixels in a real window (Xvfb and
// Mesa's software rasteriser): in the game-play scene, the waypoint ring, the
// parking spot, the road patches still to do and the finished ones differ in
// brightness by at least 30 % relative luminance from each other and from the
// road, and the high-contrast setting makes the markers stand out further.
// The level's own objects are laid out along its road, before a camera
// looking down the road from behind, as the player does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/scene_render.h"
#include "engine/components/camera.h"
#include "engine/components/mesh_renderer.h"
#include "engine/data_folder.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/window.h"
#include "state/GameManager.h"
#include "support/process_state.h"
#include "tasks/CollideWithRoadPatch.h"
#include "tasks/MarkerContrast.h"
#include "tasks/MarkerLook.h"
#include "testing/virtual_display.h"

namespace {

namespace fs = std::filesystem;
using rw::Vec3;

constexpr int kWidth_px = 1280;
constexpr int kHeight_px = 720;
constexpr float kFovY_deg = 60;
// Game times at which the glowing ring's pulse is at its dimmest and brightest
// (it breathes as sin(9.42 t)).
constexpr float kPulseLow_s = 0.5003f;
constexpr float kPulseHigh_s = 0.1668f;

float decode(uint8_t c) {
  const float v = c / 255.0f;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

/// Relative luminance (sRGB decoded, Rec. 709 weights) of a pixel.
float luminance(const uint8_t* p) { return 0.2126f * decode(p[0]) + 0.7152f * decode(p[1]) + 0.0722f * decode(p[2]); }

/// |a - b| as a share of the brighter.
float relative_difference(float a, float b) { return std::fabs(a - b) / std::max({a, b, 1e-6f}); }

struct Sample {
  std::string what;
  float luminance;
  bool patch_to_do = false;
};

struct LevelCase {
  int level;
  const char* label;
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.label; }

class MarkerContrastShot : public ::testing::TestWithParam<LevelCase> {
 protected:
  void SetUp() override {
    std::string display_error;
    ASSERT_TRUE(rw::render::shared_display(&display_error)) << display_error;

    dir_ = fs::temp_directory_path() / ("rw_marker_contrast_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    rw::set_data_folder_override(dir_);
    reset_process_state();
    rw::GameConfig config;
    config.assets_dir = RW_TEST_ASSETS;
    config.host = "none";
    game_ = std::make_unique<rw::Game>(std::move(config));
    std::string error;
    ASSERT_TRUE(game_->start(error)) << error;

    rw::render::WindowOptions opt;
    opt.width_px = kWidth_px;
    opt.height_px = kHeight_px;
    opt.resizable = false;
    window_ = rw::render::Window::open(opt, &error);
    ASSERT_TRUE(window_) << error;
    renderer_ = rw::render::GlRenderer::create(window_->drawable_width(), window_->drawable_height(), &error);
    ASSERT_TRUE(renderer_) << error;
  }
  void TearDown() override {
    renderer_.reset();
    window_.reset();
    game_.reset();
    rw::set_data_folder_override({});
    fs::remove_all(dir_);
  }
  rw::Engine& engine() { return game_->engine(); }

  /// The road's frame at the first patch: along (+z) and across (+x) the
  /// patch row, in metres, so the layout follows the road wherever it runs.
  struct RoadFrame {
    Vec3 origin, across, up, along;
    Vec3 at(float across_m, float up_m, float along_m) const {
      return origin + across * across_m + up * up_m + along * along_m;
    }
  };

  /// Starts the level and lays out along its road, from the camera on: a
  /// stretch of bare road, the first patch to do, the next patch finished,
  /// the first patch of each other kind, a ring and the parking spot. The
  /// row's other patches are put away.
  void lay_out(int level) {
    GameManager::Instance().CurrentLevel = level;
    ASSERT_TRUE(engine().load_scene_now(engine().scene_index_of("GamePlay")));
    for (int i = 0; i < 3; ++i) game_->step(1.0f / 60);
    auto* surfacing = engine().find_object_of_type<CollideWithRoadPatch>();
    ASSERT_NE(surfacing, nullptr);
    rw::GameObject* patches = surfacing->patchParent.get();
    ASSERT_NE(patches, nullptr);
    ASSERT_GE(patches->children().size(), 2u);
    todo_ = patches->children()[0];
    done_ = patches->children()[1];
    others_.clear();
    for (rw::GameObject* p : patches->children()) {
      if (p == todo_ || p == done_) continue;
      const bool new_kind = p->tag() != todo_->tag() &&
                            std::none_of(others_.begin(), others_.end(),
                                         [&](rw::GameObject* o) { return o->tag() == p->tag(); });
      if (new_kind)
        others_.push_back(p);
      else
        p->set_active(false);
    }
    spot_ = surfacing->lastParkingPoint.get();
    ASSERT_NE(spot_, nullptr);
    ring_ = nullptr;
    for (rw::GameObject* o : engine().objects())
      if (o->name() == "ParkingPoint" && o->tag() != "ParkingPoint" && o->active_in_hierarchy() &&
          o->get_component<MarkerLook>())
        ring_ = o;
    ASSERT_NE(ring_, nullptr) << "no waypoint ring shown";

    const rw::Transform& t = todo_->transform();
    road_ = {t.position(), t.right(), t.up(), t.forward()};
    const float length = t.lossy_scale().z;
    done_->transform().set_position(road_.at(0, 0, length));
    float next = 1.5f * length + 1;  // where the next piece may begin
    for (rw::GameObject* o : others_) {
      o->transform().set_position(road_.at(0, 0, next + length / 2));
      next += length + 1;
    }
    const float ring_r = ring_radius_m();
    ring_->transform().set_position(road_.at(0, 0, next + ring_r));
    next += 2 * ring_r + 1;
    spot_->set_active(true);
    spot_->transform().set_position(road_.at(0, 0.01f, next + spot_->transform().lossy_scale().z / 2));
    spot_->transform().set_rotation(t.rotation());  // square to this stretch, as it is to its own
    // Finished as the game finishes it.
    auto* surface = done_->get_component<rw::MeshRenderer>();
    if (done_->tag() == "PaintRoad")
      surface->set_enabled(false);
    else
      surface->set_material(surfacing->newRoadMaterial);
    // Off the trigger volumes, so nothing the layout touches moves on.
    rw::GameObject* vehicle = engine().find_all_with_tag("Player").at(0);
    vehicle->transform().set_position(road_.at(0, 1.2f, -60));
    game_->step(1.0f / 60);  // the looks follow
  }

  /// Renders the layout at game time `time_s`, from behind and above its start.
  void shoot(float time_s, const std::string& name) {
    rw::GameObject* cam = engine().find_with_tag("MainCamera");
    ASSERT_NE(cam, nullptr);
    cam_position_ = road_.at(0, 30, -20);
    cam->transform().set_position(cam_position_);
    cam->transform().set_rotation(rw::Quat::look_rotation(road_.at(0, 0, 12) - cam_position_, road_.up));
    cam->get_component<rw::Camera>()->field_of_view = kFovY_deg;
    cam_rotation_ = cam->transform().rotation();
    rw::render::RenderList scene;
    rw::render::UiDrawList no_hud;
    rw::build_render_list(engine(), scene);
    scene.time_s = time_s;
    renderer_->render(scene, no_hud);
    std::string error;
    ASSERT_TRUE(renderer_->read_pixels(image_, &error)) << error;
    rw::render::write_png(RW_TEST_OUTPUT_DIR "/" + name + ".png", image_, nullptr);  // to look at
  }

  /// Where a world point falls on the screen, in pixels from the top left.
  std::pair<float, float> project(Vec3 p) const {
    const Vec3 c = cam_rotation_.conjugate() * (p - cam_position_);  // camera frame: +z ahead, +x right, +y up
    const float t = std::tan(kFovY_deg * 0.5f * rw::kDegToRad);
    const float aspect = float(kWidth_px) / kHeight_px;
    return {kWidth_px * 0.5f * (1 + c.x / (c.z * t * aspect)), kHeight_px * 0.5f * (1 - c.y / (c.z * t))};
  }
  /// Mean luminance of the pixels where a grid of points falls, over a square
  /// `half_m` about `p`, lying in the road's plane.
  float mean_at(Vec3 p, float half_m) const {
    constexpr int kSteps = 9;
    double sum = 0;
    for (int i = 0; i < kSteps; ++i)
      for (int j = 0; j < kSteps; ++j) {
        const float a = half_m * (2.0f * i / (kSteps - 1) - 1), b = half_m * (2.0f * j / (kSteps - 1) - 1);
        const auto [x, y] = project(p + road_.across * a + road_.along * b);
        sum += luminance(image_.pixel(std::clamp(int(x), 0, kWidth_px - 1), std::clamp(int(y), 0, kHeight_px - 1)));
      }
    return float(sum / (kSteps * kSteps));
  }

  /// The ring's glowing band, on the side towards the camera (clear of its post).
  float ring_band() const {
    const float r = ring_radius_m();
    return mean_at(ring_->transform().position() + road_.up * 0.05f - road_.along * (0.9f * r), 0.06f * r);
  }
  /// Just outside the ring: what it is seen against.
  float ring_surround() const {
    const float r = ring_radius_m();
    return mean_at(ring_->transform().position() + road_.up * 0.02f - road_.along * (1.07f * r), 0.03f * r);
  }
  float ring_radius_m() const {
    rw::GameObject* band = ring_->find_child("MarkerRing");
    return band ? band->transform().lossy_scale().x : 1;
  }
  float spot_centre() const { return mean_at(spot_->transform().position(), 1.5f); }
  /// Just outside the spot's edge, to its left.
  float spot_surround() const {
    const Vec3 s = spot_->transform().lossy_scale();
    return mean_at(spot_->transform().position() - road_.across * (s.x / 2 + 0.35f), 0.2f);
  }
  /// A patch's inside, left of its centre line and clear of its rim.
  float patch_inside(rw::GameObject* patch) const {
    return mean_at(patch->transform().transform_point({-0.27f, 0, 0}), 0.12f * patch->transform().lossy_scale().x);
  }
  /// The rim along the left of a patch still to do.
  float patch_rim(rw::GameObject* patch) const {
    const float width = patch->transform().lossy_scale().x;
    return mean_at(patch->transform().transform_point({-0.5f + 0.15f / width, 0.1f, 0}), 0.08f);
  }
  /// Bare road before the first patch, in the middle of its right lane.
  float road() const {
    const Vec3 s = todo_->transform().lossy_scale();
    return mean_at(road_.at(s.x / 4, 0.01f, -s.z / 2 - 2.5f), 0.8f);
  }

  std::vector<Sample> samples() const {
    std::vector<Sample> out = {{"waypoint ring", ring_band()},
                               {"parking spot", spot_centre()},
                               {todo_->tag() + " to do", patch_inside(todo_), true},
                               {"patch done", patch_inside(done_)},
                               {"road", road()}};
    for (rw::GameObject* o : others_) out.push_back({o->tag() + " to do", patch_inside(o), true});
    return out;
  }
  /// Pairs that must differ: everything but two kinds of patch to do.
  static bool compared(const Sample& a, const Sample& b) { return !(a.patch_to_do && b.patch_to_do); }
  static void expect_apart(const std::vector<Sample>& s, const std::string& when) {
    std::string table = when + ":";  // the measured figures, for the record
    for (const Sample& x : s) table += " " + x.what + " " + std::to_string(x.luminance) + ";";
    std::printf("%s\n", table.c_str());
    for (size_t i = 0; i < s.size(); ++i)
      for (size_t j = i + 1; j < s.size(); ++j)
        if (compared(s[i], s[j]))
          EXPECT_GE(relative_difference(s[i].luminance, s[j].luminance), 0.3f)
            << when << ": " << s[i].what << " (" << s[i].luminance << ") and " << s[j].what << " ("
            << s[j].luminance << ")";
  }

  fs::path dir_;
  std::unique_ptr<rw::Game> game_;
  std::unique_ptr<rw::render::Window> window_;
  std::unique_ptr<rw::render::GlRenderer> renderer_;
  rw::render::PixelImage image_;
  rw::GameObject* ring_ = nullptr;
  rw::GameObject* spot_ = nullptr;
  rw::GameObject* todo_ = nullptr;
  rw::GameObject* done_ = nullptr;
  std::vector<rw::GameObject*> others_;
  RoadFrame road_{};
  Vec3 cam_position_{};
  rw::Quat cam_rotation_{};
};

TEST_P(MarkerContrastShot, RingSpotPatchesAndRoadDifferByAThirdInBrightnessInBothLooks) {
  lay_out(GetParam().level);
  const std::string name = std::string("marker_contrast_") + GetParam().label;
  ASSERT_FALSE(MarkerContrast::of(engine()).high()) << "off without the preference";

  std::map<std::string, float> normal;
  for (float t : {kPulseLow_s, kPulseHigh_s}) {
    shoot(t, name + (t == kPulseLow_s ? "_dim" : "_bright"));
    expect_apart(samples(), std::string("normal look, pulse ") + (t == kPulseLow_s ? "dim" : "bright"));
  }
  shoot(kPulseLow_s, name + "_dim");
  normal["ring"] = ring_band();
  normal["ring_against"] = relative_difference(ring_band(), ring_surround());
  normal["spot_against"] = relative_difference(spot_centre(), spot_surround());
  normal["rim"] = patch_rim(todo_);

  MarkerContrast::of(engine()).set_high(true);
  game_->step(1.0f / 60);
  for (float t : {kPulseLow_s, kPulseHigh_s}) {
    shoot(t, name + (t == kPulseLow_s ? "_strong_dim" : "_strong_bright"));
    expect_apart(samples(), std::string("high contrast, pulse ") + (t == kPulseLow_s ? "dim" : "bright"));
  }
  shoot(kPulseLow_s, name + "_strong_dim");
  EXPECT_GT(ring_band(), normal["ring"]) << "the ring glows brighter";
  EXPECT_GT(relative_difference(ring_band(), ring_surround()), std::max(0.9f, normal["ring_against"]))
      << "on a dark disc";
  EXPECT_GT(relative_difference(spot_centre(), spot_surround()), std::max(0.9f, normal["spot_against"]))
      << "the spot on a dark border";
  EXPECT_GT(patch_rim(todo_), 1.5f * normal["rim"]) << "a glowing rim round the patch to do";

  MarkerContrast::of(engine()).set_high(false);
  game_->step(1.0f / 60);
  shoot(kPulseLow_s, name + "_dim");
  EXPECT_NEAR(ring_band(), normal["ring"], 1e-4f) << "switching back restores the normal look";
}

const LevelCase kLevels[] = {{2, "Mud"}, {4, "TarAndCarpet"}, {5, "Paint"}};
INSTANTIATE_TEST_SUITE_P(SurfacingLevels, MarkerContrastShot, ::testing::ValuesIn(kLevels),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
