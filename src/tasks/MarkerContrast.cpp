/*
 * Creates the contrast setting on first request and registers it as an engine service, so later
 * calls to of() get the same object and the preference is not read again.
 */
#include "tasks/MarkerContrast.h"

#include <limits>
#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/prefs.h"

namespace {

bool read_preference(rw::Engine& engine) {
  rw::Preferences& prefs = rw::preferences(engine);
  if (!prefs.has(MarkerContrast::kPreferenceKey)) return false;
  // A fallback outside 0 and 1, so a value that cannot be read as an integer also ends in the
  // warning below.
  constexpr std::int32_t kNotAnInteger = std::numeric_limits<std::int32_t>::min();
  const std::int32_t v = prefs.get_int(MarkerContrast::kPreferenceKey, kNotAnInteger);
  if (v == 0 || v == 1) return v == 1;
  rw::log_warning(std::string("Preference ") + MarkerContrast::kPreferenceKey +
                  " is not 0 or 1; high contrast stays off");
  return false;
}

}  // namespace

MarkerContrast& MarkerContrast::of(rw::Engine& engine) {
  if (MarkerContrast* c = engine.service<MarkerContrast>()) return *c;
  auto fresh = std::make_shared<MarkerContrast>();
  fresh->high_ = read_preference(engine);
  // Taken before the move, which leaves `fresh` empty.
  MarkerContrast* raw = fresh.get();
  engine.own(std::move(fresh));
  engine.set_service<MarkerContrast>(raw);
  return *raw;
}

void MarkerContrast::set_high(bool on) {
  // Setting the same value again must not raise the revision, which counts real changes.
  if (on == high_) return;
  high_ = on;
  ++revision_;
}
