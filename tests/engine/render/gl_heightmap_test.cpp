// The ground drawn from its own mesh: a Heightmap instance shows, its grass
// wears to the secondary colour by each vertex's dirt share, and the mesh's
// buffers follow the mesh the instance carries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "engine/engine.h"
#include "engine/heightmap.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/window.h"
#include "testing/virtual_display.h"

// Window and frames allocate in the GL driver: see gl_renderer_test.cpp.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace rw::render {
namespace {

class GlHeightmap : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(ensure_display(display_, &error)) << error;
    WindowOptions opt;
    opt.width_px = 320;
    opt.height_px = 200;
    if (__lsan_disable) __lsan_disable();
    window_ = Window::open(opt, &error);
    if (window_) renderer_ = GlRenderer::create(window_->drawable_width(), window_->drawable_height(), &error);
    if (__lsan_enable) __lsan_enable();
    ASSERT_TRUE(window_) << error;
    ASSERT_TRUE(renderer_) << error;
  }

  PixelImage draw(const RenderList& scene) {
    if (__lsan_disable) __lsan_disable();
    renderer_->render(scene, {});
    if (__lsan_enable) __lsan_enable();
    PixelImage img;
    std::string error;
    EXPECT_TRUE(renderer_->read_pixels(img, &error)) << error;
    return img;
  }

  /// Flat ground, all grass (dirt 0) on its -x half and bare (dirt 1) on its
  /// +x half, 40 m square, seen from above; grass green, dirt red.
  RenderList scene_with(std::shared_ptr<const MeshData> mesh) {
    RenderList s;
    s.sky.horizon = s.sky.zenith = {0, 0, 1, 1};
    s.camera.position = {0, 30, 0};
    s.camera.rotation = Quat::look_rotation(Vec3{0, -1, 0.001f});
    MeshInstance& m = s.add(MeshShape::Heightmap, {0, 0, 0}, {40, 1, 40}, {{0.1f, 0.9f, 0.1f, 1}});
    m.has_secondary = true;
    m.secondary.color = {0.9f, 0.1f, 0.1f, 1};
    m.mesh = std::move(mesh);
    return s;
  }

  std::shared_ptr<const MeshData> half_worn(float height) {
    Heightmap* h = engine_.create_object("Ground")->add_component<Heightmap>();
    h->columns = 4;
    h->rows = 2;
    h->heights.assign(8, height);
    h->dirt = {0, 0, 1, 1, 0, 0, 1, 1};
    return std::make_shared<const MeshData>(build_heightmap_mesh(*h));
  }

  Engine engine_;
  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<GlRenderer> renderer_;
};

/// Red minus green of a pixel: above 0 where dirt shows, below where grass does.
int worn(const PixelImage& img, int x, int y) {
  const uint8_t* p = img.pixel(x, y);
  return int(p[0]) - int(p[1]);
}

TEST_F(GlHeightmap, TheGroundShowsGrassWornToDirtWhereItsVerticesSay) {
  const PixelImage img = draw(scene_with(half_worn(0)));
  // Looking down with +z up the screen, +x is to the right.
  const int y = img.height / 2;
  const int grass = worn(img, img.width / 2 - 60, y), dirt = worn(img, img.width / 2 + 60, y);
  EXPECT_LT(grass, -80) << "grass half";
  EXPECT_GT(dirt, 80) << "dirt half";
  // Nothing of the sky's blue where the ground is.
  EXPECT_LT(img.pixel(img.width / 2, y)[2], 100);
}

TEST_F(GlHeightmap, ANewMeshIsDrawnInsteadOfTheOldOne) {
  draw(scene_with(half_worn(0)));
  // The same ground raised 20 m: nearer the camera, it fills more of the view.
  const PixelImage img = draw(scene_with(half_worn(20)));
  int sky = 0;
  for (int x = 0; x < img.width; x += 4) sky += img.pixel(x, 4)[2] > 200 && img.pixel(x, 4)[0] < 50;
  EXPECT_EQ(sky, 0) << "the raised ground covers the top row";
  const PixelImage low = draw(scene_with(half_worn(0)));
  int low_sky = 0;
  for (int x = 0; x < low.width; x += 4) low_sky += low.pixel(x, 4)[2] > 200 && low.pixel(x, 4)[0] < 50;
  EXPECT_GT(low_sky, 0) << "back down, the sky shows round it again";
}

TEST_F(GlHeightmap, DrawingOnlyTheChunksInViewLeavesTheFrameAsDrawingAll) {
  // A 1 km hilly ground in 16-cell chunks, seen low from one corner into the fog.
  Heightmap* h = engine_.create_object("Hills")->add_component<Heightmap>();
  h->columns = h->rows = 101;
  for (int j = 0; j < h->rows; ++j)
    for (int i = 0; i < h->columns; ++i)
      h->heights.push_back(3.0f * std::sin(0.21f * float(i)) * std::cos(0.17f * float(j)));
  auto chunked = std::make_shared<const MeshData>(build_heightmap_mesh(*h));
  ASSERT_GT(chunked->chunks.size(), 30u);
  auto whole = std::make_shared<MeshData>(*chunked);
  whole->chunks.clear();
  auto frame = [&](std::shared_ptr<const MeshData> mesh) {
    RenderList s = scene_with(std::move(mesh));
    s.instances[0].scale = {1000, 1, 1000};
    // Fog past the far plane: what is culled here is only what is out of view.
    s.sky = SkyDesc{};
    s.sky.fog_start_m = 4000;
    s.sky.fog_end_m = 5000;
    s.camera.position = {-480, 8, -480};
    s.camera.rotation = Quat::look_rotation(Vec3{-300, 0, -200} - s.camera.position);
    return draw(s);
  };
  const PixelImage all = frame(whole);
  const PixelImage culled = frame(chunked);
  ASSERT_EQ(all.rgba.size(), culled.rgba.size());
  int differ = 0;
  for (size_t k = 0; k < all.rgba.size(); ++k) differ += std::abs(int(all.rgba[k]) - int(culled.rgba[k])) > 2;
  EXPECT_EQ(differ, 0);
}

}  // namespace
// The ground has a program of its own (lit and matte, fog worked out per
// vertex): it must shade as the scene's program shades a flat shape of the
// same matte material, in clear air and in fog.
struct AirCase {
  const char* name;
  float fog_start_m, fog_end_m;
};

void PrintTo(const AirCase& c, std::ostream* os) { *os << c.name; }

class GroundShading : public GlHeightmap, public ::testing::WithParamInterface<AirCase> {};

TEST_P(GroundShading, TheGroundLooksAsAFlatShapeOfItsMaterialDoes) {
  Heightmap* h = engine_.create_object("Flat")->add_component<Heightmap>();
  h->columns = h->rows = 2;
  h->heights.assign(4, 0.0f);
  RenderList s;
  s.sky.horizon = s.sky.zenith = {0.8f, 0.85f, 0.9f, 1};
  s.sky.fog_start_m = GetParam().fog_start_m;
  s.sky.fog_end_m = GetParam().fog_end_m;
  s.camera.position = {0, 30, 0};
  s.camera.rotation = Quat::look_rotation(Vec3{0, -1, 0.001f});
  MaterialDesc matte{{0.55f, 0.6f, 0.3f, 1}};
  matte.shininess = 0;
  // The ground on +x (right of the screen), a plane of the same material on -x.
  s.add(MeshShape::Heightmap, {10, 0, 0}, {20, 1, 20}, matte).mesh =
      std::make_shared<const MeshData>(build_heightmap_mesh(*h));
  s.add(MeshShape::Plane, {-10, 0, 0}, {20, 1, 20}, matte);
  const PixelImage img = draw(s);
  // Mirrored pixels lie at the same view depth, so take the same fog.
  for (const int dx : {20, 60, 100})
    for (const int y : {img.height / 4, img.height / 2, img.height * 3 / 4}) {
      const uint8_t* ground = img.pixel(img.width / 2 + dx, y);
      const uint8_t* plane = img.pixel(img.width / 2 - 1 - dx, y);
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(ground[c], plane[c], 2) << "channel " << c << " at " << dx << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Air, GroundShading,
                         ::testing::Values(AirCase{"Clear", 500, 600}, AirCase{"Fog", 5, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace rw::render
