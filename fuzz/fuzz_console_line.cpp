// Feeds arbitrary bytes to the host console's line splitter and command
// parser. The lines must not depend on how the input was cut into reads, no
// line may hold a line break or exceed the limit, and the parsed argument
// must be a trimmed part of its line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/host_console.h"

namespace {

std::vector<std::string> split(std::string_view input, std::size_t chunk) {
  std::vector<std::string> events;
  rw::ConsoleLineSplitter splitter([&](std::string_view line) { events.push_back("L" + std::string(line)); },
                                   [&](std::size_t bytes) { events.push_back("D" + std::to_string(bytes)); });
  for (std::size_t at = 0; at < input.size(); at += chunk) splitter.feed(input.substr(at, chunk));
  splitter.finish();
  return events;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = 1 + data[0] % 64;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::vector<std::string> whole = split(input, input.size() + 1);
  if (split(input, chunk) != whole) __builtin_trap();
  for (const std::string& event : whole) {
    if (event[0] != 'L') continue;
    const std::string_view line = std::string_view(event).substr(1);
    if (line.size() > rw::ConsoleLineSplitter::kMaxLineBytes || line.find('\n') != std::string_view::npos)
      __builtin_trap();
    const rw::ConsoleCommand command = rw::parse_console_command(line);
    const std::string_view arg = command.argument;
    if (!arg.empty()) {
      if (arg.data() < line.data() || arg.data() + arg.size() > line.data() + line.size()) __builtin_trap();
      if (is_blank(arg.front()) || is_blank(arg.back())) __builtin_trap();
    }
    if (command.kind == rw::ConsoleCommand::Kind::Reward && !arg.empty()) __builtin_trap();
  }
  return 0;
}
