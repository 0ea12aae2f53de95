// Windowed tests: a real GL context on Xvfb (started here when DISPLAY is
// unset) with Mesa's software rasteriser, pixels read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/render/gl_renderer.h"
#include "engine/render/mesh_builder.h"
#include "testing/sample_scene.h"
#include "testing/virtual_display.h"
#include "engine/render/window.h"

// Under LeakSanitizer: the system's D-Bus, SDL and Mesa keep process-lifetime
// allocations that are not ours. Some come from the GL driver (shader
// compiles at first use), which is unloaded before the leak check and so
// cannot be named in a suppression; allocations while the window is opened
// and while frames are drawn are therefore ignored (weak symbols: present
// only in sanitizer builds).
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libSDL2\nleak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libLLVM\n";
}

namespace rw::render {
namespace {

struct Luma {
  float operator()(const uint8_t* p) const { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }
};

class GlRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(ensure_display(display_, &error)) << error;
    WindowOptions opt;
    opt.width_px = 640;
    opt.height_px = 360;
    open(opt);
  }

  void open(const WindowOptions& opt) {
    std::string error;
    if (__lsan_disable) __lsan_disable();
    window_ = Window::open(opt, &error);
    if (window_) renderer_ = GlRenderer::create(window_->drawable_width(), window_->drawable_height(), &error);
    if (__lsan_enable) __lsan_enable();
    ASSERT_TRUE(window_) << error;
    ASSERT_TRUE(renderer_) << error;
  }

  void render(const RenderList& scene, const UiDrawList& ui) {
    if (__lsan_disable) __lsan_disable();
    renderer_->render(scene, ui);
    if (__lsan_enable) __lsan_enable();
  }

  PixelImage draw(const RenderList& scene, const UiDrawList& ui) {
    render(scene, ui);
    PixelImage img;
    std::string error;
    EXPECT_TRUE(renderer_->read_pixels(img, &error)) << error;
    return img;
  }

  /// Ground, a box whose +x side faces the light and -x side is away from
  /// it, a vehicle, and a line of dark text on a light panel.
  static RenderList small_scene() {
    RenderList s;
    s.light.direction = normalize(Vec3{-1, -0.6f, 0.15f});  // travels towards -x: lights +x faces
    s.add(MeshShape::Plane, {0, 0, 0}, {80, 1, 80}, {{1, 1, 1, 1}, TextureKind::Grass, {0, 0}, {20, 20}});
    s.add(MeshShape::Box, {0, 1, 6}, {2, 2, 2}, {{0.8f, 0.8f, 0.8f, 1}});
    s.add(MeshShape::Vehicle, {-4, 0, 8}, Vec3::one(), {{0.9f, 0.3f, 0.1f, 1}}, Quat::euler(0, 30, 0));
    s.camera.position = {0, 2.5f, -2};
    s.camera.rotation = Quat::look_rotation(Vec3{0, 1, 6} - s.camera.position);
    return s;
  }

  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<GlRenderer> renderer_;
};

TEST(WindowOpen, FailsWithAnErrorWhenThereIsNoDisplay) {
  setenv("DISPLAY", ":9876", 1);  // nothing listens there
  std::string error;
  std::unique_ptr<Window> w = Window::open({}, &error);
  EXPECT_EQ(w, nullptr);
  EXPECT_FALSE(error.empty());
}

TEST_F(GlRendererTest, WindowHasTheRequestedDrawableSize) {
  EXPECT_EQ(window_->drawable_width(), 640);
  EXPECT_EQ(window_->drawable_height(), 360);
  EXPECT_EQ(renderer_->viewport_width(), 640);
  EXPECT_EQ(window_->controller_count(), 0);
  EXPECT_GE(window_->seconds(), 0.0);
}

TEST_F(GlRendererTest, ReportsTheGlRendererString) {
  EXPECT_FALSE(renderer_->renderer_string().empty());
  EXPECT_NE(renderer_->renderer_string(), "unknown");
}

TEST_F(GlRendererTest, ReadingPixelsBeforeAnyFrameFails) {
  PixelImage img;
  std::string error;
  EXPECT_FALSE(renderer_->read_pixels(img, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(GlRendererTest, SceneIsNotBlankAndShowsSkyAboveGround) {
  PixelImage img = draw(small_scene(), {});
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 360);
  int distinct = 0;
  uint32_t seen[64] = {};
  for (int y = 0; y < img.height; y += 7)
    for (int x = 0; x < img.width; x += 7) {
      const uint8_t* p = img.pixel(x, y);
      uint32_t key = (p[0] >> 6) << 4 | (p[1] >> 6) << 2 | (p[2] >> 6);
      if (!seen[key]++) ++distinct;
    }
  EXPECT_GE(distinct, 4) << "too few colours for a lit scene";
  const uint8_t* sky = img.pixel(320, 5);
  const uint8_t* ground = img.pixel(40, 350);
  EXPECT_GT(sky[2], sky[0]) << "sky is bluish";
  EXPECT_GT(ground[1], ground[2]) << "grass is greener than blue";
}

TEST_F(GlRendererTest, LitSideOfABoxIsBrighterThanItsShadedSide) {
  // The camera looks at the box along +z from its lower-left corner so the
  // -z face (half-lit) and +x face (full light) both show; a second frame
  // with the light flipped puts the +x face in shade.
  RenderList s;
  s.add(MeshShape::Box, {0, 1, 6}, {2, 2, 2}, {{0.8f, 0.8f, 0.8f, 1}});
  s.camera.position = {4, 2, 1};
  s.camera.rotation = Quat::look_rotation(Vec3{0, 1, 6} - s.camera.position);
  s.light.direction = normalize(Vec3{-1, -0.3f, 0});
  PixelImage lit = draw(s, {});
  s.light.direction = normalize(Vec3{1, -0.3f, 0});
  PixelImage shaded = draw(s, {});
  // Find the +x face: the box pixels right of the image centre.
  Luma luma;
  float lit_sum = 0, shaded_sum = 0;
  int n = 0;
  for (int y = 150; y < 210; ++y)
    for (int x = 330; x < 400; ++x) {
      const uint8_t* a = lit.pixel(x, y);
      const uint8_t* b = shaded.pixel(x, y);
      lit_sum += luma(a);
      shaded_sum += luma(b);
      ++n;
    }
  ASSERT_GT(n, 0);
  EXPECT_GT(lit_sum / n, shaded_sum / n + 40) << "lit " << lit_sum / n << " shaded " << shaded_sum / n;
}

TEST_F(GlRendererTest, PolishedMaterialsShowABrighterHighlightThanPaint) {
  // A sphere lit from the camera: the highlight sits at its centre.
  auto peak = [&](float shininess) {
    RenderList s;
    MaterialDesc m{{0.4f, 0.4f, 0.4f, 1}};
    m.shininess = shininess;
    s.add(MeshShape::Sphere, {0, 1, 6}, {3, 3, 3}, m);
    s.camera.position = {0, 1, 0};
    s.camera.rotation = Quat::look_rotation({0, 0, 1});
    s.light.direction = {0, 0, 1};
    PixelImage img = draw(s, {});
    Luma luma;
    float best = 0;
    for (int y = 160; y < 200; ++y)
      for (int x = 300; x < 340; ++x) best = std::max(best, luma(img.pixel(x, y)));
    return best;
  };
  // Plain paint keeps the look untextured shapes always had; steel and chrome shine.
  const float matte = peak(0), paint = peak(0.5f), steel = peak(0.8f), chrome = peak(1);
  EXPECT_NEAR(matte, paint, 1.0f);
  EXPECT_GT(steel, paint + 20) << "paint " << paint << " steel " << steel;
  EXPECT_GT(chrome, steel + 10) << "steel " << steel << " chrome " << chrome;
}

TEST_F(GlRendererTest, TextIsDrawnInItsColourInsideItsRect) {
  UiDrawList ui;
  ui.add_rect({100, 100, 300, 60}, {1, 1, 1, 1});
  ui.add_text({100, 100, 300, 60}, "Roadworks 123", 36, {1, 0, 1, 1}, TextAlign::Centre, true);
  PixelImage img = draw(small_scene(), ui);
  int red = 0, outside_red = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.pixel(x, y);
      bool is_red = p[0] > 180 && p[1] < 90 && p[2] > 180;  // magenta: nowhere else
      bool inside = x >= 100 && x < 400 && y >= 100 && y < 160;
      if (is_red) (inside ? red : outside_red)++;
    }
  EXPECT_GT(red, 300) << "glyph pixels in the text colour";
  EXPECT_EQ(outside_red, 0);
  // Text has holes: not the whole rect is red.
  EXPECT_LT(red, 300 * 60 / 2);
}

TEST_F(GlRendererTest, FullFadeCoversTheScene) {
  UiDrawList ui;
  ui.add_fade(1.0f);
  PixelImage img = draw(small_scene(), ui);
  for (int y = 0; y < img.height; y += 17)
    for (int x = 0; x < img.width; x += 17) ASSERT_LT(img.pixel(x, y)[0] + img.pixel(x, y)[1], 4) << x << "," << y;
}

TEST_F(GlRendererTest, ProgressImageFillsFromTheLeft) {
  UiDrawList ui;
  ui.add_image({{100, 100, 400, 40}, {0, 0, 1, 1}, TextureKind::None, 0.25f});
  PixelImage img = draw(small_scene(), ui);
  auto blue = [&](int x) {
    const uint8_t* p = img.pixel(x, 120);
    return p[2] > 230 && p[0] < 20 && p[1] < 20;
  };
  EXPECT_TRUE(blue(110));
  EXPECT_TRUE(blue(190));
  EXPECT_FALSE(blue(215));
  EXPECT_FALSE(blue(450));
}

TEST_F(GlRendererTest, UiTrianglesFillTheirAreaInTheirColourOverTheRectsBelow) {
  UiDrawList ui;
  ui.add_rect({100, 100, 200, 200}, {1, 1, 1, 1});
  // A right triangle over the square's lower-left half, and an incomplete one.
  ui.add_triangles({{100, 100}, {100, 300}, {300, 300}, {400, 20}, {500, 20}}, {1, 0, 0, 1});
  PixelImage img = draw(small_scene(), ui);
  auto red = [&](int x, int y) {
    const uint8_t* p = img.pixel(x, y);
    return p[0] > 230 && p[1] < 20 && p[2] < 20;
  };
  auto white = [&](int x, int y) {
    const uint8_t* p = img.pixel(x, y);
    return p[0] > 230 && p[1] > 230 && p[2] > 230;
  };
  EXPECT_TRUE(red(120, 280));
  EXPECT_TRUE(red(150, 200));
  EXPECT_TRUE(white(280, 120));  // above the diagonal
  EXPECT_TRUE(white(200, 150));
  EXPECT_FALSE(red(450, 22));    // two vertices make no triangle
}

TEST_F(GlRendererTest, UntexturedThingsLookTheSameWhetherOrNotTheirShapeHasTexturedOnesInView) {
  // A shape with no textured instance in view is drawn without a texture
  // fetch; its lit colour, glass highlight and fog must match the textured
  // way of drawing it, used when a textured instance of the shape shows too.
  RenderList s;
  s.camera.position = {0, 2, -4};
  s.sky.fog_start_m = 5;
  s.sky.fog_end_m = 40;
  s.add(MeshShape::Box, {-1.5f, 1, 8}, {2, 2, 2}, {{0.8f, 0.5f, 0.2f, 1}}, Quat::euler(0, 30, 0));
  s.add(MeshShape::Vehicle, {2, 0, 10}, Vec3::one(), {{0.2f, 0.4f, 0.9f, 1}}, Quat::euler(0, -40, 0));
  const PixelImage plain = draw(s, {});
  // The same shapes textured, in the top corners, away from the two above.
  s.add(MeshShape::Box, {-9, 7, 12}, Vec3::one(), {Color::white(), TextureKind::Checker});
  MaterialDesc grass{Color::white(), TextureKind::Grass};
  s.add(MeshShape::Vehicle, {9, 6, 12}, Vec3::one(), grass).has_secondary = true;
  s.instances.back().secondary = grass;
  const PixelImage mixed = draw(s, {});
  int compared = 0, differing = 0;
  for (int y = 120; y < 300; ++y)
    for (int x = 160; x < 480; ++x) {
      ++compared;
      for (int k = 0; k < 3; ++k)
        if (std::abs(plain.pixel(x, y)[k] - mixed.pixel(x, y)[k]) > 2) {
          ++differing;
          break;
        }
    }
  EXPECT_LT(differing, compared / 200) << differing << " of " << compared << " pixels differ";
  int textured_corner = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 160; ++x)
      for (int k = 0; k < 3; ++k) textured_corner += std::abs(plain.pixel(x, y)[k] - mixed.pixel(x, y)[k]) > 20;
  EXPECT_GT(textured_corner, 50) << "the textured box shows in its corner";
}

TEST_F(GlRendererTest, RoundedAndSquareRectsAndTextPaintInTheirOrderWithTheirOwnCorners) {
  // Rounded rect, a square one over its lower right, text on the square one,
  // a rounded one over both: each later item covers the earlier ones
  // whichever way it is drawn, and only the rounded ones lose their corners.
  UiDrawList ui;
  ui.add_rect({50, 50, 200, 100}, {1, 0, 0, 1}, 30);
  ui.add_rect({150, 100, 200, 100}, {0, 1, 0, 1});
  ui.add_text({150, 100, 150, 100}, "HH", 48, {1, 0, 1, 1}, TextAlign::Left, true);
  ui.add_rect({300, 150, 100, 100}, {1, 1, 1, 1}, 20);
  const PixelImage img = draw(small_scene(), ui);
  struct Spot {
    int x, y;
    const char* want;  // r, g, w(hite), m(agenta); or '-' for "not red"
  };
  auto is = [&](const Spot& s) {
    const uint8_t* p = img.pixel(s.x, s.y);
    const bool hi[3] = {p[0] > 200, p[1] > 200, p[2] > 200}, lo[3] = {p[0] < 60, p[1] < 60, p[2] < 60};
    switch (s.want[0]) {
      case 'r': return hi[0] && lo[1] && lo[2];
      case 'g': return lo[0] && hi[1] && lo[2];
      case 'w': return hi[0] && hi[1] && hi[2];
      case 'm': return hi[0] && lo[1] && hi[2];
      default: return !(hi[0] && lo[1] && lo[2]);
    }
  };
  const Spot spots[] = {
      {52, 52, "-"},    // the rounded rect's cut corner
      {100, 100, "r"},  // inside it
      {152, 102, "g"},  // the square one's corner, over the red
      {347, 102, "g"},  // its other corner
      {330, 200, "w"},  // the last rounded rect over the green
      {301, 151, "g"},  // its cut corner shows the green below
  };
  for (const Spot& s : spots) EXPECT_TRUE(is(s)) << s.x << "," << s.y << " should be " << s.want;
  int text = 0;
  for (int y = 100; y < 200; ++y)
    for (int x = 150; x < 300; ++x) text += is({x, y, "m"});
  EXPECT_GT(text, 200) << "the text shows over the square rect it was drawn after";
}

TEST_F(GlRendererTest, ATranslucentRoundedPanelTintsEveryPixelOnceRightUpToItsCorners) {
  // A half-clear black panel with 20 px corners over a white one: the same
  // grey everywhere inside, where its corners meet its middle too.
  UiDrawList ui;
  ui.add_rect({90, 90, 320, 220}, {1, 1, 1, 1});
  ui.add_rect({100, 100, 300, 200}, {0, 0, 0, 0.5f}, 20);
  const PixelImage img = draw(small_scene(), ui);
  const float grey = Luma{}(img.pixel(250, 200));
  EXPECT_NEAR(grey, 128, 8);
  const int xs[] = {105, 119, 120, 121, 250, 379, 380, 381, 394};
  const int ys[] = {110, 119, 120, 121, 200, 279, 280, 281, 290};
  for (int y : ys)
    for (int x : xs) {
      const bool in_corner = (x < 120 || x >= 380) && (y < 120 || y >= 280);
      if (!in_corner) EXPECT_NEAR(Luma{}(img.pixel(x, y)), grey, 1.5f) << x << "," << y;
    }
  EXPECT_NEAR(Luma{}(img.pixel(115, 115)), grey, 1.5f) << "inside the corner's curve";
  EXPECT_GT(Luma{}(img.pixel(101, 101)), grey + 60) << "outside it: the white shows";
}

TEST_F(GlRendererTest, SpritesAreStretchedOverTheirRectAndCutByFill) {
  PixelImage two{2, 1, {255, 0, 0, 255, 0, 255, 0, 255}};  // red | green
  int id = renderer_->create_sprite(two);
  ASSERT_GE(id, 0);
  PixelImage other{1, 1, {0, 0, 255, 255}};
  int blue = renderer_->create_sprite(other);
  EXPECT_EQ(renderer_->create_sprite(PixelImage{}), -1);
  UiDrawList ui;
  ui.add_image({{100, 100, 200, 40}, Color::white(), TextureKind::None, 1.0f, 0, id});
  ui.add_image({{100, 200, 200, 40}, Color::white(), TextureKind::None, 0.5f, 0, id});
  ui.add_image({{400, 100, 100, 40}, Color::white(), TextureKind::None, 1.0f, 0, blue});
  PixelImage img = draw(small_scene(), ui);
  auto px = [&](int x, int y) { return img.pixel(x, y); };
  EXPECT_GT(px(110, 120)[0], 230);
  EXPECT_LT(px(110, 120)[1], 30);
  EXPECT_GT(px(290, 120)[1], 230);
  EXPECT_LT(px(290, 120)[0], 30);
  // Half filled: only the red half of the picture shows, over half the rect.
  EXPECT_GT(px(140, 220)[0], 230);
  EXPECT_LT(px(140, 220)[1], 30);
  EXPECT_FALSE(px(250, 220)[1] > 230 && px(250, 220)[0] < 30);
  EXPECT_GT(px(450, 120)[2], 230);
  EXPECT_LT(px(450, 120)[0], 30);
}

TEST_F(GlRendererTest, EmissiveMarkerStandsOutFromTheFog) {
  // Far away, fog turns a lit box into the horizon colour; an emissive one
  // keeps its colour.
  RenderList s;
  s.sky.fog_start_m = 5;
  s.sky.fog_end_m = 40;
  s.camera.position = {0, 1, 0};
  s.add(MeshShape::Box, {-3, 1, 35}, {3, 3, 3}, {{1, 0, 0, 1}});
  s.add(MeshShape::Box, {3, 1, 35}, {3, 3, 3}, {{1, 0, 0, 1}, TextureKind::None, {0, 0}, {1, 1}, true});
  PixelImage img = draw(s, {});
  auto redness = [&](int x) {
    const uint8_t* p = img.pixel(x, 180);
    return int(p[0]) - int(p[2]);
  };
  EXPECT_GT(redness(320 + 20), redness(320 - 20) + 60);
}

TEST_F(GlRendererTest, EveryShapeCoversPixelsAndFacesTheCamera) {
  // Each shape alone in front of the camera, scaled to about 2 m: it must
  // cover pixels, and with culling the same shape turned around must too
  // (a mesh wound inside out would vanish from one side).
  RenderList gallery;
  gallery.camera.position = {0, 9, -22};
  gallery.camera.rotation = Quat::look_rotation(Vec3{0, 0, 0} - gallery.camera.position);
  for (int i = 0; i < kMeshShapeCount; ++i) {
    MeshShape shape = static_cast<MeshShape>(i);
    Bounds b = build_mesh(shape).bounds();
    float size = std::max({b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z});
    float k = 2.4f / size;
    for (float yaw : {30.0f, 210.0f}) {
      RenderList s = gallery;
      s.sky.horizon = s.sky.zenith = {0, 0, 1, 1};
      MeshInstance& m = s.add(shape, {0, 2, 0}, Vec3::one() * k, {{1, 0.8f, 0.2f, 1}}, Quat::euler(20, yaw, 0));
      if (shape == MeshShape::Plane) m.rotation = Quat::euler(-60, yaw, 0);
      PixelImage img = draw(s, {});
      int covered = 0;
      for (size_t p = 0; p < img.rgba.size(); p += 4) covered += img.rgba[p] > 40 || img.rgba[p + 1] > 40;
      EXPECT_GT(covered, 300) << mesh_shape_name(shape) << " yaw " << yaw;
    }
    gallery.add(shape, {(i % 5 - 2) * 5.0f, 0, (2 - i / 5) * 6.0f}, Vec3::one() * k, {{0.95f, 0.7f, 0.15f, 1}},
                Quat::euler(0, 200, 0))
        .part_angle_deg = 30;
  }
  gallery.add(MeshShape::Plane, {0, -0.01f, 0}, {60, 1, 60}, {{1, 1, 1, 1}, TextureKind::Checker, {0, 0}, {12, 12}});
  gallery.camera.position = {0, 6, -9};
  gallery.camera.rotation = Quat::look_rotation(Vec3{0, 0, 6} - gallery.camera.position);
  render(gallery, {});
  std::string error;
  EXPECT_TRUE(renderer_->save_screenshot(std::string(RW_TEST_OUTPUT_DIR) + "/shape_gallery.png", &error)) << error;
}

TEST_F(GlRendererTest, CullsOnlyInstancesThatCannotShow) {
  RenderList s;
  s.camera.position = {0, 2, 0};  // looking along +z
  s.sky.fog_end_m = 100;
  MaterialDesc lit{{1, 1, 1, 1}};
  MaterialDesc glow = lit;
  glow.emissive = true;
  s.add(MeshShape::Box, {0, 1, 10}, Vec3::one(), lit);           // in view
  s.add(MeshShape::Box, {0, 1, -10}, Vec3::one(), lit);          // behind
  s.add(MeshShape::Box, {60, 1, 10}, Vec3::one(), lit);          // far off to the side
  s.add(MeshShape::Box, {0, 1, 150}, Vec3::one(), lit);          // past opaque fog
  s.add(MeshShape::Marker, {0, 0, 150}, Vec3::one(), glow);      // emissive: shows through fog
  s.add(MeshShape::Plane, {0, 0, -50}, {400, 1, 400}, lit);      // centre behind, reaches into view
  s.add(MeshShape::Box, {0, 1, 600}, Vec3::one(), glow);         // past the far plane
  draw(s, {});
  EXPECT_EQ(renderer_->last_drawn_instances(), 3);
}

TEST(AutomaticRenderScale, IsTwoThirdsOnASoftwareRasteriserAndFullOnAGpu) {
  struct Case {
    const char* renderer;
    float scale;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", 2.0f / 3.0f},
      {"softpipe", 2.0f / 3.0f},
      {"SwiftShader Device (Subzero)", 2.0f / 3.0f},
      {"AMD Radeon RX 580 Series (radeonsi, polaris10, LLVM 15.0.6, DRM 3.49)", 1.0f},  // LLVM, but a GPU
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 1.0f},
      {"Mali-G78", 1.0f},
      {"", 1.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(automatic_render_scale_for(c.renderer), c.scale) << c.renderer;
}

TEST_F(GlRendererTest, AutomaticRenderScaleFollowsTheDriverItRunsOn) {
  EXPECT_EQ(renderer_->automatic_render_scale(), automatic_render_scale_for(renderer_->renderer_string()));
  if (renderer_->renderer_string().find("llvmpipe") != std::string::npos)
    EXPECT_EQ(renderer_->automatic_render_scale(), 2.0f / 3.0f);
}

TEST_F(GlRendererTest, EveryRenderScaleFillsTheWindowWithTheSameSceneAndFullSizeText) {
  // The scene drawn at each scale and stretched looks like the full-size one
  // (the same colours where the same things are), and the UI over it stays at
  // the window's size: the same text covers the same pixels.
  UiDrawList ui;
  ui.add_text({20, 20, 400, 40}, "Surface the road", 28, {1, 1, 1, 1});
  auto white_text = [](const PixelImage& img) {
    int n = 0;
    for (int y = 20; y < 60; ++y)
      for (int x = 20; x < 420; ++x) n += img.pixel(x, y)[0] > 240 && img.pixel(x, y)[1] > 240;
    return n;
  };
  renderer_->set_render_scale(1.0f);
  const PixelImage full = draw(small_scene(), ui);
  const int full_text = white_text(full);
  ASSERT_GT(full_text, 300);
  for (float scale : {0.75f, 2.0f / 3.0f, 0.5f}) {
    renderer_->set_render_scale(scale);
    const PixelImage img = draw(small_scene(), ui);
    ASSERT_EQ(img.width, 640) << scale;
    ASSERT_EQ(img.height, 360) << scale;
    double diff = 0;
    int n = 0;
    for (int y = 80; y < 360; y += 3)
      for (int x = 0; x < 640; x += 3, ++n)
        for (int k = 0; k < 3; ++k) diff += std::abs(img.pixel(x, y)[k] - full.pixel(x, y)[k]);
    EXPECT_LT(diff / (3.0 * n), 12.0) << "scale " << scale << ": the same scene, only softer";
    EXPECT_NEAR(white_text(img), full_text, full_text * 0.05) << "scale " << scale << ": text drawn at full size";
  }
}

/// Mean brightness of a screen region.
float mean_luma(const PixelImage& img, int x0, int y0, int x1, int y1) {
  double sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += Luma{}(img.pixel(x, y));
  return float(sum / ((x1 - x0) * (y1 - y0)));
}

TEST_F(GlRendererTest, AStandingBoxShadowsTheGroundAwayFromTheLightAndAFlatSlabDoesNot) {
  // Looking straight down on a light ground; the light travels towards -x.
  auto scene = [](MeshShape shape, Vec3 scale) {
    RenderList s;
    s.light.direction = normalize(Vec3{-1, -1, 0});
    s.add(MeshShape::Plane, {0, 0, 0}, {60, 1, 60}, {{0.9f, 0.9f, 0.9f, 1}});
    s.add(shape, {0, scale.y * 0.5f, 0}, scale, {{0.9f, 0.9f, 0.9f, 1}});
    s.camera.position = {0, 20, 0};
    s.camera.rotation = Quat::look_rotation(Vec3{0, -1, 0}, Vec3{0, 0, 1});
    return s;
  };
  const PixelImage tall = draw(scene(MeshShape::Box, {2, 3, 2}), {});
  write_png(RW_TEST_OUTPUT_DIR "/box_shadow.png", tall, nullptr);  // to look at
  EXPECT_EQ(renderer_->last_shadow_casters(), 1);
  // Screen x grows with world x here, about 15.6 px a metre on the ground;
  // the shadow reaches 3 m past the box's -x side (x -1 m, 304 px).
  const float shadow_side = mean_luma(tall, 262, 170, 298, 190);
  const float lit_side = mean_luma(tall, 342, 170, 378, 190);
  EXPECT_LT(shadow_side, lit_side * 0.8f) << "the ground on the box's far side from the light is in shadow";
  const PixelImage flat = draw(scene(MeshShape::Box, {2, 0.1f, 2}), {});
  EXPECT_EQ(renderer_->last_shadow_casters(), 0);
  EXPECT_NEAR(mean_luma(flat, 262, 170, 298, 190), mean_luma(flat, 342, 170, 378, 190), 2.0f)
      << "a slab on the ground casts nothing";
}

TEST_F(GlRendererTest, AVehicleSitsOnADarkerPatchEvenUnderALightFromStraightAbove) {
  RenderList s;
  s.light.direction = {0, -1, 0};  // a cast shadow would hide right under the vehicle
  s.add(MeshShape::Plane, {0, 0, 0}, {60, 1, 60}, {{0.9f, 0.9f, 0.9f, 1}});
  s.camera.position = {0, 14, 0};
  s.camera.rotation = Quat::look_rotation(Vec3{0, -1, 0}, Vec3{0, 0, 1});
  const PixelImage bare = draw(s, {});
  s.add(MeshShape::Vehicle, {0, 0, 0}, Vec3::one(), {{0.9f, 0.3f, 0.1f, 1}});
  const PixelImage with_vehicle = draw(s, {});
  write_png(RW_TEST_OUTPUT_DIR "/contact_patch.png", with_vehicle, nullptr);  // to look at
  // Just beside the body (1.15..1.35 m from the middle, 22 px a metre on
  // the ground): the contact patch.
  const int x0 = 320 + 26, x1 = 320 + 32;
  EXPECT_LT(mean_luma(with_vehicle, x0, 170, x1, 190), mean_luma(bare, x0, 170, x1, 190) - 10)
      << "the ground darkens around the vehicle's footprint";
  EXPECT_NEAR(mean_luma(with_vehicle, 20, 20, 80, 80), mean_luma(bare, 20, 20, 80, 80), 1.0f)
      << "and nowhere far from it";
}

TEST_F(GlRendererTest, OnlyThingsThatStandUpCastShadows) {
  struct Case {
    MeshShape shape;
    Vec3 scale;
    bool emissive;
    float alpha;
    bool casts;
  };
  const Case cases[] = {
      {MeshShape::Box, {2, 2, 2}, false, 1, true},       {MeshShape::Box, {6, 0.1f, 20}, false, 1, false},
      {MeshShape::Vehicle, {1, 1, 1}, false, 1, true},   {MeshShape::Tree, {1, 1, 1}, false, 1, true},
      {MeshShape::Plane, {40, 1, 40}, false, 1, false},  {MeshShape::Marker, {2, 2, 2}, true, 1, false},
      {MeshShape::Arrow, {1, 1, 1}, false, 1, false},    {MeshShape::Box, {2, 2, 2}, true, 1, false},
      {MeshShape::Box, {2, 2, 2}, false, 0.5f, false},   {MeshShape::StreetLamp, {1, 1, 1}, false, 1, true},
  };
  for (const Case& c : cases) {
    RenderList s;
    s.camera.position = {0, 5, -10};
    MaterialDesc m{{0.8f, 0.8f, 0.8f, 1}};
    m.emissive = c.emissive;
    m.alpha = c.alpha;
    s.add(c.shape, {0, 0, 5}, c.scale, m);
    s.add(c.shape, {0, 0, 400}, c.scale, m);  // beyond the shadows' reach
    draw(s, {});
    EXPECT_EQ(renderer_->last_shadow_casters(), c.casts ? 1 : 0) << mesh_shape_name(c.shape);
  }
}

TEST_F(GlRendererTest, TheSunShinesWhereTheLightComesFromAndTheSkyIsBlueElsewhere) {
  RenderList s;
  s.light.direction = normalize(Vec3{0, -0.5f, 1});  // from low in the -z sky
  s.camera.position = {0, 2, 0};
  s.camera.rotation = Quat::look_rotation(-s.light.direction);
  const PixelImage at_sun = draw(s, {});
  write_png(RW_TEST_OUTPUT_DIR "/sun.png", at_sun, nullptr);  // to look at
  const uint8_t* sun = at_sun.pixel(320, 180);
  EXPECT_GT(std::min({sun[0], sun[1], sun[2]}), 220) << "the sun's disc is near white";
  s.camera.rotation = Quat::look_rotation(normalize(Vec3{0, 0.6f, 1}));  // up and away from it
  const PixelImage away = draw(s, {});
  const uint8_t* sky = away.pixel(320, 60);
  EXPECT_GT(sky[2], sky[0] + 30) << "blue sky away from the sun";
}

TEST_F(GlRendererTest, DistantRidgesShowAboveTheHorizonDarkerThanTheHaze) {
  RenderList s;
  s.camera.position = {0, 2, 0};
  s.camera.rotation = Quat::identity();  // level, along +z: the horizon across the middle
  const PixelImage img = draw(s, {});
  write_png(RW_TEST_OUTPUT_DIR "/ridges.png", img, nullptr);  // to look at
  // Just above the horizon (the middle row) most columns are hill, darker
  // than the haze that the clear colour leaves below it.
  const float haze = Luma{}(img.pixel(320, 300));
  int darker = 0;
  for (int x = 0; x < 640; x += 8) darker += Luma{}(img.pixel(x, 176)) < haze - 15;
  EXPECT_GT(darker, 50) << "ridges across most of the view";
}

TEST_F(GlRendererTest, ParticlesAreSoftCameraFacingSpecksInOneDrawHiddenBehindWhatStandsBeforeThem) {
  RenderList s;
  s.camera.position = {0, 1, -5};  // looking along +z at a dark wall
  s.add(MeshShape::Box, {0, 1, 3}, {30, 10, 0.2f}, {{0.05f, 0.05f, 0.05f, 1}});
  s.add(MeshShape::Box, {1.5f, 1, -2}, {0.6f, 0.6f, 0.1f}, {{0.05f, 0.05f, 0.05f, 1}});  // before x 2.5 m
  const PixelImage bare = draw(s, {});
  const int calls_without = renderer_->last_draw_calls();
  for (int i = 0; i < 40; ++i) s.particles.push_back({{-1.0f + i * 0.05f, 1, 0}, 0.6f, {1, 1, 1, 0.9f}});
  s.particles.push_back({{2.5f, 1, 0}, 0.3f, {1, 1, 1, 0.9f}});
  const PixelImage img = draw(s, {});
  EXPECT_EQ(renderer_->last_draw_calls(), calls_without + 1) << "one draw for every particle";
  // A white band across the middle (-1..1 m at 5 m: about 230..410 px), soft at its rim.
  EXPECT_GT(Luma{}(img.pixel(320, 180)), Luma{}(bare.pixel(320, 180)) + 100);
  EXPECT_LT(Luma{}(img.pixel(320, 155)), Luma{}(img.pixel(320, 180)) - 40) << "fading towards the rim";
  const int hidden_x = int(320 + 2.5f / (5 * std::tan(30 * kDegToRad) * 640 / 360) * 320);
  EXPECT_LT(Luma{}(img.pixel(hidden_x, 180)), 40) << "behind the small box";
  EXPECT_EQ(img.pixel(hidden_x, 180)[0], bare.pixel(hidden_x, 180)[0]);
}

TEST_F(GlRendererTest, PassTimingNamesEveryPassOnlyWhileItIsOn) {
  draw(small_scene(), {});
  EXPECT_EQ(renderer_->pass_timing_summary(), "");
  renderer_->set_pass_timing(true);
  for (int i = 0; i < 3; ++i) draw(small_scene(), {});
  renderer_->set_pass_timing(false);
  draw(small_scene(), {});
  const std::string summary = renderer_->pass_timing_summary();
  for (const char* pass :
       {"prepare ", "opaque ", "shadows ", "sky ", "blended ", "particles ", "upscale ", "ui ", "total "})
    EXPECT_NE(summary.find(pass), std::string::npos) << pass << " in " << summary;
  EXPECT_NE(summary.find("over 3 frames"), std::string::npos) << summary;
}

/// A count as the summary writes it ("12", "60.1k", "1.60M"; a trailing
/// comma is left out).
double amount_read(std::string n) {
  if (!n.empty() && n.back() == ',') n.pop_back();
  double unit = 1;
  if (!n.empty() && n.back() == 'k') unit = 1e3;
  if (!n.empty() && n.back() == 'M') unit = 1e6;
  return std::atof(n.c_str()) * unit;
}

/// The count written before ` what` among the bracketed counts that follow
/// `pass` in a pass timing summary ("opaque 1.20 ms [3 draws, ...]"); k and
/// M suffixes read as thousands and millions; -1 when it is not there.
double pass_count(const std::string& summary, const std::string& pass, const std::string& what) {
  const size_t open = summary.find(pass + " ");
  const size_t start = open == std::string::npos ? open : summary.find('[', open);
  const size_t end = start == std::string::npos ? start : summary.find(']', start);
  if (end == std::string::npos) return -1;
  const std::string counts = summary.substr(start + 1, end - start - 1) + ",";
  const size_t at = counts.find(" " + what + ",");
  if (at == std::string::npos) return -1;
  const size_t from = counts.rfind(' ', at - 1) == std::string::npos ? 0 : counts.rfind(' ', at - 1) + 1;
  return amount_read(counts.substr(from, at - from));
}

TEST_F(GlRendererTest, PassTimingCountsWhatEachPassAskedOfTheDriver) {
  // Three opaque shapes (ground, box, vehicle) in one instanced draw each,
  // nothing blended, one UI draw for the text; the opaque pass writes about
  // the window's lower half and the box stands up, so it casts a shadow.
  UiDrawList ui;
  ui.add_text({20, 20, 400, 40}, "Surface the road", 28, {1, 1, 1, 1});
  renderer_->set_pass_timing(true);
  for (int i = 0; i < 3; ++i) draw(small_scene(), ui);
  const std::string summary = renderer_->pass_timing_summary();
  EXPECT_EQ(pass_count(summary, "opaque", "draws"), 3) << summary;
  EXPECT_GT(pass_count(summary, "opaque", "tris"), 12) << summary;
  EXPECT_GE(pass_count(summary, "opaque", "changes"), 2) << "program and vertex array: " << summary;
  EXPECT_GT(pass_count(summary, "opaque", "px"), 640 * 360 / 4) << summary;
  EXPECT_GE(pass_count(summary, "opaque", "shaded"), pass_count(summary, "opaque", "px")) << summary;
  EXPECT_GE(pass_count(summary, "shadows", "draws"), 1) << summary;
  EXPECT_EQ(pass_count(summary, "blended", "draws"), 0) << summary;
  EXPECT_EQ(pass_count(summary, "blended", "px"), 0) << summary;
  EXPECT_EQ(pass_count(summary, "ui", "draws"), 1) << summary;
  EXPECT_EQ(pass_count(summary, "ui", "B up"), 0) << "the same text is uploaded at the first frame only: " << summary;
}

TEST_F(GlRendererTest, PassTimingSplitsTheOpaquePassByShapeMostShadedFirst) {
  renderer_->set_pass_timing(true);
  for (int i = 0; i < 3; ++i) draw(small_scene(), {});
  const std::string summary = renderer_->pass_timing_summary();
  const std::string head = "opaque by shape:";
  const size_t from = summary.find(head);
  ASSERT_NE(from, std::string::npos) << summary;
  const std::string split = summary.substr(from + head.size(), summary.find(';', from) - from - head.size());
  // " Plane 60.1k px 80.2k shaded, Vehicle ..." as (name, px, shaded).
  std::vector<std::tuple<std::string, double, double>> shapes;
  std::istringstream in(split);
  std::string name, px, px_word, shaded, shaded_word;
  while (in >> name >> px >> px_word >> shaded >> shaded_word)
    shapes.emplace_back(name, amount_read(px), amount_read(shaded));
  ASSERT_EQ(shapes.size(), 3u) << split;
  // The ground plane fills the lower half of the picture; the box and the
  // vehicle stand on it.
  EXPECT_EQ(std::get<0>(shapes[0]), "Plane") << split;
  double written = 0;
  for (size_t k = 0; k < shapes.size(); ++k) {
    const auto& [shape, shape_px, shape_shaded] = shapes[k];
    EXPECT_TRUE(shape == "Plane" || shape == "Box" || shape == "Vehicle") << split;
    EXPECT_GT(shape_px, 0) << shape;
    EXPECT_GE(shape_shaded, shape_px) << shape;
    if (k > 0) EXPECT_LE(shape_shaded, std::get<2>(shapes[k - 1])) << split;
    written += shape_px;
  }
  // The pass's own count is the sum of its draws' (each rounded as shown).
  EXPECT_NEAR(written, pass_count(summary, "opaque", "px"), pass_count(summary, "opaque", "px") * 0.01) << summary;
}

TEST_F(GlRendererTest, TheUiShowsEachFramesListWhetherItChangedOrNot) {
  // Its vertices are kept while the list and the window's size stay the
  // same, and built again when either changes.
  auto panel_at = [](float x) {
    UiDrawList ui;
    ui.add_rect({x, 100, 100, 100}, {1, 0, 0, 1});
    return ui;
  };
  auto red = [](const PixelImage& img, int x) {
    const uint8_t* p = img.pixel(x, 150);
    return p[0] > 230 && p[1] < 20 && p[2] < 20;
  };
  const RenderList scene = small_scene();
  PixelImage img = draw(scene, panel_at(50));
  EXPECT_TRUE(red(img, 100));
  img = draw(scene, panel_at(50));
  EXPECT_TRUE(red(img, 100)) << "unchanged";
  img = draw(scene, panel_at(400));
  EXPECT_FALSE(red(img, 100)) << "moved away";
  EXPECT_TRUE(red(img, 450));
  img = draw(scene, UiDrawList{});
  EXPECT_FALSE(red(img, 450)) << "gone";
  img = draw(scene, panel_at(400));
  EXPECT_TRUE(red(img, 450)) << "back";
  UiDrawList fade;
  fade.add_fade(1.0f, {1, 0, 0, 1});
  renderer_->set_viewport(320, 360);
  draw(scene, fade);
  renderer_->set_viewport(640, 360);
  img = draw(scene, fade);
  EXPECT_TRUE(red(img, 600)) << "the fade built again for the wider window";
}

TEST_F(GlRendererTest, OpaqueThingsAreDrawnNearestFirstSoThoseHiddenBehindWriteNoPixels) {
  // A far box listed before a near, larger one that hides it: drawn in list
  // order both would write their pixels; nearest first, the far one fails
  // the depth test everywhere.
  auto written = [&](bool with_far_box) {
    RenderList s;
    s.camera.position = {0, 1, -5};
    if (with_far_box) s.add(MeshShape::Box, {0, 1, 10}, {2, 2, 2}, {{0.2f, 0.8f, 0.2f, 1}});
    s.add(MeshShape::Box, {0, 1, 0}, {3, 3, 0.5f}, {{0.8f, 0.2f, 0.2f, 1}});
    renderer_->set_pass_timing(true);
    draw(s, {});
    const double px = pass_count(renderer_->pass_timing_summary(), "opaque", "px");
    renderer_->set_pass_timing(false);
    return px;
  };
  const double near_alone = written(false);
  ASSERT_GT(near_alone, 1000);
  EXPECT_NEAR(written(true), near_alone, near_alone * 0.01);
}

TEST_F(GlRendererTest, DistantRoundThingsDrawFewerTrianglesAndLookTheSame) {
  // A copse, balls, wheels and markers from 8 m out to the fog: with levels
  // of detail the frame draws far fewer triangles and shows the same
  // picture (outlines within half a pixel, shading alike).
  RenderList s;
  s.camera.position = {0, 2, 0};  // looking along +z
  s.camera.rotation = Quat::look_rotation(Vec3{0, -0.05f, 1});
  s.add(MeshShape::Plane, {0, 0, 100}, {400, 1, 400}, {{0.5f, 0.6f, 0.4f, 1}});
  for (int k = 0; k < 8; ++k) {
    const float z = 8.0f + 22.0f * k, x = (k % 2 ? 1.0f : -1.0f) * (3 + k);
    s.add(MeshShape::LeafyTree, {x, 0, z}, Vec3::one(), {{0.3f, 0.6f, 0.25f, 1}});
    s.add(MeshShape::Sphere, {-x * 0.5f, 0.6f, z + 4}, Vec3::one() * 1.2f, {{0.9f, 0.5f, 0.2f, 1}});
    s.add(MeshShape::Wheel, {x * 0.3f, 0.45f, z + 8}, Vec3::one() * 0.9f, {{0.7f, 0.7f, 0.7f, 1}},
          Quat::euler(0, 40, 0));
    MaterialDesc glow{{1, 0.8f, 0.1f, 1}};
    glow.emissive = true;
    s.add(MeshShape::Marker, {x * 0.7f, 0, z + 12}, Vec3::one(), glow);
  }
  renderer_->set_detail_levels(false);
  const PixelImage full = draw(s, {});
  const int64_t full_triangles = renderer_->last_opaque_triangles();
  renderer_->set_detail_levels(true);
  const PixelImage coarse = draw(s, {});
  const int64_t coarse_triangles = renderer_->last_opaque_triangles();
  write_png(RW_TEST_OUTPUT_DIR "/detail_levels.png", coarse, nullptr);  // to look at
  EXPECT_EQ(renderer_->last_drawn_instances(), 33);
  EXPECT_LT(coarse_triangles * 10, full_triangles * 8) << "the distant ones drop a fifth or more";
  int differ = 0;
  double diff = 0;
  for (int y = 0; y < full.height; ++y)
    for (int x = 0; x < full.width; ++x) {
      int d = 0;
      for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(full.pixel(x, y)[k] - coarse.pixel(x, y)[k]));
      differ += d > 24;
      diff += d;
    }
  const int pixels = full.width * full.height;
  EXPECT_LT(differ, pixels / 500) << "only a few outline pixels change";
  EXPECT_LT(diff / pixels, 0.5) << "and the shading stays the same";
}

TEST_F(GlRendererTest, ScreenshotOfTheSampleLevelIsWritten) {
  renderer_.reset();  // before its context goes
  window_.reset();
  open(WindowOptions{});
  std::string error;
  render(sample_level_scene(1.5f), sample_hud(1280, 720, 9));
  std::string path = std::string(RW_TEST_OUTPUT_DIR) + "/sample_level.png";
  std::remove(path.c_str());
  ASSERT_TRUE(renderer_->save_screenshot(path, &error)) << error;
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  unsigned char sig[8] = {};
  ASSERT_EQ(std::fread(sig, 1, 8, f), 8u);
  std::fclose(f);
  EXPECT_EQ(sig[1], 'P');
  EXPECT_EQ(sig[2], 'N');
  EXPECT_EQ(sig[3], 'G');
}

}  // namespace
}  // namespace rw::render
