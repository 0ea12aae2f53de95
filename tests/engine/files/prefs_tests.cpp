/*
 * Checks the preferences store through its file: a store loads it when constructed and saves on a
 * change, so many tests open a second store on the same path to see what reached the disk. A
 * damaged or oversized file is moved to a ".bad" neighbour and the store starts empty. If the file
 * can be neither moved aside nor read, setters return false and the file stays as it was. The last
 * tests go through preferences(engine), which ties a store to an engine and to the current data
 * folder, and so they touch the process-wide folder override.
 */
#include "engine/prefs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data_folder.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "support/temp_folder.h"

namespace {

class PreferencesTest : public ::testing::Test {
 protected:
  // Sets the path without making a file, so a test starts with no preferences unless it writes
  // some.
  void SetUp() override { file_ = dir_.path / "preferences.json"; }
  TempFolder dir_;
  std::filesystem::path file_;
};

TEST_F(PreferencesTest, ValuesSurviveIntoANewStoreOnTheSameFile) {
  {
    rw::Preferences prefs(file_);
    EXPECT_TRUE(prefs.set_int("IsFirsttime", 1));
    // The smallest 32-bit integer, written as a difference because 2147483648 does not fit an int
    // before the minus sign applies.
    EXPECT_TRUE(prefs.set_int("Lowest", -2147483647 - 1));
    // The quotes need escaping in JSON, and ß takes two bytes in UTF-8.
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
  // For a getter a key of the other kind counts as missing, although has() finds it. Nothing is
  // converted: the number 5 is not handed out as the text "5".
  EXPECT_EQ(prefs.get_int("Text", 9), 9);
  EXPECT_EQ(prefs.get_string("Number", "none"), "none");
  EXPECT_TRUE(prefs.has("Text"));
  EXPECT_FALSE(prefs.has("IsFirsttime"));
}

TEST_F(PreferencesTest, SettingAKeyOfTheOtherKindReplacesItsValue) {
  rw::Preferences prefs(file_);
  prefs.set_string("Key", "abc");
  prefs.set_int("Key", 3);
  // The temporary store reads the file while prefs is still alive, so set_int must have saved
  // before it returned.
  EXPECT_EQ(rw::Preferences(file_).get_int("Key", 0), 3);
  EXPECT_EQ(rw::Preferences(file_).get_string("Key", "gone"), "gone");
}

TEST_F(PreferencesTest, DeletedKeyIsGoneFromTheFile) {
  rw::Preferences prefs(file_);
  prefs.set_int("A", 1);
  prefs.set_int("B", 2);
  EXPECT_TRUE(prefs.delete_key("A"));
  // Deleting a key that is not there counts as success.
  EXPECT_TRUE(prefs.delete_key("never there"));

  rw::Preferences again(file_);
  EXPECT_FALSE(again.has("A"));
  EXPECT_EQ(again.get_int("B", 0), 2);
}

// A JSON object of exactly `size` bytes: {"IsFirsttime": 1, "pad": "xxx..."}.
std::string object_of_size(std::size_t size) {
  // The size must be at least 29, 27 bytes of head and 2 of tail, or the unsigned subtraction
  // below wraps. For 65536 bytes the padding is 65507 letters.
  const std::string head = R"({"IsFirsttime": 1, "pad": ")", tail = "\"}";
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

TEST_F(PreferencesTest, DamagedOrOversizedFileIsMovedAsideAndTheStoreStartsEmpty) {
  struct Bad {
    const char* name;
    std::string content;
    std::uintmax_t sparse_size;  // > 0: a sparse file of this size instead
    // Must appear word for word in the warning.
    const char* why;
  };
  // The object that is one byte too long is valid JSON with IsFirsttime set, so its size alone can
  // be the reason to refuse it. The sparse file gets its length from resize_file and takes up
  // hardly any disk space.
  const Bad cases[] = {
      {"empty", "", 0, "is damaged"},
      {"not JSON", "{\"IsFirsttime\": 1", 0, "is damaged"},
      {"not an object", "[1, 2]", 0, "is damaged"},
      {"one byte over 64 KiB", object_of_size(rw::kMaxPreferencesFileBytes + 1), 0, "is larger than 64 KiB"},
      {"1 GiB sparse", "", 1ull << 30, "is larger than 64 KiB"},
  };
  const std::filesystem::path bad = file_.string() + ".bad";
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the copy from the previous case, so the one found below must come from this round.
    std::filesystem::remove(bad);
    write_text(file_, c.content);
    if (c.sparse_size > 0) std::filesystem::resize_file(file_, c.sparse_size);
    // Taken before the store is built, which moves the file away.
    const std::uintmax_t size = std::filesystem::file_size(file_);
    rw::LogCapture cap;

    rw::Preferences prefs(file_);

    EXPECT_TRUE(cap.contains(rw::LogLevel::Warning, "Preferences file " + file_.string() + " " + c.why +
                                                        "; moved it to " + bad.string() +
                                                        " and started with empty preferences"));
    EXPECT_FALSE(prefs.has("IsFirsttime"));
    EXPECT_FALSE(std::filesystem::exists(file_));
    ASSERT_TRUE(std::filesystem::exists(bad));
    EXPECT_EQ(std::filesystem::file_size(bad), size) << "the player's bytes are kept as they were";
    // After a successful move the store can save again, unlike in the next test, where the damaged
    // file stays in place.
    EXPECT_TRUE(prefs.set_int("IsFirsttime", 1));
    EXPECT_EQ(rw::Preferences(file_).get_int("IsFirsttime", 0), 1);
  }
}

TEST_F(PreferencesTest, DamagedFileThatCannotBeMovedAsideIsNeverWrittenOver) {
  write_text(file_, "{damaged");
  std::filesystem::create_directories(file_.string() + ".bad/keep");  // rename cannot replace it
  rw::LogCapture cap;

  rw::Preferences prefs(file_);
  EXPECT_FALSE(prefs.set_int("IsFirsttime", 1));

  // Counted over the constructor and the refused set_int together.
  EXPECT_EQ(cap.texts(rw::LogLevel::Error).size(), 2u);
  EXPECT_EQ(read_text(file_), "{damaged");
}

TEST_F(PreferencesTest, FileOfExactlyTheLimitIsRead) {
  // The limit itself is still accepted; one byte more is refused in the damaged-file test above.
  write_text(file_, object_of_size(rw::kMaxPreferencesFileBytes));
  EXPECT_EQ(rw::Preferences(file_).get_int("IsFirsttime", 0), 1);
  EXPECT_FALSE(std::filesystem::exists(file_.string() + ".bad"));
}

TEST(PreferencesParseTest, TextIsReadAsAnObjectOfIntegersAndTexts) {
  // 2147483648 is one more than a 32-bit integer holds, so D is listed as ignored next to the
  // array C instead of wrapping to a negative number. Neither makes the parse fail.
  rw::PreferencesParse good = rw::parse_preferences(R"({"A": -3, "B": "b", "C": [1], "D": 2147483648})");
  ASSERT_TRUE(good.ok);
  EXPECT_EQ(good.values.size(), 2u);
  EXPECT_EQ(std::get<std::int32_t>(good.values.at("A")), -3);
  EXPECT_EQ(std::get<std::string>(good.values.at("B")), "b");
  EXPECT_EQ(good.ignored_keys, (std::vector<std::string>{"C", "D"}));

  // Among these are values that are not objects, text after a complete object, and a byte that is
  // not valid UTF-8. A failed parse hands out no values, not even those read before the fault.
  for (const char* text : {"", "1", "\"x\"", "{\"A\": 1} trailing", "{\"A\": \"\xff\"}"}) {
    SCOPED_TRACE(text);
    rw::PreferencesParse bad = rw::parse_preferences(text);
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(bad.values.empty());
  }
}

TEST_F(PreferencesTest, ValuesThatAreNeitherIntegerNorTextAreSkippedWithAWarning) {
  // 1.5 is not rounded and 99999999999 is not clamped: both keys are dropped, with one warning for
  // each.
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
  // A directory in the file's place makes reading fail for root as well.
  std::filesystem::create_directories(file_ / "keep");
  rw::LogCapture cap;

  rw::Preferences prefs(file_);
  EXPECT_FALSE(prefs.set_int("IsFirsttime", 1));

  EXPECT_EQ(cap.texts(rw::LogLevel::Warning).size(), 1u);
  EXPECT_EQ(cap.texts(rw::LogLevel::Error).size(), 1u);
  EXPECT_EQ(prefs.get_int("IsFirsttime", 0), 1) << "the value stays in memory for the run";
  EXPECT_TRUE(std::filesystem::is_directory(file_ / "keep"));
}

TEST_F(PreferencesTest, AnEnginesStoreFollowsTheDataFolder) {
  rw::reset_data_folder_for_tests();
  rw::Engine engine;
  // Set after the engine was built and still followed, because the folder is looked up when the
  // store is asked for.
  rw::set_data_folder_override(dir_.path / "a");
  rw::preferences(engine).set_int("IsFirsttime", 1);
  EXPECT_TRUE(std::filesystem::exists(dir_.path / "a" / "preferences.json"));

  // The new folder has no file, so the value from "a" must not show through.
  rw::set_data_folder_override(dir_.path / "b");
  EXPECT_EQ(rw::preferences(engine).get_int("IsFirsttime", 0), 0);

  rw::set_data_folder_override(dir_.path / "a");
  EXPECT_EQ(rw::preferences(engine).get_int("IsFirsttime", 0), 1);
  // This fixture has no TearDown, so the override is dropped by hand; left set, it would reach
  // later tests in the process.
  rw::reset_data_folder_for_tests();
}

TEST_F(PreferencesTest, ANewEngineReadsTheFileAfreshWhileTheSameEngineKeepsItsStore) {
  rw::reset_data_folder_for_tests();
  rw::set_data_folder_override(dir_.path);
  const auto file = dir_.path / "preferences.json";
  {
    rw::Engine first;
    rw::Preferences& store = rw::preferences(first);
    store.set_int("IsFirsttime", 1);
    std::filesystem::remove(file);  // gone behind the run's back
    // The same address shows that the store was not opened again, which is why the value outlives
    // its file.
    EXPECT_EQ(&rw::preferences(first), &store);
    EXPECT_EQ(rw::preferences(first).get_int("IsFirsttime", 0), 1);
  }
  // A store shared between engines by path would still answer 1 here.
  rw::Engine second;
  EXPECT_EQ(rw::preferences(second).get_int("IsFirsttime", 0), 0);
  rw::reset_data_folder_for_tests();
}

}  // namespace
