// font: text measuring and layout from a baked glyph atlas (stb_truetype).
//
// DejaVu Sans regular and bold are baked at a few pixel sizes into one
// single-channel coverage atlas; text at other sizes scales the nearest baked
// size at or above it (or the largest). Covers ASCII, Latin-1 and a few
// symbols used by the UI (stars, arrows, ticks); other code points draw '?'.
// Pure C++: the GL renderer uploads the atlas, the NullRenderer only measures.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/render_list.h"

namespace rw::render {

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDefaultBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct TextSize {
  float width_px = 0;
  float height_px = 0;  // line count times line height
};

/// One glyph placed on screen: pixel rect (origin top-left) and atlas uv.
struct GlyphQuad {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
};

class FontAtlas {
 public:
  /// Reads and bakes both faces; null and `error` set when a file is missing
  /// or unreadable.
  static std::unique_ptr<FontAtlas> load(std::string* error, const std::string& regular_path = kDefaultFontPath,
                                         const std::string& bold_path = kDefaultBoldFontPath);
  ~FontAtlas();

  int atlas_width() const { return atlas_w_; }
  int atlas_height() const { return atlas_h_; }
  /// Coverage 0..255, row-major, top row first.
  const std::vector<uint8_t>& atlas_pixels() const { return atlas_; }

  float line_height(float size_px) const;
  /// Width of the longest line and the height of all lines ('\n' breaks).
  TextSize measure(std::string_view text, float size_px, bool bold = false) const;
  /// The lines the text breaks into: at '\n', and with a width > 0 also at
  /// spaces (or inside a word longer than the width).
  std::vector<std::string> break_lines(std::string_view text, float size_px, bool bold,
                                       float max_width_px) const;
  /// Glyph quads for a UiText: aligned in its rect, centred vertically.
  std::vector<GlyphQuad> layout(const UiText& text) const;

 private:
  FontAtlas() = default;
  struct Face;
  const Face& face(float size_px, bool bold) const;
  float line_width(std::string_view line, float size_px, bool bold) const;

  int atlas_w_ = 0, atlas_h_ = 0;
  std::vector<uint8_t> atlas_;
  std::vector<std::unique_ptr<Face>> faces_;
};

}  // namespace rw::render
