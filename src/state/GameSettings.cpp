/*
 * Moves the player's settings between a GameSettings value and the preference store, and answers
 * questions about keys, gains and render scale. Load starts from the defaults and replaces each
 * one for which the store holds a valid value, removing damaged values as it goes. Save writes
 * back only what differs and then raises a process-wide revision, which tells holders of an older
 * copy to load again. The control table drives the defaults, the reading order and the writing of
 * keys, so a control added there is covered by all three.
 */
#include "state/GameSettings.h"

#include <algorithm>
#include <atomic>
#include <variant>

#include "engine/log.h"
#include "engine/prefs.h"

namespace {

// The order matters beyond the panel: when two stored controls claim one key, Load lets the
// earlier entry keep it. Each default must be listed in kKeyNames and differ from the others,
// since Load does not check defaults against that list.
constexpr KeyControl kControls[] = {
    {"Forward", "Up", "Drive forward"}, {"Reverse", "Down", "Reverse"}, {"Left", "Left", "Steer left"},
    {"Right", "Right", "Steer right"},  {"Brake", "Space", "Brake"},    {"Camera", "C", "Camera view"},
    {"Pause", "Escape", "Pause"},       {"Ok", "Return", "Dismiss message"}, {"Recover", "R", "Recover vehicle"},
};

// As the window names its keys (render::key_name), F11 left out.
constexpr std::string_view kKeyNames[] = {
    "Up", "Down", "Left", "Right", "Space", "Escape", "Return", "Backspace", "Tab", "LeftShift", "RightShift",
    "LeftCtrl", "RightCtrl", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q",
    "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "F1", "F2",
    "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F12"};

constexpr std::int32_t kRenderScales[] = {0, 100, 75, 50};  // 0: the renderer picks

std::atomic<std::uint64_t> g_revision{0};

// The store answers with a fallback for a value of the other type, so a value
// that answers two different fallbacks alike is of the type asked for.
bool holds_int(const rw::Preferences& prefs, std::string_view key) {
  // A stored 7 answers 7 to both calls and counts as an integer; a stored text answers 0 and then
  // 1, so it does not. The has() test keeps a missing key from being taken for either type.
  return prefs.has(key) && prefs.get_int(key, 0) == prefs.get_int(key, 1);
}
bool holds_text(const rw::Preferences& prefs, std::string_view key) {
  return prefs.has(key) && !holds_int(prefs, key);
}

/// Reads one integer setting; a value that `valid` refuses is reported, removed and left at its default.
template <class Valid>
std::int32_t read_int(rw::Preferences& prefs, std::string_view key, std::int32_t fallback, const char* expected,
                      Valid valid) {
  if (!prefs.has(key)) return fallback;
  // For a text this is just the fallback, which would pass `valid`; that is why the type is tested
  // separately before the value is accepted.
  const std::int32_t value = prefs.get_int(key, fallback);
  const bool is_text = holds_text(prefs, key);
  if (!is_text && valid(value)) return value;
  const std::string what =
      is_text ? "the text \"" + prefs.get_string(key) + "\"" : "the number " + std::to_string(value);
  rw::log_warning("Setting \"" + std::string(key) + "\" holds " + what + " instead of " + expected +
                  "; using its default, " + std::to_string(fallback));
  // The value was quoted in the warning above, so it must be removed only after that message is
  // built.
  prefs.delete_key(key);
  return fallback;
}

bool read_flag(rw::Preferences& prefs, std::string_view key, bool fallback) {
  return read_int(prefs, key, fallback ? 1 : 0, "0 or 1", [](std::int32_t v) { return v == 0 || v == 1; }) != 0;
}

std::int32_t read_percent(rw::Preferences& prefs, std::string_view key, std::int32_t fallback) {
  return read_int(prefs, key, fallback, "a number from 0 to 100", [](std::int32_t v) { return v >= 0 && v <= 100; });
}

// Skips the write when the store already holds this integer; a text under the same key is
// replaced. `ok` is only ever turned false, so one failure is remembered across a whole Save.
void write_int(rw::Preferences& prefs, std::string_view key, std::int32_t value, bool& ok) {
  // The write stands left of `&& ok` so that it still runs after an earlier one has failed; the
  // other way round, one failure would skip all later settings.
  if (!holds_int(prefs, key) || prefs.get_int(key) != value) ok = prefs.set_int(key, value) && ok;
}

}  // namespace

GameSettings::GameSettings() { ResetKeys(); }

std::span<const KeyControl> GameSettings::Controls() { return kControls; }

const KeyControl* GameSettings::FindControl(std::string_view name) {
  for (const KeyControl& c : kControls)
    if (c.name == name) return &c;
  return nullptr;
}

std::span<const std::string_view> GameSettings::KeyNames() { return kKeyNames; }

bool GameSettings::IsKeyName(std::string_view name) {
  return std::find(std::begin(kKeyNames), std::end(kKeyNames), name) != std::end(kKeyNames);
}

std::span<const std::int32_t> GameSettings::RenderScales() { return kRenderScales; }

std::string GameSettings::KeyPreference(std::string_view control) { return "Key." + std::string(control); }

GameSettings GameSettings::Load(rw::Preferences& prefs) {
  GameSettings s;
  s.MusicOn = read_flag(prefs, "MusicOn", s.MusicOn);
  s.MusicVolume = read_percent(prefs, "MusicVolume", s.MusicVolume);
  s.EffectsOn = read_flag(prefs, "EffectsOn", s.EffectsOn);
  s.EffectsVolume = read_percent(prefs, "EffectsVolume", s.EffectsVolume);
  s.VibrationOn = read_flag(prefs, "VibrationOn", s.VibrationOn);
  s.SteeringAssist = read_flag(prefs, "SteeringAssist", s.SteeringAssist);
  s.HighContrast = read_flag(prefs, "HighContrast", s.HighContrast);
  s.RenderScale = read_int(prefs, "RenderScale", s.RenderScale, "0 (automatic), 100, 75 or 50", [](std::int32_t v) {
    return std::find(std::begin(kRenderScales), std::end(kRenderScales), v) != std::end(kRenderScales);
  });

  // Keys in the panel's order; a key already taken by an earlier control is
  // damage (the panel never binds one twice), and the control takes its
  // default, or no key at all when that one is taken as well.
  s.Keys.clear();
  // Keys was emptied first because the constructor had filled it with defaults; ControlWithKey
  // must see only the controls already read, or a later control's default would count as taken.
  for (const KeyControl& c : kControls) {
    const std::string pref = KeyPreference(c.name);
    std::string key(c.default_key);
    if (prefs.has(pref)) {
      const std::string stored = prefs.get_string(pref);
      std::string problem;
      if (!holds_text(prefs, pref))
        problem = "the number " + std::to_string(prefs.get_int(pref)) + " instead of a key name";
      else if (!stored.empty() && !IsKeyName(stored))
        problem = "\"" + stored + "\", which is no key";
      else if (std::string other = s.ControlWithKey(stored); !other.empty())
        problem = "\"" + stored + "\", which is already the key of " + other;
      // A stored empty text gets here without a problem: it means the player left this control
      // without a key, so it is kept and not replaced by the default.
      if (problem.empty()) {
        key = stored;
      } else {
        // For example, with "Left" stored for both Forward and Reverse, Forward keeps it and
        // Reverse returns to its free default "Down". The control called Left then finds its own
        // default taken and ends without a key.
        const bool default_free = s.ControlWithKey(c.default_key).empty();
        rw::log_warning("Setting \"" + pref + "\" holds " + problem +
                        (default_free ? "; using its default, " + std::string(c.default_key)
                                      : "; its default is taken too, so it has no key"));
        prefs.delete_key(pref);
      }
    }
    // Also catches a control with nothing stored whose default was given to an earlier one:
    // Forward moved to "Down" leaves Reverse without a key, and no warning is logged.
    if (!s.ControlWithKey(key).empty()) key.clear();
    s.Keys[std::string(c.name)] = key;
  }
  return s;
}

GameSettings GameSettings::Load(rw::Engine& engine) { return Load(rw::preferences(engine)); }

bool GameSettings::Save(rw::Preferences& prefs) const {
  bool ok = true;
  write_int(prefs, "MusicOn", MusicOn ? 1 : 0, ok);
  write_int(prefs, "MusicVolume", MusicVolume, ok);
  write_int(prefs, "EffectsOn", EffectsOn ? 1 : 0, ok);
  write_int(prefs, "EffectsVolume", EffectsVolume, ok);
  write_int(prefs, "VibrationOn", VibrationOn ? 1 : 0, ok);
  write_int(prefs, "SteeringAssist", SteeringAssist ? 1 : 0, ok);
  write_int(prefs, "HighContrast", HighContrast ? 1 : 0, ok);
  write_int(prefs, "RenderScale", RenderScale, ok);
  for (const KeyControl& c : kControls) {
    const std::string pref = KeyPreference(c.name);
    const std::string key = KeyOf(c.name);
    // A missing preference fails holds_text and is written too, so after a successful save every
    // control has an entry, with an empty text for one that has no key.
    if (!holds_text(prefs, pref) || prefs.get_string(pref) != key) ok = prefs.set_string(pref, key) && ok;
  }
  // Counted even when nothing differed or a write failed, so a change of revision means that a
  // save was made, not that a value is new. Load does not count, even when it removes damaged
  // values.
  ++g_revision;
  return ok;
}

bool GameSettings::Save(rw::Engine& engine) const { return Save(rw::preferences(engine)); }

std::uint64_t GameSettings::Revision() { return g_revision.load(); }

std::string GameSettings::KeyOf(std::string_view control) const {
  auto it = Keys.find(control);
  return it == Keys.end() ? std::string() : it->second;
}

std::string GameSettings::ControlWithKey(std::string_view key) const {
  // Several controls may be without a key at once; without this test an empty key would match one
  // of them and Load would report it as taken.
  if (key.empty()) return {};
  for (const auto& [control, bound] : Keys)
    if (bound == key) return control;
  return {};
}

void GameSettings::ResetKeys() {
  Keys.clear();
  for (const KeyControl& c : kControls) Keys[std::string(c.name)] = std::string(c.default_key);
}

float GameSettings::MusicGain() const { return MusicOn ? float(MusicVolume) / 100.0f : 0.0f; }
float GameSettings::EffectsGain() const { return EffectsOn ? float(EffectsVolume) / 100.0f : 0.0f; }
// A scale of 75 gives 0.75, while 0 passes `automatic` through unchanged.
float GameSettings::RenderFraction(float automatic) const {
  return RenderScale == 0 ? automatic : float(RenderScale) / 100.0f;
}
