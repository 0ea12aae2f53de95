// A fixture with a fresh data folder and a clean save state for every test.
#pragma once

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "engine/data_folder.h"
#include "engine/log.h"
#include "state/SaveData.h"
#include "state/ZEP_SaveLoad.h"
#include "stream_bytes.h"
#include "support/temp_folder.h"

// Derived fixtures must call this SetUp before their own work, as folder_ and save_path_ are empty
// until then.
class SaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rw::reset_data_folder_for_tests();
    rw::reset_save_load_for_tests();
    // Only a path so far: the data folder does not exist until write_save or the code under test
    // creates it.
    folder_ = dir_.path / "data";
    rw::set_data_folder_override(folder_);
    save_path_ = folder_ / "SavedGame.gd";
    SaveData::Instance.reset();
  }
  void TearDown() override {
    SaveData::Instance.reset();
    rw::reset_save_load_for_tests();
    rw::reset_data_folder_for_tests();
  }

  /// The scene controllers' first start: a new default record, then a load.
  static void start_game() {
    SaveData::Instance = std::make_shared<SaveData>();
    ZEP_SaveLoad::LoadProgress();
  }

  void write_save(const Bytes& bytes) {
    std::filesystem::create_directories(folder_);
    write_text(save_path_, std::string(bytes.begin(), bytes.end()));
  }
  Bytes file_bytes(const std::filesystem::path& file) const {
    std::string text = read_text(file);
    return Bytes(text.begin(), text.end());
  }

  TempFolder dir_;
  std::filesystem::path folder_;
  std::filesystem::path save_path_;
  rw::LogCapture log_;
};

// What the caller has to do next: go on with the test, return because the child's result is
// already recorded, or skip.
enum class Rerun { RunHere, DoneInChild, Impossible };

/// Root ignores file permissions, so a test about them re-runs itself in a
/// child process as the unprivileged user "nobody" and passes if the child
/// passes. Use through RUN_UNPRIVILEGED_IF_ROOT().
inline Rerun rerun_unprivileged_if_root() {
  if (::geteuid() != 0) return Rerun::RunHere;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The filter picks just the calling test. The child is no longer root when it gets here, so it
  // receives RunHere and does not fork again.
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  // Chosen apart from 0 and 1, which a GoogleTest program returns, so a failed start is not taken
  // for a failed test.
  constexpr int kCannotDropRights = 77, kCannotRun = 78;
  pid_t child = ::fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // Groups and group id go first, because after setuid the process no longer has the right to
    // change them. On failure _exit leaves without running the parent's exit handlers in the copy.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(kCannotDropRights);
    ::setenv("TMPDIR", "/tmp", 1);
    ::execl("/proc/self/exe", "state_tests", filter.c_str(), "--gtest_brief=1", static_cast<char*>(nullptr));
    ::_exit(kCannotRun);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "could not start the unprivileged run";
    return Rerun::DoneInChild;
  }
  if (WIFEXITED(status) && (WEXITSTATUS(status) == kCannotDropRights || WEXITSTATUS(status) == kCannotRun))
    return Rerun::Impossible;
  // A child killed by a signal counts as a failure too. EXPECT is used because ASSERT may only
  // stand in a function that returns void.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged run of " << filter << " failed";
  return Rerun::DoneInChild;
}

// This has to be a macro: the return and the skip must leave the test body itself, which a
// function could not do.
#define RUN_UNPRIVILEGED_IF_ROOT()                                                   \
  do {                                                                               \
    Rerun rerun_ = rerun_unprivileged_if_root();                                     \
    if (rerun_ == Rerun::DoneInChild) return;                                        \
    if (rerun_ == Rerun::Impossible) GTEST_SKIP() << "root, and cannot drop rights"; \
  } while (false)
