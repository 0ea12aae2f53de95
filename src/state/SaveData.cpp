/*
 * Converts the progress record to and from the bytes of the save file, leaving the stream format
 * to nrbf and file access to the callers. Encoding and decoding share the class and member names
 * below, so changing one makes existing saves unreadable.
 */
#include "state/SaveData.h"

#include "state/nrbf.h"

std::shared_ptr<SaveData> SaveData::Instance;

namespace rw {
namespace {
constexpr std::string_view kClassName = "SaveData";
constexpr std::string_view kLevelMember = "Level";
constexpr std::string_view kCoinsMember = "Coins";
}  // namespace

std::vector<std::uint8_t> encode_save_data(const SaveData& record) {
  nrbf::ClassObject object;
  object.library_name = kSaveLibraryName;
  object.class_name = kClassName;
  object.members = {{std::string(kLevelMember), record.Level}, {std::string(kCoinsMember), record.Coins}};
  return nrbf::write_object(object);
}

SaveDataDecode decode_save_data(std::span<const std::uint8_t> bytes) {
  SaveDataDecode out;
  nrbf::ReadResult read = nrbf::read_object(bytes);
  if (!read.ok) {
    out.error = read.error;
    return out;
  }
  const nrbf::ClassObject& object = read.object;
  if (object.class_name != kClassName) {
    out.error = "the stream holds a \"" + object.class_name + "\", not a SaveData";
    return out;
  }
  // Members are matched by position as well as name, so the size test must come first to keep m[0]
  // and m[1] within the list.
  const auto& m = object.members;
  if (m.size() != 2 || m[0].name != kLevelMember || m[1].name != kCoinsMember) {
    std::string names;
    for (const auto& member : m) names += (names.empty() ? "" : ", ") + member.name;
    out.error = "SaveData members are (" + names + "), expected (Level, Coins)";
    return out;
  }
  out.ok = true;
  // Values are taken as stored; LoadProgress raises a Level below 1.
  out.record.Level = m[0].value;
  out.record.Coins = m[1].value;
  out.trailing_bytes = read.trailing_bytes;
  return out;
}

}  // namespace rw
