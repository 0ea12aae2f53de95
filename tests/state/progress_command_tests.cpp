/*
 * Runs the progress command inside the test process on the fixture's folder and checks its exit
 * code, both outputs and the files it leaves. Plain reading prints the progress and must not
 * change anything on disk, while --reset puts a new game in place of whatever was there. The
 * command gives 0 on success or when there is nothing saved, 1 when the file or the reset fails,
 * and 2 for bad arguments.
 */
#include "app/progress_command.h"

#include <algorithm>
#include <sstream>
#include <string_view>

#include "engine/data_folder.h"

#include "save_fixture.h"

namespace {

class ProgressCommandTest : public SaveFileTest {
 protected:
  // Empties both outputs first, so a test that runs the command twice sees only the last run. The
  // data folder is added at the end, and tests pass only the arguments they are about.
  int run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    args.push_back("--data-dir");
    args.push_back(folder_.string());
    return rw::run_progress_command(args, out_, err_);
  }
  std::ostringstream out_, err_;
};

TEST_F(ProgressCommandTest, PrintsTheSavedProgressOnTwoLines) {
  // F6 FF FF FF is -10, low byte first, so the sign must survive up to the printed text.
  write_save(save_stream(kOurLibrary, {4, 0, 0, 0}, {0xF6, 0xFF, 0xFF, 0xFF}));

  EXPECT_EQ(run({}), 0);

  EXPECT_EQ(out_.str(), "Level: 4\nCoins: -10\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(ProgressCommandTest, WithoutAFileSaysSoAndCreatesNothing) {
  EXPECT_EQ(run({}), 0);

  EXPECT_EQ(out_.str(), "no saved progress\n");
  // The fixture only names the folder and write_save would create it, so if it exists here the
  // command made it.
  EXPECT_FALSE(std::filesystem::exists(folder_)) << "not even the data folder";
}

TEST_F(ProgressCommandTest, DamagedOrUnreadableFileExitsOneAndChangesNothing) {
  struct Case {
    const char* name;
    bool folder_in_place;
    const char* reason_start;
  };
  const Case cases[] = {{"damaged", false, "roadworks progress: save file "},
                        {"unreadable", true, "roadworks progress: cannot read save file "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    if (c.folder_in_place) {
      // A folder in place of the file cannot be read by any user, so this case works for root too,
      // where file permissions would not.
      std::filesystem::create_directories(save_path_);
    } else {
      write_save({'j', 'u', 'n', 'k'});
    }

    EXPECT_EQ(run({}), 1);

    EXPECT_EQ(out_.str(), "");
    const std::string err = err_.str();
    EXPECT_TRUE(err.starts_with(c.reason_start + save_path_.string())) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line";
    EXPECT_FALSE(std::filesystem::exists(save_path_.string() + ".bad"));
    if (!c.folder_in_place) {
      EXPECT_EQ(file_bytes(save_path_), (Bytes{'j', 'u', 'n', 'k'}));
    }
  }
}

TEST_F(ProgressCommandTest, ResetReplacesAnyFileWithANewGame) {
  // A good save, four bytes of junk and an empty file must all end as the same new game.
  const Bytes cases[] = {save_stream(kOurLibrary, {8, 0, 0, 0}, {100, 0, 0, 0}), Bytes{'j', 'u', 'n', 'k'}, Bytes{}};
  for (const Bytes& before : cases) {
    write_save(before);

    EXPECT_EQ(run({"--reset"}), 0) << err_.str();

    EXPECT_EQ(out_.str(), "Level: 1\nCoins: 0\n");
    EXPECT_EQ(file_bytes(save_path_), save_stream(kOurLibrary, {1, 0, 0, 0}, {0, 0, 0, 0}));
    EXPECT_FALSE(std::filesystem::exists(save_path_.string() + ".bad")) << "the reset deletes, it does not set aside";
  }
}

TEST_F(ProgressCommandTest, ResetThatCannotWriteExitsOne) {
  // A folder with something in it cannot be replaced by a file or removed by a plain delete. That
  // x is still there afterwards shows that the reset did not clear the folder's contents to get
  // its way.
  std::filesystem::create_directories(save_path_ / "x");

  EXPECT_EQ(run({"--reset"}), 1);

  EXPECT_TRUE(err_.str().starts_with("roadworks progress: reset failed: ")) << err_.str();
  EXPECT_TRUE(std::filesystem::is_directory(save_path_ / "x"));
}

TEST_F(ProgressCommandTest, ControlCharactersFromTheFileReachTheTerminalEscaped) {
  Bytes bytes = save_stream(kOurLibrary, {4, 0, 0, 0}, {0, 0, 0, 0});
  const std::string_view evil = "\x1b[2J\x1b[1m";  // as long as "SaveData", so the stream stays well formed
  const auto at = std::search(bytes.begin(), bytes.end(), std::begin("SaveData"), std::end("SaveData") - 1);
  ASSERT_NE(at, bytes.end());
  std::copy(evil.begin(), evil.end(), at);
  write_save(bytes);

  EXPECT_EQ(run({}), 1);

  const std::string err = err_.str();
  EXPECT_EQ(err.find('\x1b'), std::string::npos) << "no raw escape character";
  // The escape byte is expected as four printable characters: a backslash, x, 1 and b. The rest of
  // the name passes unchanged.
  EXPECT_NE(err.find("the stream holds a \"\\x1b[2J\\x1b[1m\", not a SaveData"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line";
}

TEST_F(ProgressCommandTest, ResetIsRefusedWhileAGameHoldsTheDataFolderAndReadingIsNot) {
  const Bytes saved = save_stream(kOurLibrary, {5, 0, 0, 0}, {7, 0, 0, 0});
  write_save(saved);
  rw::DataFolderLock::Outcome outcome;
  std::string error;
  // The test plays the running game by holding the lock on the folder itself.
  rw::DataFolderLock game = rw::DataFolderLock::try_lock(folder_, outcome, error);
  ASSERT_EQ(outcome, rw::DataFolderLock::Outcome::Locked) << error;

  EXPECT_EQ(run({"--reset"}), 1);
  EXPECT_EQ(err_.str(), "roadworks progress: another game is running on " + folder_.string() +
                            "; nothing was reset\n");
  EXPECT_EQ(file_bytes(save_path_), saved);

  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(out_.str(), "Level: 5\nCoins: 7\n");

  // Assigning an empty lock gives up the one held. The same reset now succeeds, so the lock was
  // the only reason for the refusal.
  game = rw::DataFolderLock();
  EXPECT_EQ(run({"--reset"}), 0) << err_.str();
}

TEST_F(ProgressCommandTest, BadUsageExitsTwo) {
  // Does not go through run(), which would append a complete --data-dir; the second call needs
  // that option without its value.
  std::ostringstream out, err;
  EXPECT_EQ(rw::run_progress_command({"--frobnicate"}, out, err), 2);
  EXPECT_NE(err.str().find("unknown argument '--frobnicate'"), std::string::npos);
  EXPECT_EQ(rw::run_progress_command({"--data-dir"}, out, err), 2);
}

}  // namespace
