// Feeds arbitrary bytes to the preferences reader. Whatever it accepts must
// survive being written the way the store writes it and read again unchanged;
// a refusal keeps no value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > rw::kMaxPreferencesFileBytes) return 0;  // the store never reads more
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const rw::PreferencesParse parsed = rw::parse_preferences(text);
  if (!parsed.ok) {
    if (!parsed.values.empty() || !parsed.ignored_keys.empty()) __builtin_trap();
    return 0;
  }
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : parsed.values) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) doc[key] = *number;
    else doc[key] = std::get<std::string>(value);
  }
  const rw::PreferencesParse again =
      rw::parse_preferences(doc.dump(2, ' ', false, nlohmann::json::error_handler_t::strict));
  if (!again.ok || again.values != parsed.values || !again.ignored_keys.empty()) __builtin_trap();
  return 0;
}
