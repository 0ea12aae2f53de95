// SaveData: the player's progress record and its byte form in the save file.
//
// The file holds one SaveData object as an MS-NRBF stream (see state/nrbf.h)
// with the class name "SaveData" and the Int32 members "Level" then "Coins".
// The static Instance is not part of the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class SaveData {
 public:
  /// The record every scene reads and changes. Empty until the first scene
  /// controller of the run puts a new record there and loads the file; a load
  /// replaces the object, so a pointer taken earlier keeps the old values.
  static std::shared_ptr<SaveData> Instance;

  /// Highest unlocked level, counted from 1.
  std::int32_t Level = 1;
  /// Coin balance; may be negative in a file written by another tool.
  std::int32_t Coins = 0;
};

namespace rw {

/// The library name written into the stream's library record. Fixed for good:
/// files written by every version carry it, though the reader accepts any.
inline constexpr std::string_view kSaveLibraryName =
    "Roadworks.State, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

std::vector<std::uint8_t> encode_save_data(const SaveData& record);

struct SaveDataDecode {
  bool ok = false;
  /// Why the bytes are not a SaveData stream; empty when ok.
  std::string error;
  SaveData record;
  /// Bytes after the stream's end record (not damage, but worth a warning).
  std::size_t trailing_bytes = 0;
};

/// Accepts a stream of any library name; the class and its members must be
/// exactly those of SaveData, in order.
SaveDataDecode decode_save_data(std::span<const std::uint8_t> bytes);

}  // namespace rw
