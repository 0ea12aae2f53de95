// The window's built-in icon and the icon renders that are installed.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "engine/render/window_icon.h"

namespace rw::render {
namespace {

// A file that cannot be opened gives an empty vector, not an error here; the failure then surfaces
// in decode_png, which refuses empty input.
std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// For 128 this gives the "128x128" folder below RW_ICON_DIR.
std::string render_path(int size) {
  const std::string s = std::to_string(size);
  return std::string(RW_ICON_DIR) + "/" + s + "x" + s + "/io.github.roadworks.Roadworks.png";
}

uint8_t alpha(const PixelImage& image, int x, int y) { return image.pixel(x, y)[3]; }

TEST(WindowIcon, BuiltInIconIsTheInstalled128PixelRender) {
  // Compares decoded pixels, not file bytes, so a differently compressed PNG of the same picture
  // still matches.
  PixelImage built_in, installed;
  std::string error;
  ASSERT_TRUE(decode_png(builtin_icon_png(), built_in, &error)) << error;
  ASSERT_TRUE(decode_png(read_file(render_path(128)), installed, &error)) << error;
  EXPECT_EQ(built_in.width, 128);
  EXPECT_EQ(built_in.height, 128);
  EXPECT_EQ(built_in.rgba, installed.rgba);
}

class IconRender : public testing::TestWithParam<int> {};

TEST_P(IconRender, IsSquareOpaqueInsideAndTransparentAtTheRoundedCorners) {
  const int size = GetParam();
  PixelImage image;
  std::string error;
  ASSERT_TRUE(decode_png(read_file(render_path(size)), image, &error)) << error;
  ASSERT_EQ(image.width, size);
  ASSERT_EQ(image.height, size);
  const int last = size - 1;
  for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) EXPECT_EQ(alpha(image, x, y), 0);
  // The middles of the top, left and right edges and the centre: rounding may only touch the
  // corners.
  for (auto [x, y] : {std::pair{size / 2, 0}, {0, size / 2}, {size / 2, size / 2}, {last, size / 2}})
    EXPECT_EQ(alpha(image, x, y), 255);
  // A drawing, not a flat square: the road's grey and the grass's green are both there.
  bool grey = false, green = false;
  // Four bytes per pixel, in the order red, green, blue, alpha.
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    const int r = image.rgba[i], g = image.rgba[i + 1], b = image.rgba[i + 2];
    // For example 80, 84, 90 counts as grey: the channels differ by 4 and 6, and red lies between
    // 50 and 110. For green, 60, 140, 50 passes, as 140 is above both 100 and 110.
    grey |= std::abs(r - g) < 12 && std::abs(g - b) < 16 && r > 50 && r < 110;
    green |= g > r + 40 && g > b + 60;
  }
  EXPECT_TRUE(grey);
  EXPECT_TRUE(green);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconRender, testing::Values(64, 128, 256));

TEST(WindowIcon, DecodingRefusesWhatIsNotAPngImage) {
  const std::vector<unsigned char> png = read_file(render_path(64));
  ASSERT_GT(png.size(), 100u);
  const std::vector<std::vector<unsigned char>> cases = {
      {},                                                  // nothing
      {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'},       // text
      std::vector<unsigned char>(png.begin(), png.begin() + 40),  // cut short in the header
  };
  for (const auto& bytes : cases) {
    PixelImage image;
    std::string error;
    EXPECT_FALSE(decode_png(bytes, image, &error)) << bytes.size() << " bytes";
    EXPECT_FALSE(error.empty());
    // A refused input must also leave the image empty, so a caller cannot mistake it for a
    // picture.
    EXPECT_EQ(image.width, 0);
  }
}

}  // namespace
}  // namespace rw::render
