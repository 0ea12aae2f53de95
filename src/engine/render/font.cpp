/*
 * Bakes glyphs of a regular and a bold TrueType file into one coverage atlas, then measures, wraps
 * and places text from the baked metrics. load() fills the atlas and adds one Face per weight and
 * baked size; nothing changes them afterwards. Each later call picks a face with face(), works in
 * that face's pixels and scales by requested size over baked size. break_lines() measures with
 * line_width(), and layout() uses both, so wrapping and alignment agree on widths. A code point
 * without a glyph of its own counts and draws as '?' throughout.
 */
#include "engine/render/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "engine/utf8.h"

namespace rw::render {
namespace {

// Side of the square atlas, one byte per pixel (4,194,304 bytes). All six bakes, three sizes in
// two weights, must fit, or load() fails.
constexpr int kAtlasSize_px = 2048;
// Keep these ascending: load() stores the faces in this order and face() stops at the first one
// large enough.
constexpr float kBakedSizes_px[] = {18.0f, 34.0f, 68.0f};

// The characters baked into every face: 95 of ASCII, 96 of Latin-1 and 23 symbols, 214 in all. '?'
// must stay among them, as Face::find falls back to it. Each addition takes atlas room six times.
std::vector<int> code_points() {
  std::vector<int> cps;
  for (int c = 32; c < 127; ++c) cps.push_back(c);
  for (int c = 160; c < 256; ++c) cps.push_back(c);
  for (int c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2190, 0x2191,
                0x2192, 0x2193, 0x25B2, 0x25B6, 0x25BC, 0x25C0, 0x25CF, 0x2605, 0x2606, 0x2713, 0x2715, 0xFFFD})
    cps.push_back(c);
  return cps;
}

bool read_file(const std::string& path, std::vector<unsigned char>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An empty file counts as unreadable, so load() reports it like a missing one.
  return !out.empty();
}

}  // namespace

// One weight at one baked size. `chars` lies in the order of code_points(), which `index` maps
// back to; all lengths are in pixels at `size_px`, before scaling to the requested size.
struct FontAtlas::Face {
  float size_px = 0;
  bool bold = false;
  float ascent_px = 0, line_px = 0;
  std::vector<stbtt_packedchar> chars;
  std::unordered_map<uint32_t, int> index;  // code point -> chars position

  const stbtt_packedchar* find(uint32_t cp) const {
    auto it = index.find(cp);
    if (it == index.end()) it = index.find('?');
    return it == index.end() ? nullptr : &chars[it->second];
  }
};

// Defined here because destroying the face pointers needs the complete Face, which the header only
// declares.
FontAtlas::~FontAtlas() = default;

std::unique_ptr<FontAtlas> FontAtlas::load(std::string* error, const std::string& regular_path,
                                           const std::string& bold_path) {
  std::vector<unsigned char> files[2];
  const std::string* paths[2] = {&regular_path, &bold_path};
  for (int f = 0; f < 2; ++f)
    if (!read_file(*paths[f], files[f])) {
      if (error) *error = "cannot read font " + *paths[f];
      return nullptr;
    }
  std::unique_ptr<FontAtlas> atlas(new FontAtlas());
  atlas->atlas_w_ = atlas->atlas_h_ = kAtlasSize_px;
  atlas->atlas_.assign(size_t(kAtlasSize_px) * kAtlasSize_px, 0);
  stbtt_pack_context pc;
  // One pixel of padding keeps linear filtering from picking up a neighbouring glyph. Once this
  // succeeds, every way out must call stbtt_PackEnd, which frees the packer's memory.
  if (!stbtt_PackBegin(&pc, atlas->atlas_.data(), kAtlasSize_px, kAtlasSize_px, 0, 1, nullptr)) {
    if (error) *error = "cannot start the glyph atlas";
    return nullptr;
  }
  std::vector<int> cps = code_points();
  for (int f = 0; f < 2; ++f) {
    stbtt_fontinfo info;
    // stb_truetype trusts its input; only hand it files with a font signature.
    const unsigned char* d = files[f].data();
    bool signed_font = files[f].size() >= 256 &&
                       ((d[0] == 0 && d[1] == 1 && d[2] == 0 && d[3] == 0) || std::memcmp(d, "true", 4) == 0 ||
                        std::memcmp(d, "OTTO", 4) == 0);
    if (!signed_font || !stbtt_InitFont(&info, files[f].data(), stbtt_GetFontOffsetForIndex(files[f].data(), 0))) {
      stbtt_PackEnd(&pc);
      if (error) *error = "not a TrueType font: " + *paths[f];
      return nullptr;
    }
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    for (float size : kBakedSizes_px) {
      auto face = std::make_unique<Face>();
      face->size_px = size;
      face->bold = f == 1;
      float scale = stbtt_ScaleForPixelHeight(&info, size);
      face->ascent_px = ascent * scale;
      // 15% leading keeps wrapped lines apart.
      face->line_px = (ascent - descent + gap) * scale * 1.15f;
      face->ascent_px = face->ascent_px + (face->line_px - (ascent - descent + gap) * scale) * 0.5f;
      // Sized before its address is handed to the packer, which writes one entry per code point in
      // the order of `cps`.
      face->chars.resize(cps.size());
      stbtt_pack_range range{};
      range.font_size = size;
      range.array_of_unicode_codepoints = cps.data();
      range.num_chars = static_cast<int>(cps.size());
      range.chardata_for_range = face->chars.data();
      // Small sizes get horizontal oversampling for crisper scaled text.
      stbtt_PackSetOversampling(&pc, size < 40 ? 2 : 1, 1);
      if (!stbtt_PackFontRanges(&pc, files[f].data(), 0, &range, 1)) {
        stbtt_PackEnd(&pc);
        if (error) *error = "glyph atlas too small";
        return nullptr;
      }
      for (size_t k = 0; k < cps.size(); ++k) face->index[static_cast<uint32_t>(cps[k])] = static_cast<int>(k);
      atlas->faces_.push_back(std::move(face));
    }
  }
  stbtt_PackEnd(&pc);
  return atlas;
}

// Takes the first face of the weight that reaches 95% of the wanted size, so slight enlarging is
// preferred to a much larger bake: 35 px needs 33.25 and uses 34, while 36 px needs 34.2 and uses
// 68. Above the largest bake, the last face seen is scaled up.
const FontAtlas::Face& FontAtlas::face(float size_px, bool bold) const {
  const Face* best = nullptr;
  for (const auto& f : faces_) {
    if (f->bold != bold) continue;
    best = f.get();
    if (f->size_px >= size_px * 0.95f) break;
  }
  return *best;
}

float FontAtlas::line_height(float size_px) const {
  const Face& f = face(size_px, false);
  return f.line_px * size_px / f.size_px;
}

// Sums the advances at baked size and scales once at the end. There is no kerning, so a line's
// width is the sum of its characters' widths.
float FontAtlas::line_width(std::string_view line, float size_px, bool bold) const {
  const Face& f = face(size_px, bold);
  float w = 0;
  for (size_t i = 0; i < line.size();) {
    const stbtt_packedchar* pc = f.find(utf8::next(line, i));
    if (pc) w += pc->xadvance;
  }
  return w * size_px / f.size_px;
}

// Greedy wrapping, paragraph by paragraph. Empty text still gives one empty line, and a final '\n'
// adds another, so callers get at least one line.
std::vector<std::string> FontAtlas::break_lines(std::string_view text, float size_px, bool bold,
                                                float max_width_px) const {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (max_width_px <= 0) {
      lines.emplace_back(para);
    } else {
      std::string current;
      size_t i = 0;
      while (i <= para.size()) {
        size_t sp = para.find(' ', i);
        std::string_view word = para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i);
        std::string candidate = current.empty() ? std::string(word) : current + " " + std::string(word);
        // The first word goes in even when too wide; the loop below then cuts it.
        if (current.empty() || line_width(candidate, size_px, bold) <= max_width_px) {
          current = std::move(candidate);
        } else {
          lines.push_back(current);
          current = std::string(word);
        }
        // A single word wider than the line is cut between code points.
        while (line_width(current, size_px, bold) > max_width_px && current.size() > 1) {
          size_t cut = 0, k = 0;
          while (k < current.size()) {
            size_t next = k;
            utf8::next(current, next);
            // The first code point is taken whatever its width, so each cut makes progress. With
            // 10 px letters and a limit of 35, "abcdefgh" becomes "abc", "def" and a remaining
            // "gh", which the next word may still join.
            if (cut > 0 && line_width(std::string_view(current).substr(0, next), size_px, bold) > max_width_px) break;
            cut = next;
            k = next;
          }
          if (cut == 0 || cut >= current.size()) break;
          lines.push_back(current.substr(0, cut));
          current = current.substr(cut);
        }
        if (sp == std::string_view::npos) break;
        i = sp + 1;
      }
      lines.push_back(current);
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

// Passes no width limit, so wrapping is not reflected: the height counts only the lines that '\n'
// makes.
TextSize FontAtlas::measure(std::string_view text, float size_px, bool bold) const {
  TextSize s;
  std::vector<std::string> lines = break_lines(text, size_px, bold, 0);
  for (const std::string& l : lines) s.width_px = std::max(s.width_px, line_width(l, size_px, bold));
  s.height_px = line_height(size_px) * lines.size();
  return s;
}

std::vector<GlyphQuad> FontAtlas::layout(const UiText& t) const {
  std::vector<GlyphQuad> quads;
  const Face& f = face(t.size_px, t.bold);
  float scale = t.size_px / f.size_px;
  std::vector<std::string> lines = break_lines(t.text, t.size_px, t.bold, t.wrap ? t.rect.width : 0);
  float line_px = f.line_px * scale;
  // Centres the whole block: two 20 px lines in a 100 px rect start 30 px down. A block taller
  // than the rect sticks out equally above and below.
  float top = t.rect.y + (t.rect.height - line_px * lines.size()) * 0.5f;
  for (size_t li = 0; li < lines.size(); ++li) {
    const std::string& line = lines[li];
    float w = line_width(line, t.size_px, t.bold);
    float x = t.rect.x;
    if (t.align == TextAlign::Centre) x += (t.rect.width - w) * 0.5f;
    if (t.align == TextAlign::Right) x += t.rect.width - w;
    float baseline = top + li * line_px + f.ascent_px * scale;
    // Pen positions are kept at baked size and scaled on output.
    float pen_x = 0, pen_y = 0;
    for (size_t i = 0; i < line.size();) {
      uint32_t cp = utf8::next(line, i);
      const stbtt_packedchar* pc = f.find(cp);
      if (!pc) continue;
      stbtt_aligned_quad q;
      int idx = static_cast<int>(pc - f.chars.data());
      // Advances pen_x as well as filling the quad, so it must run for spaces too, before they are
      // skipped. The quad's y is relative to the baseline and negative above it.
      stbtt_GetPackedQuad(f.chars.data(), atlas_w_, atlas_h_, idx, &pen_x, &pen_y, &q, 0);
      if (cp == ' ' || q.x1 <= q.x0) continue;
      quads.push_back({x + q.x0 * scale, baseline + q.y0 * scale, x + q.x1 * scale, baseline + q.y1 * scale, q.s0,
                       q.t0, q.s1, q.t1});
    }
  }
  return quads;
}

}  // namespace rw::render
