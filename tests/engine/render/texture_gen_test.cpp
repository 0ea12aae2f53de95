/*
 * Generates each surface texture and checks it by statistics instead of against stored images.
 * Every kind must be repeatable, correctly sized and seamless when tiled; chosen kinds are also
 * tested for their colour, gloss, paint or tread pattern. mean_of reduces an image to average
 * channels, which the look, comparison and half-size tests share, and pixel_diff measures the
 * steps between neighbours for the seam test. Thresholds are loose, so a texture can be retuned as
 * long as its character stays.
 */
#include "engine/render/texture_gen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace rw::render {
namespace {

// Averages run from 0 to 1; gloss is read from the alpha channel.
struct Mean {
  float r = 0, g = 0, b = 0, gloss = 0;
};

Mean mean_of(const TextureImage& img) {
  Mean m;
  size_t n = size_t(img.width) * img.height;
  for (size_t i = 0; i < n; ++i) {
    m.r += img.rgba[i * 4] / 255.0f;
    m.g += img.rgba[i * 4 + 1] / 255.0f;
    m.b += img.rgba[i * 4 + 2] / 255.0f;
    m.gloss += img.rgba[i * 4 + 3] / 255.0f;
  }
  return {m.r / n, m.g / n, m.b / n, m.gloss / n};
}

// Adds up the differences in red, green and blue on the 0 to 255 scale, so the largest result is
// 765; gloss in the alpha channel is not compared.
float pixel_diff(const TextureImage& img, int x0, int y0, int x1, int y1) {
  const uint8_t* a = img.pixel(x0, y0);
  const uint8_t* b = img.pixel(x1, y1);
  return float(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]));
}

class EveryTexture : public ::testing::TestWithParam<TextureKind> {};

TEST_P(EveryTexture, IsDeterministicAndSized) {
  TextureImage a = generate_texture(GetParam());
  TextureImage b = generate_texture(GetParam());
  EXPECT_EQ(a.width, kTextureSize_px);
  EXPECT_EQ(a.height, kTextureSize_px);
  ASSERT_EQ(a.rgba.size(), size_t(kTextureSize_px) * kTextureSize_px * 4);
  EXPECT_EQ(a.rgba, b.rgba);
}

TEST_P(EveryTexture, TilesWithoutASeam) {
  // Summed over a whole edge, the step across the wrap (last column to the
  // first) is no bigger than the biggest step between neighbouring columns
  // inside; a seam would stand out above all of them. Same for rows.
  TextureImage img = generate_texture(GetParam());
  int s = img.width;
  float across_u = 0, across_v = 0, max_u = 0, max_v = 0;
  for (int k = 0; k < s; ++k) {
    across_u += pixel_diff(img, s - 1, k, 0, k);
    across_v += pixel_diff(img, k, s - 1, k, 0);
  }
  // Stops one short of the end, because the step from the last column or row back to the first is
  // the wrap already measured above.
  for (int j = 0; j + 1 < s; ++j) {
    float step_u = 0, step_v = 0;
    for (int k = 0; k < s; ++k) {
      step_u += pixel_diff(img, j, k, j + 1, k);
      step_v += pixel_diff(img, k, j, k, j + 1);
    }
    max_u = std::max(max_u, step_u);
    max_v = std::max(max_v, step_v);
  }
  // The allowance is 10 percent plus one colour step per pixel along the edge. The second part
  // matters for flat textures, where the biggest inner step can be 0.
  EXPECT_LE(across_u, max_u * 1.1f + s);
  EXPECT_LE(across_v, max_v * 1.1f + s);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryTexture,
                         ::testing::Values(TextureKind::None, TextureKind::Asphalt, TextureKind::Mud,
                                           TextureKind::Tar, TextureKind::Carpet, TextureKind::PaintLines,
                                           TextureKind::Tracks, TextureKind::Grass, TextureKind::Concrete,
                                           TextureKind::Sand, TextureKind::Checker),
                         [](const auto& info) { return std::string(texture_kind_name(info.param)); });

TEST(TextureGen, EachSurfaceHasItsOwnLook) {
  struct Case {
    TextureKind kind;
    const char* what;
    std::function<bool(const Mean&)> holds;
  };
  // Each row pairs a kind with a condition on its average colour and the words to print when it
  // fails. Plain white can be compared exactly because 255 / 255 is 1 and small whole numbers add
  // up without rounding in a float.
  const Case cases[] = {
      {TextureKind::None, "plain white and matte", [](const Mean& m) { return m.r == 1 && m.b == 1 && m.gloss == 0; }},
      {TextureKind::Mud, "brown", [](const Mean& m) { return m.r > m.g && m.g > m.b && m.r > m.b + 0.1f; }},
      {TextureKind::Grass, "green", [](const Mean& m) { return m.g > m.r + 0.1f && m.g > m.b + 0.2f; }},
      {TextureKind::Tar, "very dark", [](const Mean& m) { return m.r < 0.15f && m.g < 0.15f; }},
      {TextureKind::Carpet, "grey", [](const Mean& m) { return std::fabs(m.r - m.g) < 0.03f && m.r > 0.25f; }},
      {TextureKind::Concrete, "light grey", [](const Mean& m) { return m.r > 0.5f && std::fabs(m.r - m.b) < 0.06f; }},
      {TextureKind::Sand, "beige", [](const Mean& m) { return m.r > 0.6f && m.r > m.b + 0.2f; }},
  };
  for (const Case& c : cases) {
    Mean m = mean_of(generate_texture(c.kind));
    EXPECT_TRUE(c.holds(m)) << texture_kind_name(c.kind) << " should be " << c.what << ": " << m.r << " " << m.g
                            << " " << m.b << " gloss " << m.gloss;
  }
}

TEST(TextureGen, FinishedRoadDiffersFromUnfinished) {
  Mean tar = mean_of(generate_texture(TextureKind::Tar));
  Mean carpet = mean_of(generate_texture(TextureKind::Carpet));
  Mean asphalt = mean_of(generate_texture(TextureKind::Asphalt));
  Mean mud = mean_of(generate_texture(TextureKind::Mud));
  EXPECT_GT(tar.gloss, carpet.gloss + 0.3f) << "fresh tar is glossy";
  EXPECT_GT(carpet.r, asphalt.r + 0.05f) << "the finished carpet is lighter and smoother";
  // Red minus blue measures how brown a surface is, whatever its brightness.
  EXPECT_GT(mud.r - mud.b, carpet.r - carpet.b + 0.1f);
}

TEST(TextureGen, PaintLinesHaveWhiteAndYellowPaint) {
  TextureImage img = generate_texture(TextureKind::PaintLines);
  int white = 0, yellow = 0;
  for (size_t i = 0; i < img.rgba.size(); i += 4) {
    int r = img.rgba[i], g = img.rgba[i + 1], b = img.rgba[i + 2];
    // White needs blue above 210 and yellow needs it below 60, so no pixel is counted as both.
    if (r > 220 && g > 220 && b > 210) ++white;
    if (r > 200 && g > 160 && b < 60) ++yellow;
  }
  // These are absolute pixel counts at the default texture size, so changing that size changes
  // what they demand.
  EXPECT_GT(white, 500);
  EXPECT_GT(yellow, 1000);
}

TEST(TextureGen, TrackTreadsChangeAlongTheScrollDirection) {
  // Bars lie across v: row averages swing, column averages barely move.
  TextureImage img = generate_texture(TextureKind::Tracks);
  int s = img.width;
  std::vector<float> rows(s, 0), cols(s, 0);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      float l = img.pixel(x, y)[0] / 255.0f;
      // Dividing each sample by s while adding leaves the average brightness of the row or column,
      // with no second pass.
      rows[y] += l / s;
      cols[x] += l / s;
    }
  // This is the standard deviation: the root of the mean squared distance from the average.
  auto spread = [](const std::vector<float>& v) {
    float m = 0, var = 0;
    for (float f : v) m += f / v.size();
    for (float f : v) var += (f - m) * (f - m) / v.size();
    return std::sqrt(var);
  };
  EXPECT_GT(spread(rows), spread(cols) * 2);
}

TEST(TextureGen, HalfSizeAveragesBlocksAndKeepsTheMeanColour) {
  TextureImage img = generate_texture(TextureKind::Mud);
  TextureImage half = half_size(img);
  ASSERT_EQ(half.width, img.width / 2);
  ASSERT_EQ(half.height, img.height / 2);
  for (int c = 0; c < 4; ++c) {
    // Pixel (3, 4) of the half-size image covers columns 6 and 7 and rows 8 and 9 of the full one.
    // Adding 2 before dividing by 4 rounds to the nearest value with halves going up: a sum of 9
    // gives 2 and a sum of 10 gives 3.
    int sum = img.pixel(6, 8)[c] + img.pixel(7, 8)[c] + img.pixel(6, 9)[c] + img.pixel(7, 9)[c];
    EXPECT_EQ(half.pixel(3, 4)[c], (sum + 2) / 4);
  }
  Mean a = mean_of(img), b = mean_of(half);
  EXPECT_NEAR(a.r, b.r, 0.01f);
  EXPECT_NEAR(a.gloss, b.gloss, 0.01f);
  // Halving again and again must end at a single pixel, 4 bytes, as a full mipmap chain does.
  TextureImage one = img;
  while (one.width > 1) one = half_size(one);
  EXPECT_EQ(one.rgba.size(), 4u);
}

TEST(TextureGen, SmallerSizesWork) {
  TextureImage img = generate_texture(TextureKind::Grass, 64);
  EXPECT_EQ(img.width, 64);
  EXPECT_EQ(img.rgba.size(), 64u * 64u * 4u);
  Mean m = mean_of(img);
  EXPECT_GT(m.g, m.r);
}

}  // namespace
}  // namespace rw::render
