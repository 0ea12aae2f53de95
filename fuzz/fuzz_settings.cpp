// Feeds arbitrary bytes to the settings reader as the preferences file.
// Whatever it reads must be a setting the game offers: flags 0/1, volumes
// 0..100, a render scale it lists (0 for Auto) that draws at one of the
// panel's three fractions, every control on a key name or none and no key
// on two controls. Reading the store again must give the same settings
// without a word, since a damaged value is removed once reported.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/log.h"
#include "engine/prefs.h"
#include "state/GameSettings.h"

namespace {

const std::filesystem::path& file() {
  static const std::filesystem::path path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "rw-fuzz-settings-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern) / rw::kPreferencesFileName;
  }();
  return path;
}

bool valid(const GameSettings& s) {
  const auto scales = GameSettings::RenderScales();
  if (s.MusicVolume < 0 || s.MusicVolume > 100 || s.EffectsVolume < 0 || s.EffectsVolume > 100) return false;
  if (std::find(scales.begin(), scales.end(), s.RenderScale) == scales.end()) return false;
  // A scale listed but not drawable would show one value and draw another.
  const float fraction = s.RenderFraction(0.75f);
  if (fraction != 1.0f && fraction != 0.75f && fraction != 0.5f) return false;
  if (s.Keys.size() != GameSettings::Controls().size()) return false;
  std::set<std::string> used;
  for (const auto& [control, key] : s.Keys) {
    if (!GameSettings::FindControl(control)) return false;
    if (key.empty()) continue;
    if (!GameSettings::IsKeyName(key) || !used.insert(key).second) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > rw::kMaxPreferencesFileBytes) return 0;  // the store never reads more
  {
    std::ofstream out(file(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  int warnings = 0;
  rw::LogSink old = rw::set_log_sink([&](rw::LogLevel level, std::string_view) { warnings += level != rw::LogLevel::Info; });
  rw::Preferences prefs(file());
  const GameSettings first = GameSettings::Load(prefs);
  if (!valid(first)) __builtin_trap();
  warnings = 0;
  const GameSettings again = GameSettings::Load(prefs);
  if (!(again == first) || warnings != 0) __builtin_trap();
  rw::set_log_sink(std::move(old));
  std::error_code ec;
  std::filesystem::remove(file().string() + ".bad", ec);
  return 0;
}
