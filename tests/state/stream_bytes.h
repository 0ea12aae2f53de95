// Hand-written save streams for tests: the expected bytes are spelled out
// here, never produced by the writer under test.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

/// Appends raw bytes given as integers 0..255.
inline void put(Bytes& out, std::initializer_list<int> bytes) {
  for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
}
inline void put(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

/// A SaveData stream with one-byte name lengths; level and coins are given as
/// their four little-endian bytes so the test states the exact encoding.
inline Bytes save_stream(std::string_view library, std::initializer_list<int> level_le,
                         std::initializer_list<int> coins_le) {
  Bytes b;
  put(b, {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  put(b, {0x0C, 0x02, 0x00, 0x00, 0x00, static_cast<int>(library.size())});
  put(b, library);
  put(b, {0x05, 0x01, 0x00, 0x00, 0x00, 0x08});
  put(b, "SaveData");
  put(b, {0x02, 0x00, 0x00, 0x00, 0x05});
  put(b, "Level");
  put(b, {0x05});
  put(b, "Coins");
  put(b, {0x00, 0x00, 0x08, 0x08, 0x02, 0x00, 0x00, 0x00});
  put(b, level_le);
  put(b, coins_le);
  put(b, {0x0B});
  return b;
}

inline constexpr std::string_view kOurLibrary =
    "Roadworks.State, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
