/*
 * Checks which texts parse_reward_amount turns into an int32 and which it refuses with no value.
 * One parameterised test runs through a table of texts and expected results.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bridge/reward_amount.h"

namespace {

struct ParseCase {
  std::string text;
  std::optional<int32_t> value;
};

class RewardAmount : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RewardAmount, ParsesSignedDecimalInt32WithSurroundingWhiteSpaceOnly) {
  EXPECT_EQ(parse_reward_amount(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Leading zeros do not count against the range, yet 18446744073709551617 is 2^64 + 1 and would
// pass as 1 if the sum wrapped in 64 bits. The length 2 keeps the zero byte in the string, so it
// counts as a trailing character.
INSTANTIATE_TEST_SUITE_P(
    Table, RewardAmount,
    ::testing::Values(ParseCase{"42", 42}, ParseCase{"+42", 42}, ParseCase{"-42", -42},
                      ParseCase{" \t\r\n\v\f42 \n", 42}, ParseCase{"0000000000000000000001", 1},
                      ParseCase{"2147483647", INT32_MAX}, ParseCase{"-2147483648", INT32_MIN},
                      ParseCase{"2147483648", std::nullopt}, ParseCase{"-2147483649", std::nullopt},
                      ParseCase{"18446744073709551617", std::nullopt}, ParseCase{"", std::nullopt},
                      ParseCase{"   ", std::nullopt}, ParseCase{"+", std::nullopt},
                      ParseCase{"- 1", std::nullopt}, ParseCase{"1-", std::nullopt},
                      ParseCase{"0x10", std::nullopt}, ParseCase{"1e3", std::nullopt},
                      ParseCase{std::string("1\0", 2), std::nullopt},
                      ParseCase{"\xef\xbc\x91", std::nullopt} /* fullwidth digit one */));

}  // namespace
