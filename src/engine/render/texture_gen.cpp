/*
 * Paints each TextureKind as a pure function of position: generate_texture walks the pixels,
 * passes the matching painter (u, v) and grid coordinates, and packs the returned colour and gloss
 * into bytes. Painters draw on two sources: tile_noise and fbm for smooth variation that wraps,
 * and hash01 on grid coordinates for fine grain. Each noise call in a painter has its own seed, so
 * its patterns do not line up with one another. half_size then makes one smaller mipmap level per
 * call.
 */
#include "engine/render/texture_gen.h"

#include <algorithm>
#include <cmath>

#include "engine/render/texel_hash.h"

namespace rw::render {
namespace {

// 24 bits fit a float's mantissa exactly, so the result spans 0 to 1 with both ends possible.
float hash01(uint32_t x, uint32_t y, uint32_t seed) { return (texel_hash(x, y, seed) & 0xffffff) / float(0xffffff); }

/// Value noise with a lattice of `cells` per image side that wraps, so the
/// image tiles. u, v in [0, 1).
float tile_noise(float u, float v, int cells, uint32_t seed) {
  float x = u * cells, y = v * cells;
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - x0, fy = y - y0;
  auto wrap = [cells](int i) { return static_cast<uint32_t>(((i % cells) + cells) % cells); };
  float a = hash01(wrap(x0), wrap(y0), seed), b = hash01(wrap(x0 + 1), wrap(y0), seed);
  float c = hash01(wrap(x0), wrap(y0 + 1), seed), d = hash01(wrap(x0 + 1), wrap(y0 + 1), seed);
  // Easing the fractions gives the blend zero slope at lattice points; plain linear weights would
  // show creases along the cell borders.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

/// Octaves of tile_noise, roughly in [0, 1].
float fbm(float u, float v, int cells, int octaves, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // The shifted cell count stays whole, so each octave still wraps, and the seed step gives each
    // octave its own lattice values. Dividing by norm at the end undoes the weights 0.5, 0.25,
    // 0.125 and so on.
    sum += tile_noise(u, v, cells << o, seed + o * 101) * amp;
    norm += amp;
    amp *= 0.5f;
  }
  return sum / norm;
}

struct Rgb {
  float r, g, b;
};
Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb mul(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
// e0 and e1 must differ, since their difference is the divisor.
float smoothstep(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

struct Texel {
  Rgb c;
  float gloss;
};

Texel asphalt(float u, float v, int size, float x, float y) {
  float grain = hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 11);
  float blotch = fbm(u, v, 4, 4, 12);
  float shade = 0.27f + 0.08f * (blotch - 0.5f) + 0.10f * (grain - 0.5f);
  // About 1.5% of grid cells pass this test. With grain 0.99 and blotch 0.5 the shade goes from
  // 0.319 to 0.439.
  if (grain > 0.985f) shade += 0.12f;  // light stone chips
  return {{shade, shade, shade * 1.03f}, 0.12f};
}

Texel carpet(float u, float v, int size, float x, float y) {
  // Felt: an even mid grey with fine grain and short matted fibres running
  // every way, matte.
  float grain = hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 21);
  float blotch = fbm(u, v, 4, 3, 22);
  // Dividing a coordinate makes neighbouring cells share a hash, which draws a short run instead
  // of a dot. The 512 keeps y - x, which can fall to about -255, positive before the cast; a
  // negative float cast to unsigned is undefined.
  float fibre_a = hash01(static_cast<uint32_t>(x + y) / 3, static_cast<uint32_t>(y - x + 512) / 1, 23);
  float fibre_b = hash01(static_cast<uint32_t>(x) / 1, static_cast<uint32_t>(y + x) / 4, 24);
  // Each hash passes 0.93 about 7% of the time, so roughly 14% of the cells carry a fibre.
  float fibres = std::max(fibre_a, fibre_b) > 0.93f ? 1.0f : 0.0f;
  float shade = 0.42f + 0.025f * (blotch - 0.5f) + 0.05f * (grain - 0.5f) - 0.05f * fibres;
  return {{shade, shade, shade * 1.02f}, 0.08f};
}

Texel mud(float u, float v, int size, float x, float y) {
  // Dark brown churned earth with two wheel ruts along v (the way vehicles
  // drive): wet, darker grooves between lighter ridges pushed up beside them.
  float n = fbm(u, v, 4, 5, 31);
  float detail = fbm(u, v, 16, 2, 32);
  Rgb dry{0.36f, 0.25f, 0.15f}, wet{0.22f, 0.14f, 0.08f}, puddle{0.12f, 0.1f, 0.08f};
  Rgb c = mix(dry, wet, smoothstep(0.35f, 0.65f, n));
  c = mul(c, 0.8f + 0.35f * detail);
  // Holding u at 0.5 makes the sway depend on v alone, at most 0.03 either way. As tile_noise
  // wraps in v, the ruts meet again at the tile's edge.
  float wobble = (tile_noise(0.5f, v, 4, 33) - 0.5f) * 0.06f;
  float groove_sum = 0;
  for (float centre : {0.28f, 0.72f}) {
    float d = std::fabs(u - centre - wobble);
    // The groove is full up to 0.03 from the rut's centre line and gone at 0.07. At d = 0.05 it is
    // 0.5; at d = 0.095 it is 0 while the ridge is 1, which brightens the soil by 30%.
    float groove = 1 - smoothstep(0.03f, 0.07f, d);
    float ridge = smoothstep(0.06f, 0.09f, d) * (1 - smoothstep(0.1f, 0.14f, d));
    c = mix(c, mul(wet, 0.7f), groove * 0.8f);
    c = mul(c, 1 + 0.3f * ridge);
    groove_sum += groove;
  }
  // Puddles start at n = 0.66, just past 0.65 where the soil is already fully wet, so they lie
  // inside wet ground.
  float p = smoothstep(0.66f, 0.7f, n);
  c = mix(c, puddle, p);
  // In a rut under a puddle this can reach 1.35; generate_texture clamps it when packing.
  return {c, 0.05f + 0.5f * std::min(groove_sum, 1.0f) + 0.8f * p};
}

Texel tar(float u, float v, int size, float x, float y) {
  // Fresh, still-wet tar: near black, glossy, with a faint sheen of lighter
  // streaks where it was spread across the road.
  float n = fbm(u, v, 8, 3, 41);
  // v * 4 runs over 0 to 4 on a lattice that wraps every 1, so the streak pattern repeats four
  // times along the tile and still closes at its edge.
  float streak = tile_noise(u, v * 4.0f, 2, 42);  // long across the road, short along it
  float shade = 0.05f + 0.04f * n + 0.03f * smoothstep(0.55f, 0.75f, streak);
  return {{shade, shade, shade * 1.1f}, 0.55f + 0.2f * n};
}

Texel paint_lines(float u, float v, int size, float x, float y) {
  // Fresh paint on dark bare asphalt: yellow edge lines along v and a white
  // dashed centre line (two dashes a tile), glossy while wet.
  float grain = hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 25);
  float blotch = fbm(u, v, 4, 3, 26);
  float shade = 0.09f + 0.03f * (blotch - 0.5f) + 0.04f * (grain - 0.5f);
  Texel t{{shade, shade, shade * 1.04f}, 0.1f};
  // Distance to the nearer side, so one test paints both edge lines. At 256 pixels the left line
  // covers x = 10 to 18.
  float edge = std::min(u, 1.0f - u);
  if (edge > 0.04f && edge < 0.075f) t = {{0.95f, 0.78f, 0.12f}, 0.6f};
  float dash = std::fmod(v * 2.0f, 1.0f);
  if (std::fabs(u - 0.5f) < 0.025f && dash < 0.55f) t = {{0.95f, 0.95f, 0.93f}, 0.6f};
  return t;
}

Texel tracks(float u, float v, int size, float x, float y) {
  // Eight tread bars a tile, across v; the scroll direction is v.
  float p = std::fmod(v * 8.0f, 1.0f);
  float bar = smoothstep(0.0f, 0.08f, p) * (1 - smoothstep(0.5f, 0.58f, p));
  float centre_groove = std::fabs(u - 0.5f) < 0.03f ? 0.6f : 1.0f;
  float grain = hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 51);
  float shade = (0.13f + 0.16f * bar) * centre_groove + 0.03f * grain;
  return {{shade, shade, shade}, 0.25f * bar};
}

Texel grass(float u, float v, int size, float x, float y) {
  float n = fbm(u, v, 4, 4, 61);
  // Three grid rows share one hash, so each blade is one cell wide and three long.
  float blade = hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y) / 3, 62);
  Rgb a{0.3f, 0.52f, 0.2f}, b{0.42f, 0.62f, 0.25f};
  Rgb c = mul(mix(a, b, n), 0.85f + 0.3f * blade);
  return {c, 0.04f};
}

Texel concrete(float u, float v, int size, float x, float y) {
  float n = fbm(u, v, 8, 3, 71);
  float speck = hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 72);
  float shade = 0.66f + 0.08f * (n - 0.5f) + 0.05f * (speck - 0.5f);
  // Slab joints at the tile edges and halfway.
  float ju = std::min(std::fabs(std::fmod(u * 2.0f + 0.5f, 1.0f) - 0.5f), 0.5f);
  float jv = std::min(std::fabs(std::fmod(v * 2.0f + 0.5f, 1.0f) - 0.5f), 0.5f);
  if (ju > 0.49f || jv > 0.49f) shade *= 0.7f;
  return {{shade, shade * 0.99f, shade * 0.96f}, 0.1f};
}

Texel sand(float u, float v, int size, float x, float y) {
  float n = fbm(u, v, 8, 4, 81);
  float grain = hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 82);
  Rgb c = mul(Rgb{0.82f, 0.72f, 0.5f}, 0.88f + 0.15f * n + 0.08f * grain);
  return {c, 0.03f};
}

Texel checker(float u, float v, int size, float x, float y) {
  // Eight squares a side is an even number, so colours keep alternating where tiles meet: column 7
  // and the next tile's column 0 differ.
  bool odd = (static_cast<int>(u * 8) + static_cast<int>(v * 8)) % 2;
  float s = odd ? 0.55f : 0.95f;
  return {{s, s, s}, 0.1f};
}

}  // namespace

TextureImage generate_texture(TextureKind kind, int size_px) {
  TextureImage img;
  img.width = img.height = size_px;
  img.rgba.resize(size_t(size_px) * size_px * 4);
  for (int y = 0; y < size_px; ++y)
    for (int x = 0; x < size_px; ++x) {
      // Sampling at pixel centres keeps u and v strictly between 0 and 1.
      float u = (x + 0.5f) / size_px, v = (y + 0.5f) / size_px;
      // Per-pixel hashes use coordinates scaled to a 256 grid so that grain
      // looks alike at every size.
      float gx = float(x) * 256 / size_px, gy = float(y) * 256 / size_px;
      // White and matte is what TextureKind::None keeps.
      Texel t{{1, 1, 1}, 0};
      switch (kind) {
        case TextureKind::None: break;
        case TextureKind::Asphalt: t = asphalt(u, v, size_px, gx, gy); break;
        case TextureKind::Mud: t = mud(u, v, size_px, gx, gy); break;
        case TextureKind::Tar: t = tar(u, v, size_px, gx, gy); break;
        case TextureKind::Carpet: t = carpet(u, v, size_px, gx, gy); break;
        case TextureKind::PaintLines: t = paint_lines(u, v, size_px, gx, gy); break;
        case TextureKind::Tracks: t = tracks(u, v, size_px, gx, gy); break;
        case TextureKind::Grass: t = grass(u, v, size_px, gx, gy); break;
        case TextureKind::Concrete: t = concrete(u, v, size_px, gx, gy); break;
        case TextureKind::Sand: t = sand(u, v, size_px, gx, gy); break;
        case TextureKind::Checker: t = checker(u, v, size_px, gx, gy); break;
      }
      uint8_t* p = &img.rgba[(size_t(y) * size_px + x) * 4];
      // Clamping comes before the cast because painters may exceed 1; 1.35 would otherwise become
      // 344, which does not fit a byte.
      auto to8 = [](float f) { return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
      p[0] = to8(t.c.r);
      p[1] = to8(t.c.g);
      p[2] = to8(t.c.b);
      p[3] = to8(t.gloss);
    }
  return img;
}

TextureImage half_size(const TextureImage& image) {
  TextureImage out;
  out.width = image.width / 2;
  out.height = image.height / 2;
  out.rgba.resize(size_t(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int c = 0; c < 4; ++c) {
        // Gloss in alpha is averaged like the colours. Adding 2 rounds to nearest: 1 + 2 + 2 + 2 =
        // 7 gives 2, where plain division would give 1.
        int sum = image.pixel(2 * x, 2 * y)[c] + image.pixel(2 * x + 1, 2 * y)[c] + image.pixel(2 * x, 2 * y + 1)[c] +
                  image.pixel(2 * x + 1, 2 * y + 1)[c];
        out.rgba[(size_t(y) * out.width + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
      }
  return out;
}

const char* texture_kind_name(TextureKind kind) {
  // The enum value is the index, so the names must follow TextureKind's order. A name too many
  // fails to compile, but one too few leaves a null entry.
  static const char* names[kTextureKindCount] = {"None",  "Asphalt", "Mud",      "Tar",  "Carpet", "PaintLines",
                                                 "Tracks", "Grass",  "Concrete", "Sand", "Checker"};
  int i = static_cast<int>(kind);
  return i >= 0 && i < kTextureKindCount ? names[i] : "?";
}

}  // namespace rw::render
