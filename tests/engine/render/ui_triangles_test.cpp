/*
 * Checks how a UI triangle list is turned into the flat float array of vertices: what is appended,
 * the layout of one vertex, and which input adds nothing.
 */
#include "engine/render/ui_triangles.h"

#include <gtest/gtest.h>

namespace rw::render {
namespace {

TEST(UiTriangles, WriteOneFlatUncutVertexPerCornerOfEachWholeTriangle) {
  std::vector<float> out{7};  // what was there stays
  // Four points make one whole triangle; the leftover {9, 9} must be dropped, so 3 vertices are
  // written.
  const UiTriangles t{{{1, 2}, {3, 4}, {5, 6}, {9, 9}}, {0.1f, 0.2f, 0.3f, 0.4f}};
  ASSERT_EQ(append_ui_triangles(t, out), 3u);
  ASSERT_EQ(out.size(), 1 + 3u * kUiVertexFloats);
  EXPECT_EQ(out[0], 7);
  for (int v = 0; v < 3; ++v) {
    // The 1 skips the float that was in the array beforehand.
    const float* f = out.data() + 1 + v * kUiVertexFloats;
    EXPECT_EQ(f[0], t.vertices[size_t(v)].x);
    EXPECT_EQ(f[1], t.vertices[size_t(v)].y);
    EXPECT_EQ((std::vector<float>(f + 4, f + 8)), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    // Centred at the vertex with a huge half size: the rounded-rect cut keeps it.
    EXPECT_EQ(f[8], 0);
    EXPECT_GE(f[10], 1e5f);
    EXPECT_GE(f[11], 1e5f);
    EXPECT_EQ(f[12], 0) << "no corner radius";
    EXPECT_EQ(f[13], 0) << "flat colour mode";
  }
}

TEST(UiTriangles, TransparentOrTooFewVerticesWriteNothing) {
  std::vector<float> out;
  // An alpha of 0 would draw nothing, so even a complete triangle is skipped.
  EXPECT_EQ(append_ui_triangles({{{0, 0}, {1, 0}, {0, 1}}, {1, 1, 1, 0}}, out), 0u);
  EXPECT_EQ(append_ui_triangles({{{0, 0}, {1, 0}}, {1, 1, 1, 1}}, out), 0u);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace rw::render
