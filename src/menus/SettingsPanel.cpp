/*
 * Edits an in-memory copy of the player's settings. A settings button changes a field of settings_
 * and calls Changed, which saves, sets the mixer gains and rewrites the labels; the toggles known
 * to the host then report the new value. Key binding takes two steps joined by waiting_: ChangeKey
 * names the control, and a later KeyPressed binds or refuses the key. Both start and OpenSetting
 * reload the copy from the store.
 */
#include "menus/SettingsPanel.h"

#include <algorithm>

#include "bridge/SendMsgAndroidUtil.h"
#include "engine/components/audio_source.h"
#include "engine/engine.h"
#include "engine/field_readers.h"
#include "engine/ui/ui.h"
#include "menus/menu_support.h"
#include "tasks/MarkerContrast.h"

namespace {
constexpr const char* kWho = "SettingsPanel";

const char* OnOff(bool on) { return on ? "On" : "Off"; }
std::string Percent(std::int32_t v) { return std::to_string(v) + "%"; }
// 0 stands for the automatic scale, so it must not appear as "0%".
std::string ScaleLabel(std::int32_t v) { return v == 0 ? "Auto" : Percent(v); }

// A label that is not set is skipped without a warning, so a scene may leave out any of the texts.
void SetText(const rw::Ref<rw::Text>& ref, const std::string& text) {
  if (rw::Text* t = ref.get()) t->text = text;
}

// Falls back to the raw control name when the control is unknown, so a message can still name it.
std::string LabelOf(std::string_view control) {
  const KeyControl* c = GameSettings::FindControl(control);
  return c ? std::string(c->label) : std::string(control);
}
}  // namespace

void SettingsPanel::start() {
  settings_ = GameSettings::Load(engine());
  // Applied without Changed, which would only write back the values just read.
  ApplyVolumes();
  ShowValues();
}

void SettingsPanel::OpenSetting() {
  settings_ = GameSettings::Load(engine());  // the other scene's panel may have changed them
  ApplyVolumes();
  waiting_.clear();
  Say("");
  ShowValues();
  menus::SetShown(Panel, true, "SettingsPanel.Panel");
  if (auto* sender = SendMsgAndroidUtil::Find(engine(), kWho)) sender->ClickOpenSettingBtn(true);
}

void SettingsPanel::CloseSetting() {
  // Ends a pending key wait; otherwise KeyPressed would still take the next key after the panel is
  // hidden.
  waiting_.clear();
  menus::SetShown(Panel, false, "SettingsPanel.Panel");
  if (auto* sender = SendMsgAndroidUtil::Find(engine(), kWho)) sender->ClickOpenSettingBtn(false);
}

void SettingsPanel::ToggleMusic() {
  settings_.MusicOn = !settings_.MusicOn;
  Changed();
  if (auto* sender = SendMsgAndroidUtil::Find(engine(), kWho)) sender->ClickBgMusicBtn(settings_.MusicOn);
}

void SettingsPanel::ChangeMusicVolume(std::int32_t step) {
  // Clamped after adding: 95 with a step of 10 gives 105 and is stored as 100; 5 with a step of
  // -10 is stored as 0.
  settings_.MusicVolume = std::clamp(settings_.MusicVolume + step, 0, 100);
  Changed();
}

void SettingsPanel::ToggleEffects() {
  settings_.EffectsOn = !settings_.EffectsOn;
  Changed();
  if (auto* sender = SendMsgAndroidUtil::Find(engine(), kWho)) sender->ClickAudioBtn(settings_.EffectsOn);
}

void SettingsPanel::ChangeEffectsVolume(std::int32_t step) {
  settings_.EffectsVolume = std::clamp(settings_.EffectsVolume + step, 0, 100);
  Changed();
}

void SettingsPanel::ToggleVibration() {
  settings_.VibrationOn = !settings_.VibrationOn;
  Changed();
  if (auto* sender = SendMsgAndroidUtil::Find(engine(), kWho)) sender->ClickVibrateBtn(settings_.VibrationOn);
}

void SettingsPanel::ToggleSteeringAssist() {
  settings_.SteeringAssist = !settings_.SteeringAssist;
  Changed();
}

void SettingsPanel::ToggleHighContrast() {
  settings_.HighContrast = !settings_.HighContrast;
  Changed();
  // Changed reaches only the store, the mixer and the labels, so the contrast needs its own push
  // to the markers.
  MarkerContrast::of(engine()).set_high(settings_.HighContrast);  // the markers follow from their next frame
}

void SettingsPanel::NextRenderScale() {
  const auto scales = GameSettings::RenderScales();
  auto it = std::find(scales.begin(), scales.end(), settings_.RenderScale);
  // `++it` runs only when the value was found, so a scale that is not in the list goes to the
  // front, just as the last entry does: 75 moves to 50, and 50 wraps to 0 (Auto). The list must
  // not be empty, since front() is read.
  settings_.RenderScale = (it == scales.end() || ++it == scales.end()) ? scales.front() : *it;
  Changed();
}

void SettingsPanel::ChangeKey(const std::string& control) {
  if (!GameSettings::FindControl(control)) {
    menus::Warn(kWho, "ChangeKey(\"" + control + "\"): no such control");
    return;
  }
  if (waiting_ == control) {
    waiting_.clear();
    Say("");
  } else {
    // Naming another control while one is waiting moves the wait to the new one.
    waiting_ = control;
    Say("Press a key for " + LabelOf(control));
  }
  // No setting has changed yet, so only the labels are redrawn and nothing is saved.
  ShowValues();
}

bool SettingsPanel::KeyPressed(std::string_view key) {
  if (waiting_.empty()) return false;
  // A copy, because waiting_ is cleared below while the name is still needed for the last message.
  const std::string control = waiting_;
  // Both refusals leave waiting_ set, so the next key press is another try for the same control.
  if (!GameSettings::IsKeyName(key)) {
    Say(std::string(key) + " cannot be used; press another key for " + LabelOf(control));
    return true;
  }
  // The control's own present key passes this check and is simply bound again.
  if (const std::string other = settings_.ControlWithKey(key); !other.empty() && other != control) {
    Say(std::string(key) + " is already the key for " + LabelOf(other) + "; press another key");
    return true;
  }
  settings_.Keys[control] = std::string(key);
  // Must come before Changed, whose ShowValues would otherwise still draw "..." for this control.
  waiting_.clear();
  Changed();
  Say(LabelOf(control) + ": " + std::string(key));
  return true;
}

void SettingsPanel::ResetKeys() {
  settings_.ResetKeys();
  waiting_.clear();
  Changed();
  // Said after Changed, which leaves the message text alone.
  Say("Every key is back on its default");
}

void SettingsPanel::Changed() {
  settings_.Save(engine());
  ApplyVolumes();
  ShowValues();
}

void SettingsPanel::ApplyVolumes() {
  auto* audio = engine().service<rw::AudioService>();
  if (!audio) return;  // a scene without sound
  audio->set_bus_gain(rw::AudioBus::Music, settings_.MusicGain());
  audio->set_bus_gain(rw::AudioBus::Effects, settings_.EffectsGain());
}

void SettingsPanel::ShowValues() {
  SetText(MusicText, OnOff(settings_.MusicOn));
  SetText(MusicVolumeText, Percent(settings_.MusicVolume));
  SetText(EffectsText, OnOff(settings_.EffectsOn));
  SetText(EffectsVolumeText, Percent(settings_.EffectsVolume));
  SetText(VibrationText, OnOff(settings_.VibrationOn));
  SetText(AssistText, OnOff(settings_.SteeringAssist));
  SetText(ContrastText, OnOff(settings_.HighContrast));
  SetText(ScaleText, ScaleLabel(settings_.RenderScale));
  const auto controls = GameSettings::Controls();
  // Stops at the shorter list: with fewer texts than controls the rest go unshown, and surplus
  // texts keep their content.
  for (size_t i = 0; i < KeyTexts.size() && i < controls.size(); ++i) {
    const std::string_view name = controls[i].name;
    const std::string key = settings_.KeyOf(name);
    // The waiting mark wins over the key, so a bound control also shows "..." until a key is
    // accepted or the wait ends.
    SetText(KeyTexts[i], waiting_ == name ? "..." : key.empty() ? "none" : key);
  }
}

void SettingsPanel::Say(const std::string& text) { SetText(MessageText, text); }

void SettingsPanel::reflect(rw::ClassBuilder<SettingsPanel>& c) {
  using S = SettingsPanel;
  // KeyPressed is not registered, as the program calls it directly.
  c.field("Panel", &S::Panel)
      .field("MusicText", &S::MusicText)
      .field("MusicVolumeText", &S::MusicVolumeText)
      .field("EffectsText", &S::EffectsText)
      .field("EffectsVolumeText", &S::EffectsVolumeText)
      .field("VibrationText", &S::VibrationText)
      .field("AssistText", &S::AssistText)
      .field("ContrastText", &S::ContrastText)
      .field("ScaleText", &S::ScaleText)
      .field("KeyTexts", &S::KeyTexts)
      .field("MessageText", &S::MessageText)
      .op("OpenSetting", &S::OpenSetting)
      .op("CloseSetting", &S::CloseSetting)
      .op("ToggleMusic", &S::ToggleMusic)
      .op("ChangeMusicVolume", &S::ChangeMusicVolume)
      .op("ToggleEffects", &S::ToggleEffects)
      .op("ChangeEffectsVolume", &S::ChangeEffectsVolume)
      .op("ToggleVibration", &S::ToggleVibration)
      .op("ToggleSteeringAssist", &S::ToggleSteeringAssist)
      .op("ToggleHighContrast", &S::ToggleHighContrast)
      .op("NextRenderScale", &S::NextRenderScale)
      .op("ChangeKey", &S::ChangeKey)
      .op("ResetKeys", &S::ResetKeys);
}
