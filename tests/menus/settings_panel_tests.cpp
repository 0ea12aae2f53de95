// The settings panel as shipped on the main menu and the pause panel, on the
// whole game's setup: clicked through the UI's hit testing, with the texts
// the host hears, the values saved in the preference store and the mixer's
// volumes as the recording audio device sees them.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "engine/audio/headless_audio_device.h"
#include "engine/components/audio_source.h"
#include "engine/data_folder.h"
#include "engine/prefs.h"
#include "engine/ui/ui.h"
#include "menus/SettingsPanel.h"
#include "state/GameManager.h"
#include "state/SaveData.h"
#include "tasks/MarkerContrast.h"
#include "support/process_state.h"
#include "support/temp_folder.h"

#ifndef RW_TEST_ASSETS
#error "RW_TEST_ASSETS names the assets folder"
#endif

namespace {

// Runs the whole game in fixed steps on a temporary data folder and checks the settings from the
// player's side. The fixture starts the program, opens a scene and clicks objects by name, with a
// frame after each click so that its effects can be read. A test then compares several places a
// setting reaches: the label, the preference store, the host's log and the audio buses. Host texts
// are read from where the last call stopped, so a test first calls host_texts to drop those from
// opening. Starting the program again on the same folder shows what was saved.
constexpr float kFrame_s = 1.0f / 60.0f;

class SettingsPanelTest : public ::testing::Test {
 protected:
  // The data folder is redirected before the game is created, so its preferences and save file go
  // to the temporary folder from the start.
  void SetUp() override {
    rw::set_data_folder_override(data_.path);
    start_program();
  }
  // The game is destroyed first, while the process state and the data folder it uses are still in
  // place; the redirection is lifted last.
  void TearDown() override {
    game_.reset();
    reset_process_state();
    rw::set_data_folder_override({});
  }

  /// A new start of the program on the same data folder.
  void start_program() {
    // The old game has to be gone before the process state is reset and a new game is built. After
    // that only the data folder carries anything over, which is what a restart test relies on.
    game_.reset();
    reset_process_state();
    rw::GameConfig config;
    config.assets_dir = RW_TEST_ASSETS;
    config.host = "desktop";
    config.host_log = host_log_.string();
    game_ = std::make_unique<rw::Game>(std::move(config));
    std::string error;
    ASSERT_TRUE(game_->start(error)) << error;
  }

  rw::Engine& engine() { return game_->engine(); }
  rw::UiSystem& ui() { return *engine().service<rw::UiSystem>(); }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) game_->step(kFrame_s);
  }
  /// Opens `scene`; with `progress_loaded` false its controller loads (and first writes) the save file.
  void open(const char* scene, bool progress_loaded = true) {
    // These values are set before the scene loads because its controllers look at them as they
    // start. The new record keeps progress from an earlier scene out of this one.
    GameManager::Instance().Initialized = progress_loaded;
    SaveData::Instance = std::make_shared<SaveData>();
    GameManager::Instance().CurrentLevel = 1;
    ASSERT_TRUE(engine().load_scene_now(engine().scene_index_of(scene))) << scene;
    frames();
  }
  /// Clicks where a player would; false when the button is hidden or covered.
  bool click(const std::string& name) {
    rw::GameObject* o = engine().find(name);
    auto* b = o ? o->get_component<rw::Button>() : nullptr;
    if (!b) return false;
    auto at = ui().center_of(*b);
    // The hit test must find this very button at its centre. click_at alone would press whatever
    // lies on top there, such as the open panel, and report a click.
    if (!at || ui().hit_test(*at) != b) return false;
    const bool clicked = ui().click_at(*at);
    frames();
    return clicked;
  }
  // False for an object that is inactive itself or under an inactive parent, and also for a name
  // that does not exist.
  bool shown(const char* name) {
    rw::GameObject* o = engine().find_any(name);
    return o && o->active_in_hierarchy();
  }
  /// The label on a button of the panel.
  std::string label(const std::string& button) {
    rw::GameObject* o = engine().find_any(button);
    // The label is the text on the button's first child. A missing button or label gives "?",
    // which no expected label equals, so the comparison fails instead of the test crashing.
    if (!o || o->children().empty()) return "?";
    auto* t = o->children().front()->get_component<rw::Text>();
    return t ? t->text : "?";
  }
  SettingsPanel* panel() {
    rw::GameObject* o = engine().find_any("Settings");
    return o ? o->get_component<SettingsPanel>() : nullptr;
  }
  rw::Preferences& prefs() { return rw::preferences(engine()); }
  /// Host texts sent since the last call.
  std::vector<std::string> host_texts() {
    std::ifstream in(host_log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The start is capped at the present number of lines, so a log that has become shorter gives
    // an empty list rather than an iterator past the end.
    std::vector<std::string> fresh(lines.begin() + std::min(read_, lines.size()), lines.end());
    read_ = lines.size();
    return fresh;
  }
  /// The mixer's volume of the sound an object's audio source plays.
  float volume_of(const char* object) {
    rw::GameObject* o = engine().find_any(object);
    auto* source = o ? o->get_component<rw::AudioSource>() : nullptr;
    auto* audio = game_->headless_audio();
    // -1 means that no sound is playing, so a test that expects 0 proves that the sound plays but
    // is silenced.
    if (!source || !audio || !source->is_playing()) return -1;
    return audio->volume_of(source->voice());
  }

  TempFolder data_;
  // Declared after data_ because its initialiser uses that folder's path, and members are
  // initialised in declaration order.
  std::filesystem::path host_log_ = data_.path / "host.log";
  size_t read_ = 0;
  std::unique_ptr<rw::Game> game_;
};

using Texts = std::vector<std::string>;

TEST_F(SettingsPanelTest, TheMainMenusSettingsButtonOpensThePanelAndItsCloseButtonClosesIt) {
  open("MainMenu");
  host_texts();
  ASSERT_FALSE(shown("SettingsPanel"));

  ASSERT_TRUE(click("SettingsBtn"));
  EXPECT_TRUE(shown("SettingsPanel"));
  EXPECT_EQ(host_texts(), Texts{"OpenSetting"});
  // The hit test at the centre of PlayBtn finds the panel instead, so the click is refused.
  EXPECT_FALSE(click("PlayBtn")) << "the panel covers the menu";

  ASSERT_TRUE(click("SettingsCloseBtn"));
  EXPECT_FALSE(shown("SettingsPanel"));
  EXPECT_EQ(host_texts(), Texts{"CloseSetting"});
}

TEST_F(SettingsPanelTest, ThePausePanelOpensTheSameSettingsOverItself) {
  open("GamePlay");
  ASSERT_TRUE(click("PauseBtn"));
  host_texts();
  ASSERT_TRUE(shown("PauseMenu"));

  ASSERT_TRUE(click("SettingsBtn"));
  EXPECT_TRUE(shown("SettingsPanel"));
  EXPECT_FALSE(click("ResumeBtn")) << "the panel covers the pause panel";
  ASSERT_TRUE(click("set_music"));
  ASSERT_TRUE(click("SettingsCloseBtn"));
  // The list is exact and in order: the refused click on ResumeBtn must add nothing between
  // opening the panel and switching the music.
  EXPECT_EQ(host_texts(), (Texts{"OpenSetting", "CloseBgMusic", "CloseSetting"}));
  EXPECT_TRUE(shown("PauseMenu"));
  EXPECT_EQ(engine().time_scale(), 0) << "still paused";
  // The fallback -1 tells a preference that was never written from a stored 0.
  EXPECT_EQ(prefs().get_int("MusicOn", -1), 0);
}

// One setting's full round. Entry i of labels, stored and host all describe click i + 1, so the
// three lists need the same length.
struct ToggleCase {
  const char* button;
  const char* preference;
  std::vector<std::string> labels;  // after each click, starting from the default and back to it
  std::vector<std::int32_t> stored;
  std::vector<std::string> host;  // texts after each click ("" for none)
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// ToggleCase; failures then name the button.
void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.button; }

class SettingsToggle : public SettingsPanelTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(SettingsToggle, EachClickChangesShowsSavesAndReportsTheSetting) {
  const ToggleCase& c = GetParam();
  open("MainMenu");
  ASSERT_TRUE(click("SettingsBtn"));
  host_texts();
  // The round ends where it began, so the last label is also the one shown before the first click.
  EXPECT_EQ(label(c.button), c.labels.back()) << "the default";
  for (size_t i = 0; i < c.labels.size(); ++i) {
    ASSERT_TRUE(click(c.button)) << c.button;
    EXPECT_EQ(label(c.button), c.labels[i]) << "click " << i + 1;
    EXPECT_EQ(prefs().get_int(c.preference, -1), c.stored[i]) << "click " << i + 1;
    // An empty entry expects no text at all, not one empty text, so a setting that should stay
    // silent fails if it sends anything.
    EXPECT_EQ(host_texts(), c.host[i].empty() ? Texts{} : Texts{c.host[i]}) << "click " << i + 1;
  }
}

// A switch is back after two clicks. The scale needs four: from Auto to 100, 75 and 50 percent,
// then Auto again, which is stored as 0.
INSTANTIATE_TEST_SUITE_P(
    Panel, SettingsToggle,
    ::testing::Values(
        ToggleCase{"set_music", "MusicOn", {"Off", "On"}, {0, 1}, {"CloseBgMusic", "OpenBgMusic"}},
        ToggleCase{"set_effects", "EffectsOn", {"Off", "On"}, {0, 1}, {"CloseAudio", "OpenAudio"}},
        ToggleCase{"set_vibration", "VibrationOn", {"Off", "On"}, {0, 1}, {"CloseVibrate", "OpenVibrate"}},
        ToggleCase{"set_assist", "SteeringAssist", {"On", "Off"}, {1, 0}, {"", ""}},
        ToggleCase{"set_contrast", "HighContrast", {"On", "Off"}, {1, 0}, {"", ""}},
        ToggleCase{"set_scale", "RenderScale", {"100%", "75%", "50%", "Auto"}, {100, 75, 50, 0}, {"", "", "", ""}}),
    [](const auto& info) { return std::string(info.param.button); });

TEST_F(SettingsPanelTest, MusicAndEffectsReachTheMixerLiveEachOnItsOwnBus) {
  open("MainMenu");
  // Taken at the default music volume of 80 percent, not at 100. Later volumes are compared as a
  // ratio to it, so the sound's own loudness does not matter.
  const float music_at_full = volume_of("MenuMusic");
  ASSERT_GT(music_at_full, 0) << "the menu music plays";
  ASSERT_TRUE(click("SettingsBtn"));
  auto* audio = engine().service<rw::AudioService>();

  ASSERT_TRUE(click("set_music_down"));  // 80 % -> 70 %
  EXPECT_FLOAT_EQ(audio->bus_gain(rw::AudioBus::Music), 0.7f);
  EXPECT_FLOAT_EQ(audio->bus_gain(rw::AudioBus::Effects), 0.8f);
  // One step down gives 0.7 / 0.8, or 0.875 of the first reading; the effects bus must stay at
  // 0.8.
  EXPECT_FLOAT_EQ(volume_of("MenuMusic"), music_at_full * 0.7f / 0.8f);

  ASSERT_TRUE(click("set_music"));
  EXPECT_EQ(volume_of("MenuMusic"), 0) << "music off silences the playing music";
  ASSERT_TRUE(click("set_effects"));
  EXPECT_EQ(audio->bus_gain(rw::AudioBus::Effects), 0);
  ASSERT_TRUE(click("set_music"));
  // Switching music back on returns to 70 percent, not to the default, and the effects being off
  // must not affect it.
  EXPECT_FLOAT_EQ(volume_of("MenuMusic"), music_at_full * 0.7f / 0.8f);
}

TEST_F(SettingsPanelTest, HighContrastSwitchesTheLevelsMarkersLive) {
  open("GamePlay");
  // Checked first so that the later change can only come from the click. The level stays open
  // throughout, so the switch must work without loading the scene again.
  ASSERT_FALSE(MarkerContrast::of(engine()).high());
  ASSERT_TRUE(click("PauseBtn"));
  ASSERT_TRUE(click("SettingsBtn"));
  ASSERT_TRUE(click("set_contrast"));
  EXPECT_TRUE(MarkerContrast::of(engine()).high());
  ASSERT_TRUE(click("set_contrast"));
  EXPECT_FALSE(MarkerContrast::of(engine()).high());
}

TEST_F(SettingsPanelTest, VolumeStepsStopAtSilenceAndFullAndAreSaved) {
  open("MainMenu");
  ASSERT_TRUE(click("SettingsBtn"));
  host_texts();
  // From 80 percent in steps of 10, eight clicks reach 0. The other two must stay there, and the
  // button must still take them.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(click("set_effects_down"));
  EXPECT_EQ(panel()->Settings().EffectsVolume, 0);
  EXPECT_EQ(prefs().get_int("EffectsVolume", -1), 0);
  // Two clicks go from 80 to 100 percent; the ten after that must not pass it.
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(click("set_music_up"));
  EXPECT_EQ(panel()->Settings().MusicVolume, 100);
  EXPECT_EQ(prefs().get_int("MusicVolume", -1), 100);
  rw::GameObject* volume = engine().find("set_music_volume");
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->get_component<rw::Text>()->text, "100%");
  EXPECT_EQ(host_texts(), Texts{}) << "volume steps send nothing";
}

TEST_F(SettingsPanelTest, SettingsSurviveARestartAndApplyWhenTheNextSceneStarts) {
  open("MainMenu");
  ASSERT_TRUE(click("SettingsBtn"));
  ASSERT_TRUE(click("set_music"));
  ASSERT_TRUE(click("set_effects_down"));
  ASSERT_TRUE(click("set_scale"));  // Auto -> 100 %
  ASSERT_TRUE(click("SettingsCloseBtn"));

  // The panel is not opened before the next two checks, so the saved values must be applied by the
  // start of the scene and not by the panel.
  start_program();
  open("GamePlay");
  EXPECT_EQ(volume_of("BGMusic"), 0) << "the level's music starts silenced";
  auto* audio = engine().service<rw::AudioService>();
  EXPECT_FLOAT_EQ(audio->bus_gain(rw::AudioBus::Effects), 0.7f);
  ASSERT_TRUE(click("PauseBtn"));
  ASSERT_TRUE(click("SettingsBtn"));
  EXPECT_EQ(label("set_music"), "Off");
  EXPECT_EQ(label("set_scale"), "100%");
}

TEST_F(SettingsPanelTest, AKeyIsBoundByClickingItsRowAndPressingTheNewKey) {
  open("MainMenu");
  ASSERT_TRUE(click("SettingsBtn"));
  SettingsPanel* p = panel();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(label("key_Camera"), "C");

  ASSERT_TRUE(click("key_Camera"));
  EXPECT_EQ(p->WaitingForKey(), "Camera");
  EXPECT_EQ(label("key_Camera"), "...");
  // Looks the text up on each call, so one helper serves every step of the exchange.
  auto message = [&] { return engine().find("SettingsMessage")->get_component<rw::Text>()->text; };
  EXPECT_EQ(message(), "Press a key for Camera view");

  // The result tells whether the panel took the key. A key already in use is still taken, so it
  // does not reach the game, but it is refused as a binding, nothing is stored and the row goes on
  // waiting.
  EXPECT_TRUE(p->KeyPressed("Up"));
  EXPECT_EQ(message(), "Up is already the key for Drive forward; press another key");
  EXPECT_EQ(p->WaitingForKey(), "Camera") << "still waiting";
  EXPECT_FALSE(prefs().has("Key.Camera"));

  EXPECT_TRUE(p->KeyPressed("V"));
  EXPECT_EQ(p->WaitingForKey(), "");
  EXPECT_EQ(label("key_Camera"), "V");
  EXPECT_EQ(prefs().get_string("Key.Camera"), "V");
  EXPECT_FALSE(p->KeyPressed("B")) << "no longer waiting: the key is the game's";

  ASSERT_TRUE(click("set_keys_reset"));
  EXPECT_EQ(label("key_Camera"), "C");
  // Resetting stores the default key C over V; the entry is not removed.
  EXPECT_EQ(prefs().get_string("Key.Camera"), "C");
}

TEST_F(SettingsPanelTest, ClickingTheWaitingRowAgainOrClosingThePanelStopsWaiting) {
  open("MainMenu");
  ASSERT_TRUE(click("SettingsBtn"));
  ASSERT_TRUE(click("key_Brake"));
  // The second click on the same row ends the waiting and leaves the old key, Space, in place.
  ASSERT_TRUE(click("key_Brake"));
  EXPECT_EQ(panel()->WaitingForKey(), "");
  EXPECT_EQ(label("key_Brake"), "Space");
  ASSERT_TRUE(click("key_Brake"));
  ASSERT_TRUE(click("SettingsCloseBtn"));
  EXPECT_FALSE(panel()->KeyPressed("B"));
  // The fallback "unset" shows that no key was ever stored, neither by the cancelled rows nor by
  // the key pressed after closing.
  EXPECT_EQ(prefs().get_string("Key.Brake", "unset"), "unset");
}

TEST_F(SettingsPanelTest, TheSettingsStayOutOfTheSaveFile) {
  // With false, the menu's controller loads the progress and writes the save file, which the
  // comparison below needs.
  open("MainMenu", false);
  ASSERT_TRUE(click("SettingsBtn"));
  const auto save = rw::data_folder() / "SavedGame.gd";
  const std::string before = read_text(save);
  ASSERT_FALSE(before.empty()) << "the menu wrote the new game's save file";
  for (const char* b : {"set_music", "set_effects_up", "set_vibration", "set_assist", "set_contrast", "set_scale"})
    ASSERT_TRUE(click(b)) << b;
  EXPECT_EQ(read_text(save), before);
  // Finding each key here proves that the clicks did store something; otherwise an unchanged save
  // file could just mean that they had no effect. The quotes make the search match the whole key
  // name.
  const std::string prefs_text = read_text(rw::data_folder() / "preferences.json");
  for (const char* key : {"MusicOn", "EffectsVolume", "VibrationOn", "SteeringAssist", "HighContrast", "RenderScale"})
    EXPECT_NE(prefs_text.find(std::string("\"") + key + "\""), std::string::npos) << key;
}

}  // namespace
