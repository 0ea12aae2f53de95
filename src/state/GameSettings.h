// GameSettings: the player's settings — sound, vibration, steering
// assistance, high-contrast markers, render scale and the keyboard's key for
// each control — and their one reader and writer.
//
// They live in the preference store, one key each beside "IsFirsttime", and
// never in the save file, so resetting the progress keeps them. A missing
// value is the setting's default. A damaged or foreign value (a text where an
// integer belongs, a number out of range, a name that is no key, a key
// another control already has) is the default too, with one warning: the
// reader removes the value from the store, so the next read finds it missing
// and stays quiet. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace rw {
class Engine;
class Preferences;
}  // namespace rw

/// A keyboard control the player can move to another key.
struct KeyControl {
  std::string_view name;         // "Forward": the preference is "Key.Forward"
  std::string_view default_key;  // a key name, as the window names keys
  std::string_view label;        // what the settings panel calls it
};

struct GameSettings {
  bool MusicOn = true;
  std::int32_t MusicVolume = 80;  // percent, 0..100
  bool EffectsOn = true;
  std::int32_t EffectsVolume = 80;  // percent, 0..100
  bool VibrationOn = true;          // a gamepad's rumble on collisions
  bool SteeringAssist = false;
  bool HighContrast = false;
  std::int32_t RenderScale = 0;  // percent of the window's pixels drawn: 100, 75 or 50; 0 leaves it to the renderer
  /// Control name -> key name for every control; "" leaves a control without a key.
  std::map<std::string, std::string, std::less<>> Keys;

  /// Every setting at its default.
  GameSettings();

  /// The controls in the order the panel lists them.
  static std::span<const KeyControl> Controls();
  /// The control named `name`, or null.
  static const KeyControl* FindControl(std::string_view name);
  /// Names of the keys a control may take (the window's key names, without
  /// the full-screen key F11, which the window keeps).
  static std::span<const std::string_view> KeyNames();
  static bool IsKeyName(std::string_view name);
  /// The render scales the panel cycles through, in percent: 0 (automatic) first, then largest first.
  static std::span<const std::int32_t> RenderScales();

  /// Reads every setting; see the header comment for missing and damaged values.
  static GameSettings Load(rw::Preferences& prefs);
  /// The engine's store (rw::preferences).
  static GameSettings Load(rw::Engine& engine);
  /// Writes the settings that differ from what the store holds. False when
  /// a write failed (logged by the store; the values stay for this run).
  bool Save(rw::Preferences& prefs) const;
  bool Save(rw::Engine& engine) const;
  /// Counts the saves made in this process, so a reader holding settings
  /// knows when to read them again.
  static std::uint64_t Revision();

  /// The key of `control`, or "" when it has none.
  std::string KeyOf(std::string_view control) const;
  /// The control whose key is `key`, or "" when none has it.
  std::string ControlWithKey(std::string_view key) const;
  /// Every control back on its default key.
  void ResetKeys();

  /// Linear gains for the mixer: 0 when switched off, else volume / 100.
  float MusicGain() const;
  float EffectsGain() const;
  /// RenderScale as a fraction of the window's pixels; `automatic` (the
  /// renderer's choice) when RenderScale is 0.
  float RenderFraction(float automatic) const;

  /// The preference key of a setting or control ("MusicOn", "Key.Forward").
  static std::string KeyPreference(std::string_view control);

  friend bool operator==(const GameSettings&, const GameSettings&) = default;
};
