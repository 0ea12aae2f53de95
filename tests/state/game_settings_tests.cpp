// The player's settings in the preference store: defaults, good, damaged and
// foreign values, saving, and a restart of the program.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>

#include "engine/log.h"
#include "engine/prefs.h"
#include "state/GameSettings.h"
#include "support/temp_folder.h"

namespace {

class GameSettingsTest : public ::testing::Test {
 protected:
  // The store's file lies in the fixture's own temporary folder. Opening a second rw::Preferences
  // on the same path is how the tests stand in for a restart.
  std::filesystem::path file() const { return dir_.path / "preferences.json"; }
  void write_file(const std::string& json) {
    std::ofstream(file(), std::ios::binary) << json;
  }
  // Counts every warning since the fixture was made or log_ was last cleared, so a test that wants
  // the warnings of one step must clear the log just before it.
  int warnings() const { return static_cast<int>(log_.texts(rw::LogLevel::Warning).size()); }

  TempFolder dir_;
  rw::LogCapture log_;
};

TEST_F(GameSettingsTest, AnEmptyStoreGivesEveryDefault) {
  rw::Preferences prefs(file());
  GameSettings s = GameSettings::Load(prefs);
  EXPECT_TRUE(s.MusicOn);
  EXPECT_EQ(s.MusicVolume, 80);
  EXPECT_TRUE(s.EffectsOn);
  EXPECT_EQ(s.EffectsVolume, 80);
  EXPECT_TRUE(s.VibrationOn);
  EXPECT_FALSE(s.SteeringAssist);
  EXPECT_FALSE(s.HighContrast);
  EXPECT_EQ(s.RenderScale, 0) << "Auto";
  EXPECT_EQ(s.KeyOf("Forward"), "Up");
  EXPECT_EQ(s.KeyOf("Reverse"), "Down");
  EXPECT_EQ(s.KeyOf("Brake"), "Space");
  EXPECT_EQ(s.KeyOf("Pause"), "Escape");
  // Keys has an entry for each control even when the store is empty.
  EXPECT_EQ(s.Keys.size(), GameSettings::Controls().size());
  EXPECT_EQ(warnings(), 0);
}

// One stored value and what Load must make of it. The expect function looks at the loaded
// settings, while damaged decides both the number of warnings and whether the key is still in the
// store afterwards.
struct ValueCase {
  const char* name;
  const char* json_value;  // as it stands in the file
  const char* key;
  std::function<bool(const GameSettings&)> expect;
  bool damaged;  // a warning, and the value gone from the store
};

// GoogleTest finds this by argument lookup and prints the case's name; without it a failure would
// show the struct as raw bytes.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class SettingValueTest : public GameSettingsTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(SettingValueTest, GoodValuesAreTakenAndDamagedOnesFallBackToTheDefaultWithOneWarning) {
  const ValueCase& c = GetParam();
  // json_value goes in unquoted, so a text value brings its own quotes: the case ForwardOnW gives
  // {"IsFirsttime": 1, "Key.Forward": "W"}. IsFirsttime is there to show that removing a damaged
  // value touches nothing else.
  write_file(std::string("{\"IsFirsttime\": 1, \"") + c.key + "\": " + c.json_value + "}");
  rw::Preferences prefs(file());
  // Drops whatever opening the store may have logged, so that the count below belongs to Load
  // alone.
  log_.clear();

  GameSettings s = GameSettings::Load(prefs);

  EXPECT_TRUE(c.expect(s));
  EXPECT_EQ(warnings(), c.damaged ? 1 : 0) << ::testing::PrintToString(log_.texts(rw::LogLevel::Warning));
  // Load removes a damaged value from the store it was given. That is why the second Load further
  // down finds nothing to report, yet must give equal settings: the default that replaced the
  // value is also what a missing value gives.
  EXPECT_EQ(prefs.has(c.key), !c.damaged);
  EXPECT_EQ(prefs.get_int("IsFirsttime"), 1) << "other preferences are left alone";
  // Read again: a damaged value is not reported twice.
  log_.clear();
  EXPECT_EQ(GameSettings::Load(prefs), s);
  EXPECT_EQ(warnings(), 0);
}

// The first ten cases are good values and the rest are damaged. Both ends of the volume range are
// taken, 0 and 100, and the neighbours -1 and 101 are refused rather than clamped, since the
// result is 80. A scale must be one of those offered, so 60 falls back to 0 although it lies
// between 50 and 100. In the last case "Up" is a proper key name, but Forward already holds it, so
// Camera goes back to C and Forward keeps its key.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingValueTest,
    ::testing::Values(
        ValueCase{"MusicOff", "0", "MusicOn", [](auto& s) { return !s.MusicOn; }, false},
        ValueCase{"MusicVolumeZero", "0", "MusicVolume", [](auto& s) { return s.MusicVolume == 0; }, false},
        ValueCase{"EffectsVolumeFull", "100", "EffectsVolume", [](auto& s) { return s.EffectsVolume == 100; },
                  false},
        ValueCase{"VibrationOff", "0", "VibrationOn", [](auto& s) { return !s.VibrationOn; }, false},
        ValueCase{"AssistOn", "1", "SteeringAssist", [](auto& s) { return s.SteeringAssist; }, false},
        ValueCase{"ContrastOn", "1", "HighContrast", [](auto& s) { return s.HighContrast; }, false},
        ValueCase{"HalfScale", "50", "RenderScale", [](auto& s) { return s.RenderScale == 50; }, false},
        ValueCase{"FullScale", "100", "RenderScale", [](auto& s) { return s.RenderScale == 100; }, false},
        ValueCase{"AutoScale", "0", "RenderScale", [](auto& s) { return s.RenderScale == 0; }, false},
        ValueCase{"ForwardOnW", "\"W\"", "Key.Forward", [](auto& s) { return s.KeyOf("Forward") == "W"; }, false},
        ValueCase{"FlagTwo", "2", "MusicOn", [](auto& s) { return s.MusicOn; }, true},
        ValueCase{"FlagAsText", "\"1\"", "EffectsOn", [](auto& s) { return s.EffectsOn; }, true},
        ValueCase{"VolumeAbove", "101", "MusicVolume", [](auto& s) { return s.MusicVolume == 80; }, true},
        ValueCase{"VolumeBelow", "-1", "EffectsVolume", [](auto& s) { return s.EffectsVolume == 80; }, true},
        ValueCase{"ScaleNotOffered", "60", "RenderScale", [](auto& s) { return s.RenderScale == 0; }, true},
        ValueCase{"ScaleBelowAuto", "-100", "RenderScale", [](auto& s) { return s.RenderScale == 0; }, true},
        ValueCase{"ScaleAsText", "\"75\"", "RenderScale", [](auto& s) { return s.RenderScale == 0; }, true},
        ValueCase{"KeyAsNumber", "3", "Key.Brake", [](auto& s) { return s.KeyOf("Brake") == "Space"; }, true},
        ValueCase{"NoSuchKey", "\"Banana\"", "Key.Camera", [](auto& s) { return s.KeyOf("Camera") == "C"; }, true},
        ValueCase{"FullScreenKeyIsTheWindows", "\"F11\"", "Key.Camera",
                  [](auto& s) { return s.KeyOf("Camera") == "C"; }, true},
        ValueCase{"KeyOfAnEarlierControl", "\"Up\"", "Key.Camera",
                  [](auto& s) { return s.KeyOf("Camera") == "C" && s.KeyOf("Forward") == "Up"; }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameSettingsTest, AValueOfNeitherIntegerNorTextTypeIsReportedOnceAndGivesTheDefault) {
  // The store itself drops a JSON true or 0.5 with its warning; the setting sees nothing.
  write_file(R"({"MusicOn": true, "MusicVolume": 0.5})");
  // Both warnings come from this constructor, one for each value it drops, before any setting is
  // looked at.
  rw::Preferences prefs(file());
  EXPECT_EQ(warnings(), 2);
  log_.clear();
  GameSettings s = GameSettings::Load(prefs);
  EXPECT_TRUE(s.MusicOn);
  EXPECT_EQ(s.MusicVolume, 80);
  EXPECT_EQ(warnings(), 0);
}

TEST_F(GameSettingsTest, AStoredKeyTakenByAnEarlierControlLeavesTheLaterOneItsDefaultOrNoKeyAtAll) {
  // Forward took C, Camera's default: Camera has nothing left.
  write_file(R"({"Key.Forward": "C"})");
  // Keys are given out in the order of the controls. Forward takes C from the store; Camera has no
  // stored key, and its default C is gone, so it ends with an empty name instead of sharing the
  // key.
  rw::Preferences prefs(file());
  GameSettings s = GameSettings::Load(prefs);
  EXPECT_EQ(s.KeyOf("Forward"), "C");
  EXPECT_EQ(s.KeyOf("Camera"), "");
  EXPECT_EQ(s.ControlWithKey("C"), "Forward");
  EXPECT_EQ(warnings(), 0) << "Camera's preference was missing: nothing was damaged";

  // Stored as well, Camera's "C" is damage: reported, and still no key.
  write_file(R"({"Key.Forward": "C", "Key.Camera": "C"})");
  rw::Preferences again(file());
  EXPECT_EQ(GameSettings::Load(again).KeyOf("Camera"), "");
  // The log was not cleared in between, but the first half left no warnings, so this one comes
  // from the second store.
  ASSERT_EQ(warnings(), 1);
  EXPECT_NE(log_.texts(rw::LogLevel::Warning)[0].find("its default is taken too, so it has no key"),
            std::string::npos);
}

TEST_F(GameSettingsTest, SavedSettingsSurviveARestartBesideTheOtherPreferences) {
  {
    // The inner block ends the first store's life before the file is opened again, so what is read
    // below can only have come from disk.
    rw::Preferences prefs(file());
    prefs.set_int("IsFirsttime", 1);
    GameSettings s = GameSettings::Load(prefs);
    s.MusicOn = false;
    s.EffectsVolume = 30;
    s.VibrationOn = false;
    s.SteeringAssist = true;
    s.HighContrast = true;
    s.RenderScale = 75;
    // Keys is changed directly, without a check at this point; Save writes the entry under
    // "Key.Camera", the name that is read back below.
    s.Keys["Camera"] = "V";
    ASSERT_TRUE(s.Save(prefs));
  }
  rw::Preferences again(file());  // a new start reads the file afresh
  GameSettings s = GameSettings::Load(again);
  EXPECT_FALSE(s.MusicOn);
  EXPECT_EQ(s.MusicVolume, 80);
  EXPECT_EQ(s.EffectsVolume, 30);
  EXPECT_FALSE(s.VibrationOn);
  EXPECT_TRUE(s.SteeringAssist);
  EXPECT_TRUE(s.HighContrast);
  EXPECT_EQ(s.RenderScale, 75);
  EXPECT_EQ(s.KeyOf("Camera"), "V");
  EXPECT_EQ(again.get_int("IsFirsttime"), 1);
  EXPECT_EQ(again.get_string("Key.Camera"), "V");
  EXPECT_EQ(again.get_int("RenderScale"), 75);
  EXPECT_EQ(warnings(), 0);
}

TEST_F(GameSettingsTest, SavingUnchangedSettingsWritesNothing) {
  rw::Preferences prefs(file());
  GameSettings s = GameSettings::Load(prefs);
  ASSERT_TRUE(s.Save(prefs));
  // Removing the file makes a write visible: the store in memory still holds its values, and only
  // a real save would bring the file back. remove does not mind if the first Save left no file.
  std::filesystem::remove(file());
  ASSERT_TRUE(s.Save(prefs));
  EXPECT_FALSE(std::filesystem::exists(file())) << "no value changed, so the store was not written";
  // One changed value is enough to write the store again, which also shows that Save had not
  // simply stopped working.
  s.MusicVolume = 10;
  ASSERT_TRUE(s.Save(prefs));
  EXPECT_EQ(rw::Preferences(file()).get_int("MusicVolume"), 10);
}

TEST_F(GameSettingsTest, GainsFollowTheSwitchesAndVolumes) {
  GameSettings s;
  // Volumes are percentages and gains are fractions, so 40 becomes 0.4. A switch that is off gives
  // exactly 0 whatever the volume, here 40 and 100, which is why the last two checks need no float
  // tolerance.
  s.MusicVolume = 40;
  s.EffectsVolume = 100;
  EXPECT_FLOAT_EQ(s.MusicGain(), 0.4f);
  EXPECT_FLOAT_EQ(s.EffectsGain(), 1.0f);
  s.MusicOn = false;
  s.EffectsOn = false;
  EXPECT_EQ(s.MusicGain(), 0.0f);
  EXPECT_EQ(s.EffectsGain(), 0.0f);
}

TEST_F(GameSettingsTest, TheRenderersAutomaticScaleCountsOnlyWhenThePlayerLeftItToTheProgram) {
  // A scale of 0 passes the renderer's fraction through, 0.75 or 1.0. Any other scale in the table
  // is divided by 100 and the renderer's fraction is ignored: 100 with 0.75 gives 1.0, and 50 with
  // 0.75 gives 0.5, not their product.
  const struct {
    std::int32_t scale;
    float automatic;
    float fraction;
  } cases[] = {{0, 0.75f, 0.75f}, {0, 1.0f, 1.0f}, {100, 0.75f, 1.0f}, {75, 1.0f, 0.75f}, {50, 0.75f, 0.5f}};
  for (const auto& c : cases) {
    GameSettings s;
    s.RenderScale = c.scale;
    EXPECT_FLOAT_EQ(s.RenderFraction(c.automatic), c.fraction) << c.scale << " with " << c.automatic;
  }
}

TEST_F(GameSettingsTest, AutoChosenOverAStoredScaleIsStoredAndReadBack) {
  write_file(R"({"RenderScale": 50})");
  {
    rw::Preferences prefs(file());
    GameSettings s = GameSettings::Load(prefs);
    ASSERT_EQ(s.RenderScale, 50);
    // 0 is also the default, so Save must not take it for nothing to store: the old 50 would then
    // come back at the next start.
    s.RenderScale = 0;
    ASSERT_TRUE(s.Save(prefs));
  }
  rw::Preferences again(file());
  // The fallback of -1 tells a stored 0 from a missing preference, which the settings alone could
  // not, as both load as 0.
  EXPECT_EQ(again.get_int("RenderScale", -1), 0);
  EXPECT_EQ(GameSettings::Load(again).RenderScale, 0);
  EXPECT_EQ(warnings(), 0);
}

TEST_F(GameSettingsTest, EveryControlStartsOnADistinctKeyThatAControlMayTake) {
  GameSettings s;
  for (const KeyControl& c : GameSettings::Controls()) {
    EXPECT_TRUE(GameSettings::IsKeyName(c.default_key)) << c.name;
    // Looking each default key up again proves that they differ: if two controls shared a key, the
    // lookup could name only one of them and the check would fail for the other.
    EXPECT_EQ(s.ControlWithKey(c.default_key), c.name);
  }
  s.ResetKeys();
  // Resetting keys that are already the defaults must change nothing, neither the keys nor any
  // other setting.
  EXPECT_EQ(s, GameSettings());
}

}  // namespace
