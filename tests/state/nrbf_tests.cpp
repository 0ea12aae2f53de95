/*
 * Checks the byte form of the save record on two levels. write_object and read_object turn a named
 * class with Int32 members into a stream and back, and encode_save_data and decode_save_data
 * accept only a SaveData with Level and Coins. Most tests start from the bytes save_stream builds,
 * then compare, cut, extend or overwrite them. A refused stream must come back with ok false and
 * an error text that tells what was wrong.
 */
#include "state/nrbf.h"

#include <gtest/gtest.h>

#include "state/SaveData.h"
#include "stream_bytes.h"

namespace {

SaveData record(std::int32_t level, std::int32_t coins) {
  SaveData r;
  r.Level = level;
  r.Coins = coins;
  return r;
}

struct ExactCase {
  const char* name;
  std::int32_t level, coins;
  Bytes expected;
};

TEST(SaveStream, WriterProducesTheExactBytesOfTheRecord) {
  // Writer and reader are both held against the listed bytes, not just against each other, so a
  // mistake they shared would show. Values are stored low byte first: 0x01020304 becomes 04 03 02
  // 01, and 123456789, which is 0x075BCD15, becomes 15 CD 5B 07. The smallest number is written as
  // -2147483647 - 1 because 2147483648 does not fit an int.
  const ExactCase cases[] = {
      {"new game", 1, 0, save_stream(kOurLibrary, {0x01, 0, 0, 0}, {0, 0, 0, 0})},
      {"negative coins", 3, -1, save_stream(kOurLibrary, {0x03, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"most negative coins", 2, -2147483647 - 1, save_stream(kOurLibrary, {0x02, 0, 0, 0}, {0, 0, 0, 0x80})},
      {"large coins", 12, 2147483647, save_stream(kOurLibrary, {0x0C, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"mixed bytes", 0x01020304, 123456789, save_stream(kOurLibrary, {0x04, 0x03, 0x02, 0x01}, {0x15, 0xCD, 0x5B, 0x07})},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rw::encode_save_data(record(c.level, c.coins)), c.expected);

    rw::SaveDataDecode back = rw::decode_save_data(c.expected);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.record.Level, c.level);
    EXPECT_EQ(back.record.Coins, c.coins);
    EXPECT_EQ(back.trailing_bytes, 0u);
  }
}

TEST(SaveStream, StreamNamingAnotherLibraryReadsBack) {
  // The library name is carried in the stream but is no ground for refusal. 0xFA as the low byte
  // gives 250 coins.
  Bytes stream = save_stream("Other.Library", {0x05, 0, 0, 0}, {0xFA, 0, 0, 0});

  rw::SaveDataDecode back = rw::decode_save_data(stream);

  ASSERT_TRUE(back.ok) << back.error;
  EXPECT_EQ(back.record.Level, 5);
  EXPECT_EQ(back.record.Coins, 250);
}

TEST(Nrbf, LongNamesUseAMultiByteLengthBothWays) {
  rw::nrbf::ClassObject object{std::string(300, 'L'), "SaveData", {{"Level", 1}, {"Coins", 2}}};

  Bytes stream = rw::nrbf::write_object(object);

  // 300 = 0b10'0101100: low seven bits with the continuation bit, then 2.
  ASSERT_GT(stream.size(), 24u);
  // The length starts at byte 22, after 17 header bytes, one byte of record type and four of
  // library id. The low seven bits of 300 are 44, or 0x2C, and with the continuation bit 0xAC; 2 *
  // 128 + 44 gives 300 again.
  EXPECT_EQ(stream[22], 0xAC);
  EXPECT_EQ(stream[23], 0x02);
  rw::nrbf::ReadResult back = rw::nrbf::read_object(stream);
  ASSERT_TRUE(back.ok) << back.error;
  EXPECT_EQ(back.object, object);
}

TEST(Nrbf, BytesAfterTheEndRecordAreCountedNotRead) {
  Bytes stream = save_stream(kOurLibrary, {1, 0, 0, 0}, {7, 0, 0, 0});
  // 0x0B is the type of the end record too. A reader that looked for the last one would count a
  // single byte after it, so the count of 3 shows that reading stops at the first.
  put(stream, {0x00, 0x0B, 0xFF});

  rw::nrbf::ReadResult back = rw::nrbf::read_object(stream);

  ASSERT_TRUE(back.ok) << back.error;
  EXPECT_EQ(back.trailing_bytes, 3u);
  EXPECT_EQ(back.object.members.at(1).value, 7);
}

TEST(Nrbf, EveryCutShortStreamIsRefused) {
  const Bytes stream = save_stream(kOurLibrary, {1, 0, 0, 0}, {7, 0, 0, 0});
  // Runs from the empty stream up to 139 of the 140 bytes, where both values are complete and only
  // the end record is missing.
  for (std::size_t length = 0; length < stream.size(); ++length) {
    SCOPED_TRACE(length);
    rw::nrbf::ReadResult back = rw::nrbf::read_object(std::span(stream.data(), length));
    EXPECT_FALSE(back.ok);
    EXPECT_FALSE(back.error.empty());
  }
}

// One change to a good stream and the error it must lead to. The initializer_list only refers to
// its bytes, which live as long as the kCorruptions array, so the copies made for the test
// parameters may share them.
struct Corruption {
  const char* name;
  std::size_t offset;            // into the stream of save_stream(kOurLibrary, ...)
  std::initializer_list<int> bytes;  // written over the stream at offset
  const char* error_part;        // expected within the error text
};

// Offsets: header 0..16, library record 17 (id 18..21, length 22, name
// 23..92), class record 93 (id 94..97, name 98..106, count 107..110, names
// 111..122, binary types 123..124, primitive types 125..126, library id
// 127..130), values 131..138, end 139.
const Corruption kCorruptions[] = {
    {"header record type", 0, {0x01}, "first record type is 1, expected 0"},
    {"root id", 1, {0x02}, "root id is 2"},
    {"header id", 5, {0x00, 0x00, 0x00, 0x00}, "header id is 0"},
    {"major version", 9, {0x02}, "major version is 2"},
    {"minor version", 13, {0x01}, "minor version is 1"},
    {"library record type", 17, {0x0D}, "second record type is 13"},
    {"library id not positive", 18, {0x00, 0x00, 0x00, 0x80}, "library id -2147483648 is not a valid id"},
    {"library name past the end", 22, {0x7F}, "stream ends inside library name"},
    {"library name length of six bytes", 22, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, "bad length of library name"},
    {"library name absurdly long", 22, {0xFF, 0xFF, 0xFF, 0xFF, 0x07}, "is too long"},
    {"library name not UTF-8", 23, {0xC0, 0xAF}, "library name is not UTF-8"},
    {"class record type", 93, {0x04}, "third record type is 4, expected 5"},
    {"object id", 94, {0x02}, "object id is 2"},
    {"member count negative", 107, {0xFF, 0xFF, 0xFF, 0xFF}, "member count -1 is not possible here"},
    {"member count absurd", 107, {0xFF, 0xFF, 0xFF, 0x7F}, "member count 2147483647 is not possible here"},
    {"member not primitive", 123, {0x01}, "binary type of Level is 1, expected 0"},
    {"member not Int32", 126, {0x09}, "primitive type of Coins is 9, expected 8"},
    {"class names another library", 127, {0x03}, "library id of the class is 3, expected 2"},
    {"no end record", 139, {0x0A}, "record type after the values is 10, expected 11"},
};

class NrbfCorruption : public ::testing::TestWithParam<Corruption> {};

// Each case damages one field and leaves the others good, so the error must come from that field.
// FF FF FF FF 07 is a well-formed length of 2147483647 and fails for its size, while a
// continuation bit in the fifth byte makes the length itself bad. C0 AF is an overlong form of a
// slash, which UTF-8 forbids.
TEST_P(NrbfCorruption, IsRefusedWithAnErrorNamingTheField) {
  const Corruption& c = GetParam();
  Bytes stream = save_stream(kOurLibrary, {1, 0, 0, 0}, {7, 0, 0, 0});
  // The offsets in the table hold only for a stream of this size; another library name would shift
  // everything behind it.
  ASSERT_EQ(stream.size(), 140u);
  std::size_t at = c.offset;
  // Bytes are replaced, never inserted, so the size stays 140. The case at offset 126 turns the
  // type of Coins from 8 into 9. A case reaching past the end would throw from at() instead of
  // writing outside the stream.
  for (int b : c.bytes) stream.at(at++) = static_cast<std::uint8_t>(b);

  rw::nrbf::ReadResult back = rw::nrbf::read_object(stream);

  EXPECT_FALSE(back.ok);
  EXPECT_NE(back.error.find(c.error_part), std::string::npos) << back.error;
  EXPECT_NE(back.error.find(" at byte "), std::string::npos) << back.error;
}

INSTANTIATE_TEST_SUITE_P(All, NrbfCorruption, ::testing::ValuesIn(kCorruptions),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           // GoogleTest allows only letters, digits and underscores in a test
                           // name, so "library name not UTF-8" becomes library_name_not_UTF_8. The
                           // cast is needed because isalnum is undefined for negative values.
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(SaveStream, AnotherClassOrOtherMembersAreNotASaveData) {
  struct Case {
    const char* name;
    rw::nrbf::ClassObject object;
    const char* error_part;
  };
  // These streams are well formed, as write_object makes them, so the refusal comes from the
  // comparison with SaveData. Member names must match in number and in order: Coins before Level
  // is refused as well.
  const Case cases[] = {
      {"other class", {"L", "Settings", {{"Level", 1}, {"Coins", 0}}}, "holds a \"Settings\", not a SaveData"},
      {"members swapped", {"L", "SaveData", {{"Coins", 0}, {"Level", 1}}}, "members are (Coins, Level)"},
      {"member missing", {"L", "SaveData", {{"Level", 1}}}, "members are (Level)"},
      {"member added", {"L", "SaveData", {{"Level", 1}, {"Coins", 0}, {"Gems", 3}}}, "members are (Level, Coins, Gems)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rw::SaveDataDecode back = rw::decode_save_data(rw::nrbf::write_object(c.object));
    EXPECT_FALSE(back.ok);
    EXPECT_NE(back.error.find(c.error_part), std::string::npos) << back.error;
  }
}

}  // namespace
