/*
 * Checks reading and writing of UTF-8. A table sends byte strings through next() up to their end
 * and through is_valid(), so that the code points and the verdict are tested on the same input; in
 * malformed sequences each byte gives one replacement. The remaining tests call decode() and
 * append() directly, for the reported length and for code points at the limits of the encoding.
 */
#include "engine/utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace rw::utf8 {
namespace {

constexpr char32_t kBad = kReplacement;

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<char32_t> code_points;  // what reading it one sequence at a time gives
  bool valid;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DecodeCase. Failures then show the row's name.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Utf8Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decoding, GivesTheCodePointsAndTheVerdict) {
  const DecodeCase& c = GetParam();
  std::vector<char32_t> got;
  // The loop header has no step: next() moves `i` itself, and has to do so by at least one byte
  // even on malformed input, or the loop would not end.
  for (std::size_t i = 0; i < c.bytes.size();) got.push_back(next(c.bytes, i));
  EXPECT_EQ(got, c.code_points);
  EXPECT_EQ(is_valid(c.bytes), c.valid);
}

// Literals split as in "a\xFF" "b" keep the hex escape from swallowing the letter after it. The
// NUL row passes its length because a string built from the bare literal would stop at the zero.
// Row names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Decoding,
    ::testing::Values(
        DecodeCase{"empty", "", {}, true},
        DecodeCase{"ascii", "Ab", {'A', 'b'}, true},
        DecodeCase{"two_bytes", "\xC3\xA9", {0xE9}, true},
        DecodeCase{"three_bytes_then_ascii", "\xE2\x98\x85!", {0x2605, '!'}, true},
        DecodeCase{"four_bytes", "\xF0\x9F\x9A\x9C", {0x1F69C}, true},
        DecodeCase{"lowest_and_highest_of_each_length",
                   "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
                   {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF},
                   true},
        DecodeCase{"just_outside_the_surrogates", "\xED\x9F\xBF\xEE\x80\x80", {0xD7FF, 0xE000}, true},
        DecodeCase{"overlong_two_bytes", "\xC0\x80", {kBad, kBad}, false},
        DecodeCase{"overlong_slash", "\xC0\xAF", {kBad, kBad}, false},
        DecodeCase{"overlong_highest_two_byte_form", "\xC1\xBF", {kBad, kBad}, false},
        DecodeCase{"overlong_three_bytes", "\xE0\x9F\xBF", {kBad, kBad, kBad}, false},
        DecodeCase{"overlong_four_bytes", "\xF0\x8F\xBF\xBF", {kBad, kBad, kBad, kBad}, false},
        DecodeCase{"first_high_surrogate", "\xED\xA0\x80", {kBad, kBad, kBad}, false},
        DecodeCase{"last_low_surrogate", "\xED\xBF\xBF", {kBad, kBad, kBad}, false},
        DecodeCase{"past_u10ffff", "\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}, false},
        DecodeCase{"lead_byte_f5", "\xF5\x80\x80\x80", {kBad, kBad, kBad, kBad}, false},
        DecodeCase{"five_byte_lead", "\xF8\x88\x80\x80\x80", {kBad, kBad, kBad, kBad, kBad}, false},
        DecodeCase{"byte_ff", "a\xFF" "b", {'a', kBad, 'b'}, false},
        DecodeCase{"lone_continuation", "\x80" "a", {kBad, 'a'}, false},
        DecodeCase{"truncated_two_bytes", "\xC3", {kBad}, false},
        DecodeCase{"truncated_three_bytes", "\xE2\x82", {kBad, kBad}, false},
        DecodeCase{"truncated_four_bytes_then_ascii", "\xF0\x9F\x9A" "A", {kBad, kBad, kBad, 'A'}, false},
        DecodeCase{"broken_by_ascii", "\xE2\x28\xA1", {kBad, '(', kBad}, false},
        DecodeCase{"nul_is_a_character", std::string("a\0b", 3), {'a', 0, 'b'}, true}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(Utf8, DecodeReportsTheLengthOfAWellFormedSequenceAndOneByteForAMalformedOne) {
  const std::string text = "\xF0\x9F\x9A\x9C\xE2\x28";
  const Decoded tractor = decode(text, 0);
  EXPECT_TRUE(tractor.valid);
  EXPECT_EQ(tractor.length, 4u);
  // E2 announces three bytes, but 28 is no continuation byte. A length of 1 lets a reader go on at
  // 28, which is a character of its own.
  const Decoded broken = decode(text, 4);
  EXPECT_FALSE(broken.valid);
  EXPECT_EQ(broken.length, 1u);
  EXPECT_EQ(broken.code_point, kReplacement);
}

TEST(Utf8, AppendWritesWhatDecodeReadsBackAtEveryLengthBoundary) {
  // Values on either side of each change in length, such as 0x7F with one byte and 0x80 with two,
  // and on either side of the surrogates.
  for (char32_t cp : {U'\0', char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800}, char32_t{0xD7FF},
                      char32_t{0xE000}, char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
    std::string out;
    append(out, cp);
    const Decoded d = decode(out, 0);
    EXPECT_TRUE(d.valid) << std::hex << static_cast<unsigned>(cp);
    EXPECT_EQ(d.code_point, cp);
    EXPECT_EQ(d.length, out.size());
  }
}

TEST(Utf8, AppendWritesTheReplacementForSurrogatesAndValuesPastTheLastCodePoint) {
  for (char32_t cp : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    std::string out;
    append(out, cp);
    EXPECT_EQ(out, "\xEF\xBF\xBD") << std::hex << static_cast<unsigned>(cp);
  }
}

}  // namespace
}  // namespace rw::utf8
