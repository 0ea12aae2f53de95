// Feeds arbitrary bytes to the custom-reward amount parser and checks it
// against std::from_chars on the trimmed text: both must agree on acceptance
// and value, and an accepted amount must read back from its decimal form.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/reward_amount.h"

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::optional<int32_t> reference(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  // from_chars takes "-" but not "+"; a "+" must be followed by a digit.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
  }
  int32_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<int32_t> got = parse_reward_amount(text);
  if (got != reference(text)) __builtin_trap();
  if (got && parse_reward_amount(std::to_string(*got)) != got) __builtin_trap();
  return 0;
}
