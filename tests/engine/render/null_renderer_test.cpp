/*
 * Exercises the renderer that draws nothing and instead records what it was given, so that other
 * code can be tested without a graphics context. The tests hand it render lists and UI lists, then
 * read back counts, camera, texts, fade, sprites and viewport. Shape counts, texts and fade belong
 * to the last frame and are replaced by each render call, while the frame counter keeps rising.
 */
#include "engine/render/null_renderer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/sample_scene.h"

namespace rw::render {
namespace {

TEST(RenderScale, SnapsToTheNearestOfTheFourScalesAndTheNullRendererRecordsIt) {
  struct Case {
    float asked, kept;
  };
  const float two_thirds = 2.0f / 3.0f;
  // Values switch at the midpoints between neighbouring scales, about 0.583, 0.708 and 0.875: 0.58
  // goes down to 0.5, 0.7 to two thirds, and 0.9 up to 1. Requests outside the range take the
  // nearest end, and NaN, which compares false with everything, must still end at 0.5.
  const Case cases[] = {{1.0f, 1.0f},        {0.75f, 0.75f}, {two_thirds, two_thirds}, {0.5f, 0.5f},
                        {0.9f, 1.0f},        {0.8f, 0.75f},  {0.72f, 0.75f},           {0.7f, two_thirds},
                        {0.6f, two_thirds}, {0.58f, 0.5f},  {0.1f, 0.5f},             {3.0f, 1.0f},
                        {-1.0f, 0.5f},      {NAN, 0.5f}};
  for (const Case& c : cases) {
    NullRenderer r;
    EXPECT_EQ(r.render_scale(), 1.0f) << "full size until asked";
    EXPECT_EQ(r.automatic_render_scale(), 1.0f) << "and full size when the player leaves it to the program";
    r.set_render_scale(c.asked);
    EXPECT_EQ(r.render_scale(), c.kept) << "asked " << c.asked;
  }
}

TEST(NullRenderer, CountsTheShapesOfTheLastFrameOnly) {
  NullRenderer r;
  RenderList a;
  a.add(MeshShape::Box, {}, Vec3::one(), {});
  a.add(MeshShape::Box, {}, Vec3::one(), {});
  a.add(MeshShape::Marker, {}, Vec3::one(), {});
  r.render(a, {});
  EXPECT_EQ(r.count(MeshShape::Box), 2);
  EXPECT_EQ(r.count(MeshShape::Marker), 1);
  RenderList b;
  b.add(MeshShape::Arrow, {}, Vec3::one(), {});
  r.render(b, {});
  EXPECT_EQ(r.count(MeshShape::Box), 0);
  EXPECT_EQ(r.count(MeshShape::Arrow), 1);
  EXPECT_EQ(r.frames(), 2);
}

TEST(NullRenderer, KeepsTheLastCameraAndUi) {
  NullRenderer r;
  RenderList s;
  s.camera.position = {1, 2, 3};
  s.camera.fov_y_deg = 45;
  UiDrawList ui;
  ui.add_text({0, 0, 100, 30}, "Level Complete", 30, Color::white());
  ui.add_text({0, 40, 100, 30}, "0:09", 30, {1, 0, 0, 1});
  // Two fades in one frame must give 0.5, so they are not added up, which would give 0.75.
  ui.add_fade(0.25f);
  ui.add_fade(0.5f);
  r.render(s, ui);
  EXPECT_EQ(r.last_camera().position, (Vec3{1, 2, 3}));
  EXPECT_EQ(r.last_camera().fov_y_deg, 45);
  EXPECT_EQ(r.texts(), (std::vector<std::string>{"Level Complete", "0:09"}));
  // A part of a text is enough to match: "Complete" is found inside "Level Complete".
  EXPECT_TRUE(r.shows_text("Complete"));
  EXPECT_FALSE(r.shows_text("Failed"));
  EXPECT_FLOAT_EQ(r.fade_alpha(), 0.5f);
  // An empty UI list must clear the texts and the fade left by the frame before.
  r.render(s, {});
  EXPECT_TRUE(r.texts().empty());
  EXPECT_EQ(r.fade_alpha(), 0);
}

TEST(NullRenderer, MeasuresTextLikeTheFontAtlas) {
  NullRenderer r;
  std::string error;
  auto font = FontAtlas::load(&error);
  // ASSERT stops here when the font cannot be loaded, since font is dereferenced below.
  ASSERT_TRUE(font) << error;
  TextSize a = r.measure_text("Select vehicle", 28, true);
  TextSize b = font->measure("Select vehicle", 28, true);
  EXPECT_FLOAT_EQ(a.width_px, b.width_px);
  EXPECT_FLOAT_EQ(a.height_px, b.height_px);
}

TEST(NullRenderer, HasNoPixelsAndSaysSo) {
  NullRenderer r;
  r.render(sample_level_scene(0), sample_hud(1280, 720));
  PixelImage img;
  std::string error;
  EXPECT_FALSE(r.read_pixels(img, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(r.save_screenshot("/tmp/never_written.png", &error));
  EXPECT_EQ(r.renderer_string(), "null");
}

TEST(NullRenderer, NumbersSpritesAndRejectsMalformedOnes) {
  NullRenderer r;
  EXPECT_EQ(r.create_sprite(PixelImage{2, 2, std::vector<uint8_t>(16, 255)}), 0);
  EXPECT_EQ(r.create_sprite(PixelImage{1, 1, std::vector<uint8_t>(4, 0)}), 1);
  // A 2 by 2 image needs 2 * 2 * 4 = 16 bytes, so 3 are refused with -1, and the refused sprite
  // does not add to the count.
  EXPECT_EQ(r.create_sprite(PixelImage{2, 2, std::vector<uint8_t>(3, 0)}), -1);
  EXPECT_EQ(r.sprite_count(), 2);
}

TEST(NullRenderer, TracksTheViewportSize) {
  NullRenderer r(800, 600);
  EXPECT_EQ(r.viewport_width(), 800);
  r.set_viewport(1920, 1080);
  EXPECT_EQ(r.viewport_width(), 1920);
  EXPECT_EQ(r.viewport_height(), 1080);
}

TEST(SampleScene, HasALevelWorthOfInstances) {
  NullRenderer r;
  r.render(sample_level_scene(0, 40, 60), sample_hud(1280, 720));
  EXPECT_EQ(r.count(MeshShape::Box) >= 40, true);
  EXPECT_EQ(r.count(MeshShape::TrackedVehicle), 1);
  EXPECT_EQ(r.count(MeshShape::Marker), 1);
  EXPECT_GE(r.last_scene().instances.size(), 100u);
  EXPECT_TRUE(r.shows_text("0:42"));
}

}  // namespace
}  // namespace rw::render
