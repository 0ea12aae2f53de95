#include "engine/prefs.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/data_folder.h"
#include "engine/log.h"
#include "support/temp_folder.h"

namespace {

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override { file_ = dir_.path / "preferences.json"; }
  TempFolder dir_;
  std::filesystem::path file_;
};

TEST_F(PreferencesTest, ValuesSurviveIntoANewStoreOnTheSameFile) {
  {
    rw::Preferences prefs(file_);
    EXPECT_TRUE(prefs.set_int("IsFirsttime", 1));
    EXPECT_TRUE(prefs.set_int("Lowest", -2147483647 - 1));
    EXPECT_TRUE(prefs.set_string("Name", "Straße \"7\""));
  }
  rw::Preferences again(file_);
  EXPECT_EQ(again.get_int("IsFirsttime", 0), 1);
  EXPECT_EQ(again.get_int("Lowest", 0), -2147483647 - 1);
  EXPECT_EQ(again.get_string("Name"), "Straße \"7\"");
}

TEST_F(PreferencesTest, MissingKeysAndKeysOfTheOtherKindGiveTheFallback) {
  rw::Preferences prefs(file_);
  prefs.set_string("Text", "abc");
  prefs.set_int("Number", 5);

  EXPECT_EQ(prefs.get_int("IsFirsttime", 0), 0);
  EXPECT_EQ(prefs.get_int("Text", 9), 9);
  EXPECT_EQ(prefs.get_string("Number", "none"), "none");
  EXPECT_TRUE(prefs.has("Text"));
  EXPECT_FALSE(prefs.has("IsFirsttime"));
}

TEST_F(PreferencesTest, SettingAKeyOfTheOtherKindReplacesItsValue) {
  rw::Preferences prefs(file_);
  prefs.set_string("Key", "abc");
  prefs.set_int("Key", 3);
  EXPECT_EQ(rw::Preferences(file_).get_int("Key", 0), 3);
  EXPECT_EQ(rw::Preferences(file_).get_string("Key", "gone"), "gone");
}

TEST_F(PreferencesTest, DeletedKeyIsGoneFromTheFile) {
  rw::Preferences prefs(file_);
  prefs.set_int("A", 1);
  prefs.set_int("B", 2);
  EXPECT_TRUE(prefs.delete_key("A"));
  EXPECT_TRUE(prefs.delete_key("never there"));

  rw::Preferences again(file_);
  EXPECT_FALSE(again.has("A"));
  EXPECT_EQ(again.get_int("B", 0), 2);
}

TEST_F(PreferencesTest, DamagedFileWarnsStartsEmptyAndIsReplacedOnTheNextChange) {
  struct Damage {
    const char* name;
    const char* content;
  };
  const Damage cases[] = {{"empty", ""}, {"not JSON", "{\"IsFirsttime\": 1"}, {"not an object", "[1, 2]"}};
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    write_text(file_, c.content);
    rw::LogCapture cap;

    rw::Preferences prefs(file_);

    EXPECT_TRUE(cap.contains(rw::LogLevel::Warning,
                             "Preferences file " + file_.string() + " is damaged; starting with empty preferences"));
    EXPECT_FALSE(prefs.has("IsFirsttime"));
    EXPECT_TRUE(prefs.set_int("IsFirsttime", 1));
    EXPECT_EQ(rw::Preferences(file_).get_int("IsFirsttime", 0), 1);
  }
}

TEST_F(PreferencesTest, ValuesThatAreNeitherIntegerNorTextAreSkippedWithAWarning) {
  write_text(file_, R"({"Good": 4, "Float": 1.5, "Huge": 99999999999, "Text": "t"})");
  rw::LogCapture cap;

  rw::Preferences prefs(file_);

  EXPECT_EQ(prefs.get_int("Good", 0), 4);
  EXPECT_EQ(prefs.get_string("Text"), "t");
  EXPECT_FALSE(prefs.has("Float"));
  EXPECT_FALSE(prefs.has("Huge"));
  EXPECT_EQ(cap.texts(rw::LogLevel::Warning).size(), 2u);
}

TEST_F(PreferencesTest, UnreadableFileIsNeverWrittenOver) {
  std::filesystem::create_directories(file_ / "keep");
  rw::LogCapture cap;

  rw::Preferences prefs(file_);
  EXPECT_FALSE(prefs.set_int("IsFirsttime", 1));

  EXPECT_EQ(cap.texts(rw::LogLevel::Warning).size(), 1u);
  EXPECT_EQ(cap.texts(rw::LogLevel::Error).size(), 1u);
  EXPECT_EQ(prefs.get_int("IsFirsttime", 0), 1) << "the value stays in memory for the run";
  EXPECT_TRUE(std::filesystem::is_directory(file_ / "keep"));
}

TEST_F(PreferencesTest, SharedStoreFollowsTheDataFolder) {
  rw::reset_data_folder_for_tests();
  rw::reset_preferences_for_tests();
  rw::set_data_folder_override(dir_.path / "a");
  rw::preferences().set_int("IsFirsttime", 1);
  EXPECT_TRUE(std::filesystem::exists(dir_.path / "a" / "preferences.json"));

  rw::set_data_folder_override(dir_.path / "b");
  EXPECT_EQ(rw::preferences().get_int("IsFirsttime", 0), 0);

  rw::set_data_folder_override(dir_.path / "a");
  EXPECT_EQ(rw::preferences().get_int("IsFirsttime", 0), 1);

  rw::reset_preferences_for_tests();
  rw::reset_data_folder_for_tests();
}

}  // namespace
