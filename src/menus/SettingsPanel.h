// SettingsPanel: the settings panel of the main menu and the pause panel.
//
// Opened and closed by its buttons, it shows the player's settings
// (state/GameSettings.h) on its buttons' labels, changes them, saves each
// change at once in the preference store and applies it live: music and
// effects volumes to the mixer's two buses when the scene starts and on every
// change, high contrast to the markers (MarkerContrast) on every change. The
// render scale and the key bindings are read by the program (src/app), which
// watches GameSettings::Revision(). Its toggles report to the
// host as the host's own settings buttons do: "OpenSetting" / "CloseSetting",
// "OpenBgMusic" / "CloseBgMusic" (music), "OpenAudio" / "CloseAudio"
// (effects), "OpenVibrate" / "CloseVibrate"; volume steps, the render scale
// and keys send nothing.
//
// Keys: ChangeKey(control) waits for the next key the player presses, which
// the program hands to KeyPressed(); a key that another control already has
// is refused with a message naming that control, and the binding stays. The
// panel lives on an object that stays active, so that the settings apply when
// its scene starts whether or not the panel is ever opened.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "state/GameSettings.h"

namespace rw {
class Text;
}

class SettingsPanel : public rw::Component {
 public:
  /// The panel shown by OpenSetting and hidden by CloseSetting.
  rw::Ref<rw::GameObject> Panel;
  /// Where the values show (their buttons' labels).
  rw::Ref<rw::Text> MusicText, MusicVolumeText, EffectsText, EffectsVolumeText, VibrationText, AssistText,
      ContrastText, ScaleText;
  /// One per control, in GameSettings::Controls() order: its key.
  std::vector<rw::Ref<rw::Text>> KeyTexts;
  /// "Press a key...", refusals and confirmations.
  rw::Ref<rw::Text> MessageText;

  void start() override;

  void OpenSetting();
  void CloseSetting();
  void ToggleMusic();
  /// Moves the volume by `step` percent, within 0..100.
  void ChangeMusicVolume(std::int32_t step);
  void ToggleEffects();
  void ChangeEffectsVolume(std::int32_t step);
  void ToggleVibration();
  void ToggleSteeringAssist();
  void ToggleHighContrast();
  /// Auto -> 100 % -> 75 % -> 50 % -> Auto.
  void NextRenderScale();
  /// Waits for the next key pressed for `control` (a GameSettings control
  /// name). Asked again for the same control, it stops waiting.
  void ChangeKey(const std::string& control);
  /// Every control back on its default key.
  void ResetKeys();

  /// The control waiting for a key, or "".
  const std::string& WaitingForKey() const { return waiting_; }
  /// A key pressed while waiting (a window key name): binds it, or refuses
  /// it when another control has it. True when the key was taken by the
  /// panel (bound or refused), so it must not act as well.
  bool KeyPressed(std::string_view key);

  const GameSettings& Settings() const { return settings_; }

  static void reflect(rw::ClassBuilder<SettingsPanel>& c);

 private:
  /// Saves, applies to the mixer and refreshes the labels.
  void Changed();
  void ApplyVolumes();
  void ShowValues();
  void Say(const std::string& text);

  GameSettings settings_;
  std::string waiting_;
};
