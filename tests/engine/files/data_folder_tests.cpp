/*
 * Checks how the data folder's path is chosen, when the folder is created, and how a lock file
 * keeps two games off one folder. The path tests act on process-wide state, the environment
 * variables and the override, so their fixture clears both first and restores the variables
 * afterwards. The lock tests go from two holds in one process to forked children, which report by
 * exit status or through a pipe. Pipes also order those children: a read that ends with end of
 * file is their signal to go on.
 */
#include "engine/data_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>
#include <optional>
#include <string>

#include "engine/log.h"
#include "support/temp_folder.h"

namespace {

// Saves and restores the variables the data folder reads, so tests can set
// them freely.
class DataFolderTest : public ::testing::Test {
 protected:
  // saved_ holds one entry per name at the same index, so both loops must follow this order.
  static constexpr const char* kVariables[] = {"ROADWORKS_DATA_DIR", "XDG_DATA_HOME", "HOME"};

  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      // nullopt keeps "unset" apart from "set but empty". The text is copied because getenv's
      // pointer need not stay valid once the environment changes.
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
  // Joined to the temp root, except that an empty text is set as it is.
  const char* roadworks_env;
  const char* xdg_env;       // a leading '/' is replaced by the temp root
  const char* home_env;
  const char* expected;      // relative to the temp root
};

// From the first row to the fourth one more source is taken off the top while the lower ones stay
// set, so the winner is seen to beat what remains. The last two rows set unusable values that must
// fall through to HOME.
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
    // "/xdg" becomes <root>/xdg, while "relative" passes unchanged. The slash is cut off first
    // because joining a path with an absolute one drops the left side.
    auto rooted = [&](const char* value) {
      std::string s(value);
      return s.starts_with("/") ? (root_.path / s.substr(1)).string() : s;
    };
    // The cases share one process: without this reset the override of the first row would win in
    // all the later ones.
    rw::reset_data_folder_for_tests();
    ::unsetenv("ROADWORKS_DATA_DIR");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    if (c.override_dir) rw::set_data_folder_override(root_.path / c.override_dir);
    if (c.roadworks_env) {
      // Joining the root with an empty text would give the root itself, not an empty value.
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
  // Resolving only works out the path; data_folder() is the call that also creates it.
  EXPECT_EQ(rw::resolve_data_folder(), root_.path / "untouched");
  EXPECT_FALSE(std::filesystem::exists(root_.path / "untouched"));
}

TEST_F(DataFolderTest, ClearingTheOverrideFallsBackToTheEnvironment) {
  ::setenv("ROADWORKS_DATA_DIR", (root_.path / "env").c_str(), 1);
  rw::set_data_folder_override(root_.path / "cli");
  // An empty path takes the override away.
  rw::set_data_folder_override({});
  EXPECT_EQ(rw::data_folder(), root_.path / "env");
}

TEST_F(DataFolderTest, FolderThatCannotBeCreatedIsReportedOnce) {
  // A plain file as the parent makes creation fail even for root, whom permission bits would not
  // stop.
  write_text(root_.path / "plain-file", "x");
  const std::filesystem::path folder = root_.path / "plain-file" / "roadworks";
  rw::set_data_folder_override(folder);
  rw::LogCapture cap;

  // The path comes back although the folder could not be made, and the second call repeats it
  // without a second log entry.
  EXPECT_EQ(rw::data_folder(), folder);
  EXPECT_EQ(rw::data_folder(), folder);

  EXPECT_EQ(cap.texts(rw::LogLevel::Error).size(), 1u);
}

}  // namespace

namespace {

using Outcome = rw::DataFolderLock::Outcome;

// Drops the error text for tests that need just the outcome. A result that is not stored is
// destroyed at the end of the statement, so keep it where the hold must last.
rw::DataFolderLock lock_of(const std::filesystem::path& folder, Outcome& outcome) {
  std::string error;
  return rw::DataFolderLock::try_lock(folder, outcome, error);
}

TEST(DataFolderLock, ASecondHoldOnTheSameFolderIsRefusedUntilTheFirstIsReleased) {
  TempFolder dir;
  Outcome first, second, other;
  std::string error;
  // The optional lets the test destroy this object at a chosen point, after it was moved from.
  std::optional<rw::DataFolderLock> game(lock_of(dir.path, first));
  ASSERT_EQ(first, Outcome::Locked);
  EXPECT_TRUE(game->held());
  EXPECT_TRUE(std::filesystem::exists(dir.path / rw::kDataFolderLockFile));

  // Record locks taken with fcntl belong to the process and would by themselves let this second
  // try through.
  rw::DataFolderLock refused = rw::DataFolderLock::try_lock(dir.path, second, error);
  EXPECT_EQ(second, Outcome::HeldElsewhere);
  EXPECT_FALSE(refused.held());
  EXPECT_EQ(error, "another game is running on " + dir.path.string());

  std::filesystem::create_directory(dir.path / "other");
  rw::DataFolderLock elsewhere = lock_of(dir.path / "other", other);
  EXPECT_EQ(other, Outcome::Locked) << "another folder is another lock";

  rw::DataFolderLock moved = std::move(*game);
  // Destroys the moved-from object, which must not release the hold that "moved" now has.
  game.reset();
  EXPECT_EQ(lock_of(dir.path, second).held(), false) << "moving the hold keeps it";
  // Assigning an empty lock gives up the hold.
  moved = rw::DataFolderLock();
  EXPECT_TRUE(lock_of(dir.path, second).held());
}

TEST(DataFolderLock, AFolderThatCannotHoldTheLockFileFailsWithAReason) {
  TempFolder dir;
  Outcome outcome;
  std::string error;
  // try_lock does not create the folder. Failed is kept apart from HeldElsewhere, so a caller can
  // tell an unusable folder from a running game.
  rw::DataFolderLock lock = rw::DataFolderLock::try_lock(dir.path / "missing", outcome, error);
  EXPECT_EQ(outcome, Outcome::Failed);
  EXPECT_FALSE(lock.held());
  EXPECT_NE(error.find("missing/roadworks.lock"), std::string::npos) << error;
}

TEST(DataFolderLock, TheLockIsNotInheritedByProgramsTheGameStarts) {
  TempFolder dir;
  Outcome outcome;
  rw::DataFolderLock lock = lock_of(dir.path, outcome);
  ASSERT_TRUE(lock.held());
  // The links in /proc/self/fd show resolved paths, so a temp folder reached through a symbolic
  // link would not match without canonical().
  const auto file = std::filesystem::canonical(dir.path / rw::kDataFolderLockFile);
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(entry.path(), ec) != file) continue;
    EXPECT_NE(::fcntl(std::stoi(entry.path().filename()), F_GETFD) & FD_CLOEXEC, 0);
    ++checked;
  }
  // Without this count the loop could find no descriptor and pass with nothing checked.
  EXPECT_EQ(checked, 1);
}

// Child processes: each waits at the barrier, tries the lock, reports by exit
// status (0 locked, 1 held elsewhere, 2 failed) and holds it until released.
TEST(DataFolderLock, OfProcessesStartingAtOnceExactlyOneGetsTheFolder) {
  TempFolder dir;
  // No byte is written to either pipe. Closing the last write end wakes all the readers at once,
  // while a single byte would wake just one.
  int start[2], release[2];
  ASSERT_EQ(::pipe(start), 0);
  ASSERT_EQ(::pipe(release), 0);
  constexpr int kProcesses = 8;
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child closes its copies of both write ends, because end of file comes only when no
    // process has one open.
    if (pid == 0) {
      ::close(start[1]);
      ::close(release[1]);
      char byte;
      if (::read(start[0], &byte, 1) != 0) ::_exit(3);  // end of file: everyone starts
      Outcome outcome;
      std::string error;
      rw::DataFolderLock lock = rw::DataFolderLock::try_lock(dir.path, outcome, error);
      const int status = outcome == Outcome::Locked ? 0 : outcome == Outcome::HeldElsewhere ? 1 : 2;
      // The winner keeps its hold here; if it left at once, a slower child could lock the freed
      // folder and count as a second winner.
      if (::read(release[0], &byte, 1) != 0) ::_exit(3);
      ::_exit(status);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(release[0]);
  ::close(start[1]);  // all children try now
  // Time for the children to make their attempts while the winner still holds the lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::close(release[1]);
  int locked = 0, refused = 0;
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit codes 2 and 3 count for neither sum, so a child that failed makes the totals miss the
    // eight.
    locked += WEXITSTATUS(status) == 0;
    refused += WEXITSTATUS(status) == 1;
  }
  EXPECT_EQ(locked, 1);
  EXPECT_EQ(refused, kProcesses - 1);
}

TEST(DataFolderLock, AKilledHolderLeavesTheFolderFree) {
  TempFolder dir;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Outcome outcome;
    std::string error;
    rw::DataFolderLock lock = rw::DataFolderLock::try_lock(dir.path, outcome, error);
    const char byte = outcome == Outcome::Locked ? 'L' : 'x';
    // Sent after the attempt, so once the parent has read 'L' the hold is in place.
    if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
    // The child leaves just by SIGKILL, which runs no destructors: the lock has to go when the
    // kernel closes its descriptors.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'L');
  Outcome outcome;
  EXPECT_FALSE(lock_of(dir.path, outcome).held());
  EXPECT_EQ(outcome, Outcome::HeldElsewhere);

  ::kill(pid, SIGKILL);
  int status = 0;
  // kill() may return before the child is gone; waiting for it makes sure its descriptors are
  // closed before the next try.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(lock_of(dir.path, outcome).held());
}

}  // namespace
