#include "engine/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/log.h"
#include "support/temp_folder.h"

namespace {

// Saves and restores the variables the data folder reads, so tests can set
// them freely.
class DataFolderTest : public ::testing::Test {
 protected:
  static constexpr const char* kVariables[] = {"ROADWORKS_DATA_DIR", "XDG_DATA_HOME", "HOME"};

  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
    rw::reset_data_folder_for_tests();
  }
  void TearDown() override {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) ::setenv(kVariables[i], saved_[i]->c_str(), 1);
      else ::unsetenv(kVariables[i]);
    }
    rw::reset_data_folder_for_tests();
  }

  TempFolder root_;
  std::vector<std::optional<std::string>> saved_;
};

struct SourceCase {
  const char* name;
  const char* override_dir;  // relative to the temp root; nullptr = none
  const char* roadworks_env;
  const char* xdg_env;       // a leading '/' is replaced by the temp root
  const char* home_env;
  const char* expected;      // relative to the temp root
};

constexpr SourceCase kSourceCases[] = {
    {"override beats everything", "cli", "env", "/xdg", "/home", "cli"},
    {"environment variable beats XDG", nullptr, "env", "/xdg", "/home", "env"},
    {"XDG data home gets a roadworks folder", nullptr, nullptr, "/xdg", "/home", "xdg/roadworks"},
    {"home is the last resort", nullptr, nullptr, nullptr, "/home", "home/.local/share/roadworks"},
    {"empty variables count as unset", nullptr, "", "", "/home", "home/.local/share/roadworks"},
    {"a relative XDG data home is ignored", nullptr, nullptr, "relative", "/home", "home/.local/share/roadworks"},
};

TEST_F(DataFolderTest, SourcesAreTakenInOrderOfPrecedence) {
  for (const SourceCase& c : kSourceCases) {
    SCOPED_TRACE(c.name);
    auto rooted = [&](const char* value) {
      std::string s(value);
      return s.starts_with("/") ? (root_.path / s.substr(1)).string() : s;
    };
    rw::reset_data_folder_for_tests();
    ::unsetenv("ROADWORKS_DATA_DIR");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    if (c.override_dir) rw::set_data_folder_override(root_.path / c.override_dir);
    if (c.roadworks_env) {
      std::string v = std::string(c.roadworks_env).empty() ? "" : (root_.path / c.roadworks_env).string();
      ::setenv("ROADWORKS_DATA_DIR", v.c_str(), 1);
    }
    if (c.xdg_env) ::setenv("XDG_DATA_HOME", rooted(c.xdg_env).c_str(), 1);
    if (c.home_env) ::setenv("HOME", rooted(c.home_env).c_str(), 1);

    EXPECT_EQ(rw::resolve_data_folder(), root_.path / c.expected);
  }
}

TEST_F(DataFolderTest, FolderIsCreatedWithItsParentsOnFirstUse) {
  ::setenv("XDG_DATA_HOME", (root_.path / "a" / "b").c_str(), 1);
  ASSERT_FALSE(std::filesystem::exists(root_.path / "a"));

  std::filesystem::path folder = rw::data_folder();

  EXPECT_EQ(folder, root_.path / "a" / "b" / "roadworks");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(DataFolderTest, ResolvingDoesNotCreateTheFolder) {
  rw::set_data_folder_override(root_.path / "untouched");
  EXPECT_EQ(rw::resolve_data_folder(), root_.path / "untouched");
  EXPECT_FALSE(std::filesystem::exists(root_.path / "untouched"));
}

TEST_F(DataFolderTest, ClearingTheOverrideFallsBackToTheEnvironment) {
  ::setenv("ROADWORKS_DATA_DIR", (root_.path / "env").c_str(), 1);
  rw::set_data_folder_override(root_.path / "cli");
  rw::set_data_folder_override({});
  EXPECT_EQ(rw::data_folder(), root_.path / "env");
}

TEST_F(DataFolderTest, FolderThatCannotBeCreatedIsReportedOnce) {
  write_text(root_.path / "plain-file", "x");
  const std::filesystem::path folder = root_.path / "plain-file" / "roadworks";
  rw::set_data_folder_override(folder);
  rw::LogCapture cap;

  EXPECT_EQ(rw::data_folder(), folder);
  EXPECT_EQ(rw::data_folder(), folder);

  EXPECT_EQ(cap.texts(rw::LogLevel::Error).size(), 1u);
}

}  // namespace
