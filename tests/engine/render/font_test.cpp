/*
 * Checks loading a font atlas, measuring and wrapping text, and laying it out as glyph quads. Most
 * tests share one atlas, loaded before the first of them and freed after the last, and only query
 * it. Expected widths come from the atlas's own measure(), so the checks compare results with each
 * other and do not depend on exact glyph metrics. The load failures need no shared atlas and run
 * as plain tests.
 */
#include "engine/render/font.h"

#include <gtest/gtest.h>

namespace rw::render {
namespace {

class FontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    // release() hands ownership to the static pointer, so TearDownTestSuite has to delete it.
    font_ = FontAtlas::load(&error).release();
    ASSERT_NE(font_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete font_;
    font_ = nullptr;
  }
  static FontAtlas* font_;
};
FontAtlas* FontTest::font_ = nullptr;

TEST(FontLoad, MissingFileFailsNamingThePath) {
  std::string error;
  EXPECT_EQ(FontAtlas::load(&error, "/nonexistent/Font.ttf"), nullptr);
  EXPECT_NE(error.find("/nonexistent/Font.ttf"), std::string::npos);
}

// The text file is passed for both paths, so neither falls back to its default font.
TEST(FontLoad, FileThatIsNoFontFails) {
  std::string error;
  EXPECT_EQ(FontAtlas::load(&error, "/etc/hostname", "/etc/hostname"), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST_F(FontTest, AtlasHoldsGlyphCoverage) {
  const auto& px = font_->atlas_pixels();
  // One coverage byte per pixel. Converting the width first makes the product a size_t, matching
  // size().
  ASSERT_EQ(px.size(), size_t(font_->atlas_width()) * font_->atlas_height());
  size_t inked = 0;
  for (uint8_t v : px) inked += v > 128;
  EXPECT_GT(inked, 10000u);
}

TEST_F(FontTest, WidthGrowsWithTextAndScalesWithSize) {
  float w1 = font_->measure("W", 30).width_px;
  float w2 = font_->measure("WW", 30).width_px;
  EXPECT_GT(w1, 10);
  EXPECT_NEAR(w2, 2 * w1, 0.5f);
  // Across baked sizes the width stays proportional to the size.
  for (float px : {12.0f, 20.0f, 34.0f, 50.0f, 90.0f}) {
    float w = font_->measure("Level complete", px).width_px;
    // Compares width per unit of size. The tolerance of 0.35 allows about 4 px at size 12 and 31
    // px at size 90.
    EXPECT_NEAR(w / px, font_->measure("Level complete", 34).width_px / 34, 0.35f) << px;
  }
  EXPECT_EQ(font_->measure("", 30).width_px, 0);
}

TEST_F(FontTest, BoldIsWiderThanRegular) {
  EXPECT_GT(font_->measure("Retry level", 30, true).width_px, font_->measure("Retry level", 30, false).width_px);
}

// A line is between 1 and 1.5 times the text size. Height adds up over the lines, while width is
// that of the widest one, here "three", and not the sum.
TEST_F(FontTest, HeightCountsLines) {
  float line = font_->line_height(24);
  EXPECT_GE(line, 24);
  EXPECT_LT(line, 36);
  EXPECT_FLOAT_EQ(font_->measure("one", 24).height_px, line);
  TextSize three = font_->measure("one\ntwo\nthree", 24);
  EXPECT_FLOAT_EQ(three.height_px, 3 * line);
  EXPECT_FLOAT_EQ(three.width_px, font_->measure("three", 24).width_px);
}

TEST_F(FontTest, WrappingKeepsEveryLineWithinTheWidthAndEveryWord) {
  std::string text = "Drive over the muddy road patches to surface them before the time runs out";
  float max_w = 220;
  std::vector<std::string> lines = font_->break_lines(text, 24, false, max_w);
  ASSERT_GT(lines.size(), 2u);
  std::string joined;
  for (const std::string& l : lines) {
    EXPECT_LE(font_->measure(l, 24).width_px, max_w) << l;
    // Rejoining with single spaces gives back the text only if each break replaced exactly one
    // space and lost no word.
    joined += (joined.empty() ? "" : " ") + l;
  }
  EXPECT_EQ(joined, text);
}

// The long word needs at least two lines at 80 px, and "ok" after the newline makes a third.
TEST_F(FontTest, WrappingCutsAWordLongerThanTheLineAndKeepsNewlines) {
  std::vector<std::string> lines = font_->break_lines("Supercalifragilistic\nok", 24, false, 80);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.back(), "ok");
  std::string word;
  // Leaves out the last line, "ok". The pieces are joined with nothing between them, so an added
  // hyphen would fail the comparison.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_LE(font_->measure(lines[i], 24).width_px, 80);
    word += lines[i];
  }
  EXPECT_EQ(word, "Supercalifragilistic");
}

TEST_F(FontTest, LayoutAlignsWithinTheRect) {
  UiRect r{100, 50, 400, 80};
  struct Case {
    TextAlign align;
    float expected_left;
  };
  float w = font_->measure("Play", 32).width_px;
  // The rect runs from 100 to 500. For a text 60 px wide the expected left edges would be 100, 270
  // and 440.
  const Case cases[] = {{TextAlign::Left, 100}, {TextAlign::Centre, 100 + (400 - w) / 2}, {TextAlign::Right, 500 - w}};
  for (const Case& c : cases) {
    std::vector<GlyphQuad> q = font_->layout({r, "Play", 32, Color::white(), c.align});
    ASSERT_EQ(q.size(), 4u);
    // Glyph ink starts a little right of the pen (side bearing).
    EXPECT_NEAR(q.front().x0, c.expected_left, 4) << int(c.align);
    EXPECT_LE(q.back().x1, c.expected_left + w + 1);
    float top = 1e9f, bottom = -1e9f;
    for (const GlyphQuad& g : q) top = std::min(top, g.y0), bottom = std::max(bottom, g.y1);
    EXPECT_GT(top, r.y);
    EXPECT_LT(bottom, r.y + r.height);
    // The ink's middle must lie within 8 px of the rect's middle, y = 50 + 40 = 90.
    EXPECT_NEAR((top + bottom) / 2, r.y + r.height / 2, 8);
  }
}

// A space widens the text but yields no quad, so "a b" gives two. The three bytes \xE4\xB8\xAD are
// one UTF-8 code point and must measure as one question mark, not three.
TEST_F(FontTest, SpacesMakeNoQuadsAndUnknownCodePointsDrawAsQuestionMarks) {
  EXPECT_EQ(font_->layout({{0, 0, 300, 40}, "a b", 20}).size(), 2u);
  EXPECT_FLOAT_EQ(font_->measure("\xE4\xB8\xAD", 20).width_px, font_->measure("?", 20).width_px);
  EXPECT_NE(font_->measure("\u2605", 20).width_px, font_->measure("?", 20).width_px) << "stars are baked";
}

}  // namespace
}  // namespace rw::render
