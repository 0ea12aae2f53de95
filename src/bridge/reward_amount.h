// reward_amount: reads the amount of a custom reward sent by the host.
//
// Accepts what a 32-bit decimal integer parse with the usual leniency does:
// white space (space, \t \n \v \f \r) before and after, one optional sign
// right before the digits, ASCII digits only, leading zeros allowed. Anything
// else, an empty digit run or a value outside int32 is refused. Pure; no
// engine dependency (the fuzz target links it alone).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

std::optional<int32_t> parse_reward_amount(std::string_view text);
