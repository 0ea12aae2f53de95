// Feeds arbitrary bytes to the scene loader as a scene file, with every class
// of the game registered. Besides the sanitizers' checks: the loader never
// throws, a refusal always says why and names its source, and whatever builds
// once builds again the same way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/game.h"
#include "engine/log.h"
#include "engine/scene_data.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rw::register_game_classes();
  rw::set_log_sink([](rw::LogLevel, std::string_view) {});  // refusals are expected, not news
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> warnings;
  const std::string error = rw::check_scene_text(text, "fuzz.json", 6, &warnings);
  if (!error.empty() && error.rfind("fuzz.json: ", 0) != 0) __builtin_trap();
  if (error.size() == std::string("fuzz.json: ").size()) __builtin_trap();
  if (error.empty()) {
    std::vector<std::string> again_warnings;
    if (!rw::check_scene_text(text, "fuzz.json", 6, &again_warnings).empty() || again_warnings != warnings)
      __builtin_trap();
  }
  return 0;
}
