// nrbf: the MS-NRBF binary object stream, for one class object whose members
// are all 32-bit signed integers (the shape of the save record).
//
// Stream layout, in order: serialization header (record 0: root id 1, header
// id -1, version 1.0), binary library (record 12: library id, name),
// class-with-members-and-types (record 5: object id 1, class name, member
// count, member names, binary type Primitive (0) per member, primitive type
// Int32 (8) per member, library id), the member values as int32 little-endian
// without record headers, message end (record 11). Texts are a 7-bit
// variable-length byte count (at most 5 bytes) followed by UTF-8.
//
// The reader is fed files from disk: it checks every field, never reads past
// the input, runs in time linear in the input and rejects lengths that cannot
// belong to this record. It accepts any library id and name, so streams of the
// same record from other writers load too. Bytes after the message end are
// not read; their count is reported so the caller can warn.
// Standard library only (the fuzzer builds this file alone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace rw::nrbf {

/// Longest text the reader accepts, in bytes (names of classes, members and
/// libraries are far shorter).
inline constexpr std::size_t kMaxTextBytes = 4096;
/// Most members the reader accepts.
inline constexpr std::int32_t kMaxMembers = 256;

struct Int32Member {
  std::string name;
  std::int32_t value = 0;
  bool operator==(const Int32Member&) const = default;
};

struct ClassObject {
  std::string library_name;
  std::string class_name;
  std::vector<Int32Member> members;
  bool operator==(const ClassObject&) const = default;
};

/// The stream for `object`, with library id 2 and object id 1.
std::vector<std::uint8_t> write_object(const ClassObject& object);

struct ReadResult {
  bool ok = false;
  /// What was wrong and at which byte offset; empty when ok.
  std::string error;
  ClassObject object;
  /// Bytes after the message-end record.
  std::size_t trailing_bytes = 0;
};

ReadResult read_object(std::span<const std::uint8_t> bytes);

}  // namespace rw::nrbf
