/*
 * Encodes and decodes one object with 32-bit integer members as a flat byte stream. write_object
 * pushes the records in a fixed order through Writer, and read_object walks the same order through
 * Reader, checking constants and keeping names and values. Reader remembers its first failure, so
 * read_object can run several reads in a row and test once before it relies on what they returned.
 * Either a whole object comes back, or an error text with an empty object.
 */
#include "state/nrbf.h"

#include <string_view>

#include "engine/utf8.h"

namespace rw::nrbf {
namespace {

enum RecordType : std::uint8_t {
  kSerializedStreamHeader = 0,
  kClassWithMembersAndTypes = 5,
  kMessageEnd = 11,
  kBinaryLibrary = 12,
};
constexpr std::uint8_t kBinaryTypePrimitive = 0;
constexpr std::uint8_t kPrimitiveInt32 = 8;
constexpr std::int32_t kRootId = 1;
constexpr std::int32_t kHeaderId = -1;
// Written by write_object only; the reader takes another positive id as long as it differs from
// the root id.
constexpr std::int32_t kLibraryId = 2;

class Writer {
 public:
  // The save record's stream is 140 bytes; one allocation covers it.
  Writer() { out_.reserve(160); }
  void byte(std::uint8_t b) { out_.push_back(b); }
  void int32(std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    // Shifting sends the low byte first whatever the host's byte order: 258 becomes 02 01 00 00,
    // and -1 becomes four FF bytes.
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  }
  // Writes the length seven bits at a time, low bits first, with the top bit set while more
  // follow. A length of 300 gives AC 02: the low seven bits 2C plus 80, then 2. The loop tests at
  // its end so that an empty text still writes its single 0 byte.
  void text(std::string_view s) {
    auto length = static_cast<std::uint32_t>(s.size());
    do {
      std::uint8_t b = length & 0x7F;
      length >>= 7;
      if (length != 0) b |= 0x80;
      out_.push_back(b);
    } while (length != 0);
    out_.insert(out_.end(), s.begin(), s.end());
  }
  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

// Reads from a bounded span; the first failure is kept and every later read
// fails too, so callers check once per record.
class Reader {
 public:
  // Holds a view and no copy, so the bytes must outlive the reader.
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  std::size_t offset() const { return pos_; }
  // Cannot wrap below zero, because pos_ moves forward only after a check that the bytes are
  // there.
  std::size_t remaining() const { return in_.size() - pos_; }

  void fail(std::string what) {
    if (error_.empty()) error_ = std::move(what) + " at byte " + std::to_string(pos_);
  }

  // Returns 0 on failure, which is also a valid byte, so only failed() tells the two apart.
  std::uint8_t byte(std::string_view what) {
    if (failed()) return 0;
    if (remaining() < 1) {
      fail("stream ends before " + std::string(what));
      return 0;
    }
    return in_[pos_++];
  }

  std::int32_t int32(std::string_view what) {
    if (failed()) return 0;
    if (remaining() < 4) {
      fail("stream ends before " + std::string(what));
      return 0;
    }
    std::uint32_t u = 0;
    // The bytes are joined as unsigned, since shifting the top byte into a signed value's sign bit
    // is best avoided.
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(in_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return static_cast<std::int32_t>(u);
  }

  std::string text(std::string_view what) {
    if (failed()) return {};
    std::uint32_t length = 0;
    for (int i = 0;; ++i) {
      std::uint8_t b = byte(what);
      if (failed()) return {};
      // The fifth byte carries only the top 3 bits of a 31-bit length.
      if (i == 4 && b > 0x07) {
        fail("bad length of " + std::string(what));
        return {};
      }
      // The first byte fills bits 0 to 6, the next bits 7 to 13: AC 02 gives 2C + (2 << 7) = 44 +
      // 256 = 300. A fifth byte that asks for a sixth has its top bit set and was refused above,
      // so the loop ends.
      length |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
      if ((b & 0x80) == 0) break;
    }
    if (length > kMaxTextBytes) {
      fail("length " + std::to_string(length) + " of " + std::string(what) + " is too long");
      return {};
    }
    // Must come before the string is built, which reads length bytes straight from the input.
    if (length > remaining()) {
      fail("stream ends inside " + std::string(what));
      return {};
    }
    std::string s(reinterpret_cast<const char*>(in_.data() + pos_), length);
    // Tested before pos_ moves on, so the reported offset is the text's first byte.
    if (!utf8::is_valid(s)) {
      fail(std::string(what) + " is not UTF-8");
      return {};
    }
    pos_ += length;
    return s;
  }

  void expect_byte(std::uint8_t wanted, std::string_view what) {
    // Stepping back to the field's start makes the message name where the wrong value begins. A
    // stream with major version 2 gives "major version is 2, expected 1 at byte 9", not byte 13.
    std::size_t at = pos_;
    std::uint8_t got = byte(what);
    if (!failed() && got != wanted) {
      pos_ = at;
      fail(std::string(what) + " is " + std::to_string(got) + ", expected " + std::to_string(wanted));
    }
  }

  void expect_int32(std::int32_t wanted, std::string_view what) {
    std::size_t at = pos_;
    std::int32_t got = int32(what);
    if (!failed() && got != wanted) {
      pos_ = at;
      fail(std::string(what) + " is " + std::to_string(got) + ", expected " + std::to_string(wanted));
    }
  }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace

std::vector<std::uint8_t> write_object(const ClassObject& object) {
  Writer w;
  w.byte(kSerializedStreamHeader);
  w.int32(kRootId);
  w.int32(kHeaderId);
  w.int32(1);  // major version
  w.int32(0);  // minor version

  w.byte(kBinaryLibrary);
  w.int32(kLibraryId);
  w.text(object.library_name);

  w.byte(kClassWithMembersAndTypes);
  w.int32(kRootId);
  w.text(object.class_name);
  w.int32(static_cast<std::int32_t>(object.members.size()));
  for (const auto& m : object.members) w.text(m.name);
  // Types are grouped by kind, not by member, so these loops cannot be merged. Two members A and B
  // give A, B, 0 0, 8 8, the library id, then both values.
  for (std::size_t i = 0; i < object.members.size(); ++i) w.byte(kBinaryTypePrimitive);
  for (std::size_t i = 0; i < object.members.size(); ++i) w.byte(kPrimitiveInt32);
  w.int32(kLibraryId);

  for (const auto& m : object.members) w.int32(m.value);
  w.byte(kMessageEnd);
  return w.take();
}

ReadResult read_object(std::span<const std::uint8_t> bytes) {
  ReadResult result;
  Reader r(bytes);
  // Drops names and values already stored, so a failed read never hands out a half-filled object.
  auto done_with_error = [&]() {
    result.ok = false;
    result.error = r.error();
    result.object = {};
    return result;
  };

  // ok is still false from its initialiser, so setting the error is enough.
  if (bytes.empty()) {
    result.error = "empty stream";
    return result;
  }
  r.expect_byte(kSerializedStreamHeader, "first record type");
  r.expect_int32(kRootId, "root id");
  r.expect_int32(kHeaderId, "header id");
  r.expect_int32(1, "major version");
  r.expect_int32(0, "minor version");
  if (r.failed()) return done_with_error();

  r.expect_byte(kBinaryLibrary, "second record type");
  std::int32_t library_id = r.int32("library id");
  // The id must be positive and must not be 1, which the object itself uses. It is kept because
  // the class record has to repeat it further down.
  if (!r.failed() && (library_id <= 0 || library_id == kRootId)) {
    r.fail("library id " + std::to_string(library_id) + " is not a valid id");
  }
  result.object.library_name = r.text("library name");
  if (r.failed()) return done_with_error();

  r.expect_byte(kClassWithMembersAndTypes, "third record type");
  r.expect_int32(kRootId, "object id");
  result.object.class_name = r.text("class name");
  std::int32_t count = r.int32("member count");
  if (r.failed()) return done_with_error();
  // Each member needs at least a name length, two type bytes and four value
  // bytes, so a count the input cannot hold is refused before any allocation.
  if (count < 0 || count > kMaxMembers || static_cast<std::size_t>(count) * 7 > r.remaining()) {
    r.fail("member count " + std::to_string(count) + " is not possible here");
    return done_with_error();
  }
  // Sized once here; the passes below fill the same entries in order, names first because later
  // error texts quote them.
  result.object.members.resize(static_cast<std::size_t>(count));
  for (auto& m : result.object.members) m.name = r.text("member name");
  for (auto& m : result.object.members) r.expect_byte(kBinaryTypePrimitive, "binary type of " + m.name);
  for (auto& m : result.object.members) r.expect_byte(kPrimitiveInt32, "primitive type of " + m.name);
  r.expect_int32(library_id, "library id of the class");
  for (auto& m : result.object.members) m.value = r.int32("value of " + m.name);
  r.expect_byte(kMessageEnd, "record type after the values");
  if (r.failed()) return done_with_error();

  result.ok = true;
  // Counted after the message end was accepted; extra bytes do not make the read fail.
  result.trailing_bytes = r.remaining();
  return result;
}

}  // namespace rw::nrbf
