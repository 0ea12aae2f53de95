// utf8: the one UTF-8 decoder of the game's text (scene data, the save file,
// host messages, what the font draws), so that every reader agrees on what is
// malformed: a stray continuation byte, a truncated sequence, an overlong
// form, a UTF-16 surrogate, or a value past U+10FFFF. A malformed sequence
// decodes as U+FFFD and takes one byte, so a reader resumes on the next byte.
// Header only; no dependencies.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rw::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

/// One sequence read from a text.
struct Decoded {
  char32_t code_point = kReplacement;
  std::size_t length = 1;  // bytes taken, 1 to 4
  bool valid = false;      // false: malformed, code_point is U+FFFD
};

/// Decodes the sequence that starts at byte `i` of `s` (`i` < s.size()).
constexpr Decoded decode(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t extra = 0;
  char32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    code = lead & 0x07;
  } else {
    return {};
  }
  if (s.size() - i <= extra) return {};
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) return {};
    code = (code << 6) | (next & 0x3F);
  }
  constexpr char32_t kLowest[] = {0, 0x80, 0x800, 0x10000};
  if (code < kLowest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, extra + 1, true};
}

/// Decodes the sequence at `i` and moves `i` past it.
constexpr char32_t next(std::string_view s, std::size_t& i) {
  const Decoded d = decode(s, i);
  i += d.length;
  return d.code_point;
}

/// True when all of `s` is well-formed UTF-8.
constexpr bool is_valid(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const Decoded d = decode(s, i);
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

/// Appends `cp` encoded as UTF-8; a surrogate or a value past U+10FFFF
/// appends U+FFFD instead.
inline void append(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace rw::utf8
