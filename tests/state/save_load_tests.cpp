/*
 * Drives saving, loading and deleting of progress through real files: first start, round trips,
 * damage, unreadable paths, failed writes and a kill in the middle of a save. The usual path is to
 * put bytes at save_path_, call start_game(), then compare SaveData::Instance, the captured log
 * and what is left on disk. Expected encodings come from save_stream and not from the game's own
 * encoder, so a mistake shared by reader and writer still shows. Whether saves may write is
 * settled while loading and holds for later saves, so the order of load, save and check matters.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "save_fixture.h"

namespace {

rw::SaveFileRead read_back(const std::filesystem::path& file) { return rw::read_save_file(file); }

// A substring search within the messages of one level, for tests that know just a part of the
// text, such as what follows the reason for the damage.
bool logged_with(const rw::LogCapture& log, rw::LogLevel level, const std::string& part) {
  for (const auto& t : log.texts(level))
    if (t.find(part) != std::string::npos) return true;
  return false;
}

TEST_F(SaveFileTest, FirstRunCreatesAFileHoldingANewGame) {
  start_game();

  EXPECT_TRUE(log_.contains(rw::LogLevel::Info, "New Game Creation Successful --> " + save_path_.string()));
  rw::SaveFileRead read = read_back(save_path_);
  ASSERT_EQ(read.status, rw::SaveFileStatus::Loaded);
  EXPECT_EQ(read.record.Level, 1);
  EXPECT_EQ(read.record.Coins, 0);
  // Level 1 is stored as 01 00 00 00. Comparing the whole file also pins the header, the library
  // name and the field order, which reading back through the game's own reader cannot do.
  EXPECT_EQ(file_bytes(save_path_), save_stream(kOurLibrary, {1, 0, 0, 0}, {0, 0, 0, 0}));
}

TEST_F(SaveFileTest, SavedValuesLoadBackExactly) {
  // The last pair holds the lowest 32-bit value. It is written as -2147483647 - 1 because
  // 2147483648 does not fit in an int, so a plain minus sign would act on a wider type.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{1, 0}, {4, -25}, {9, 2147483647}, {2, -2147483647 - 1}};
  for (auto [level, coins] : cases) {
    SCOPED_TRACE(coins);
    SaveData::Instance = std::make_shared<SaveData>();
    SaveData::Instance->Level = level;
    SaveData::Instance->Coins = coins;
    ZEP_SaveLoad::SaveProgress();
    // Without this, the load message of an earlier case, which names the same path, would satisfy
    // the check below.
    log_.clear();

    start_game();

    EXPECT_EQ(SaveData::Instance->Level, level);
    EXPECT_EQ(SaveData::Instance->Coins, coins);
    EXPECT_TRUE(log_.contains(rw::LogLevel::Info, "Game Load Successful --> " + save_path_.string()));
  }
}

// A load puts a new object into Instance instead of filling the old one. Here the file holds 50
// coins and the record in memory is set to 10: after the load `before` still says 10 and Instance
// says 50. Code that keeps a pointer across a load must fetch Instance again to see the loaded
// values.
TEST_F(SaveFileTest, LoadReplacesTheRecordSoEarlierReferencesKeepOldValues) {
  write_save(save_stream(kOurLibrary, {6, 0, 0, 0}, {50, 0, 0, 0}));
  start_game();
  std::shared_ptr<SaveData> before = SaveData::Instance;
  before->Coins = 10;

  ZEP_SaveLoad::LoadProgress();

  EXPECT_NE(SaveData::Instance, before);
  EXPECT_EQ(before->Coins, 10);
  EXPECT_EQ(SaveData::Instance->Coins, 50);
}

// With Instance null the save still writes level 1 and 0 coins, but that default record serves the
// write alone: Instance stays null afterwards.
TEST_F(SaveFileTest, SavingWithNoRecordWritesADefaultOne) {
  ZEP_SaveLoad::SaveProgress();

  EXPECT_EQ(file_bytes(save_path_), save_stream(kOurLibrary, {1, 0, 0, 0}, {0, 0, 0, 0}));
  EXPECT_EQ(SaveData::Instance, nullptr);
}

TEST_F(SaveFileTest, DeletingWithoutAFileDoesNothingAndReportsNothing) {
  ZEP_SaveLoad::DeleteProgress();
  EXPECT_TRUE(log_.entries().empty());

  // The second delete needs something to remove, and start_game() provides it by writing a new
  // game's file.
  start_game();
  ZEP_SaveLoad::DeleteProgress();
  EXPECT_FALSE(std::filesystem::exists(save_path_));
}

// The name becomes part of the test's name, where GoogleTest accepts letters, digits and
// underscores.
struct Damage {
  const char* name;
  Bytes content;
};

class DamagedSaveFile : public SaveFileTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedSaveFile, IsMovedAsideAndTheGameStartsAnew) {
  const Bytes damaged = GetParam().content;
  write_save(damaged);

  start_game();

  const std::string bad = save_path_.string() + ".bad";
  EXPECT_EQ(file_bytes(bad), damaged) << "the player's bytes are kept";
  auto warnings = log_.texts(rw::LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  // The reason in parentheses depends on the kind of damage, so the text before it and the text
  // after it are checked separately.
  EXPECT_TRUE(warnings[0].starts_with("Save file " + save_path_.string() + " is damaged (")) << warnings[0];
  EXPECT_TRUE(warnings[0].ends_with("moved it to " + bad + " and started a new game")) << warnings[0];
  ASSERT_NE(SaveData::Instance, nullptr);
  EXPECT_EQ(SaveData::Instance->Level, 1);
  EXPECT_EQ(SaveData::Instance->Coins, 0);
  EXPECT_EQ(file_bytes(save_path_), save_stream(kOurLibrary, {1, 0, 0, 0}, {0, 0, 0, 0}));
}

Bytes truncated_stream() {
  Bytes b = save_stream(kOurLibrary, {3, 0, 0, 0}, {9, 0, 0, 0});
  // The stream ends with four coin bytes and the closing 0x0B, so cutting 5 bytes leaves the level
  // whole and the coins missing.
  b.resize(b.size() - 5);
  return b;
}

Bytes other_class_stream() {
  Bytes b = save_stream(kOurLibrary, {3, 0, 0, 0}, {9, 0, 0, 0});
  // Index 99 is 17 header bytes, 6 bytes that end in the library name's length, the 70 characters
  // of kOurLibrary, and 6 bytes that end in the class name's length. A library name of another
  // length moves this index.
  b[99] = 'X';  // first letter of "SaveData"
  return b;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedSaveFile,
                         ::testing::Values(Damage{"empty", {}}, Damage{"truncated", truncated_stream()},
                                           Damage{"other_class", other_class_stream()},
                                           Damage{"garbage", Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Damaged files already set aside (by suffix after "SavedGame.gd.bad": "" for
// the plain name, "/" for a folder of that name) and where the next one goes.
struct AsideCase {
  const char* name;
  std::vector<std::string> before;
  std::string moved_to;
  // Entries of `before` that the move must delete; the other files must keep their content.
  std::vector<std::string> gone;
};
// GoogleTest finds this by argument lookup and shows the case by its name in failure messages.
void PrintTo(const AsideCase& c, std::ostream* os) { *os << c.name; }

class DamagedFilesAside : public SaveFileTest, public ::testing::WithParamInterface<AsideCase> {};

TEST_P(DamagedFilesAside, ANewDamagedFileTakesTheNextFreeNameAndOnlyTheTenNewestStay) {
  const AsideCase& c = GetParam();
  std::filesystem::create_directories(folder_);
  const std::string bad = save_path_.string() + ".bad";
  for (const std::string& suffix : c.before) {
    // Each older file holds its own suffix, for example "older.3", so a file that was renumbered
    // or overwritten would show. The inner folder "occupied" shows that the outer one was neither
    // emptied nor replaced.
    if (suffix == "/")
      std::filesystem::create_directories(bad + "/occupied");
    else
      write_text(bad + suffix, "older" + suffix);
  }
  const Bytes damaged{'n', 'e', 'w', 'e', 's', 't'};
  write_save(damaged);

  start_game();

  EXPECT_EQ(file_bytes(bad + c.moved_to), damaged);
  EXPECT_TRUE(logged_with(log_, rw::LogLevel::Warning, "moved it to " + bad + c.moved_to + " and"));
  for (const std::string& suffix : c.before) {
    const bool removed = std::find(c.gone.begin(), c.gone.end(), suffix) != c.gone.end();
    if (suffix == "/")
      EXPECT_TRUE(std::filesystem::is_directory(bad + "/occupied")) << "a folder is not ours to remove";
    else if (removed)
      EXPECT_FALSE(std::filesystem::exists(bad + suffix)) << suffix;
    else
      EXPECT_EQ(read_text(bad + suffix), "older" + suffix) << "kept unchanged: " << suffix;
  }
  EXPECT_EQ(rw::read_save_file(save_path_).status, rw::SaveFileStatus::Loaded);
}

// The plain name and ".1" to ".9" make ten files, the full number that is kept, so one more has to
// push one out.
std::vector<std::string> TenKept() {
  std::vector<std::string> out{""};
  for (int i = 1; i <= 9; ++i) out.push_back("." + std::to_string(i));
  return out;
}

// The new number is one above the highest present, not the first gap: ".2" and ".7" lead to ".8".
// Numbers therefore follow age, with the plain name as the oldest, which is why the eleventh file
// becomes ".10" and "" is removed. Suffixes such as ".01" or ".5.old" do not count as numbers, so
// beside them the plain name is still free.
const AsideCase kAsideCases[] = {
    {"FirstTakesThePlainName", {}, "", {}},
    {"SecondTakesNumberOne", {""}, ".1", {}},
    {"NumbersGoOnAfterTheHighest", {"", ".3"}, ".4", {}},
    {"GapsAreNotFilledSoTheNumbersKeepTheirOrder", {".2", ".7"}, ".8", {}},
    {"OtherNamesAreLeftAlone", {".01", ".x", ".5.old"}, "", {}},
    {"AnEleventhRemovesTheOldest", TenKept(), ".10", {""}},
    {"AFolderInThePlainNameIsSteppedOver", {"/"}, ".1", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFilesAside, ::testing::ValuesIn(kAsideCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveFileTest, DamagedFileThatCannotBeMovedAsideIsKeptAndNotWrittenOver) {
  // Root is not held back by permission bits, so as root the rename would succeed and the case
  // would not arise.
  RUN_UNPRIVILEGED_IF_ROOT();
  const Bytes damaged{'d', 'a', 'm', 'a', 'g', 'e', 'd'};
  write_save(damaged);
  // A read-only folder: the file can be read but not renamed.
  ::chmod(folder_.c_str(), 0555);

  start_game();
  ZEP_SaveLoad::SaveProgress();

  ::chmod(folder_.c_str(), 0755);
  // The folder is writable again by now, ahead of an ASSERT that may leave the test early, so its
  // content can still be deleted.
  EXPECT_EQ(file_bytes(save_path_), damaged);
  EXPECT_TRUE(rw::save_writes_blocked());
  // One error for the load and none for the save after it: a blocked save adds no error of its
  // own.
  ASSERT_EQ(log_.texts(rw::LogLevel::Error).size(), 1u);
  EXPECT_TRUE(log_.texts(rw::LogLevel::Error)[0].starts_with("Save file " + save_path_.string() + " is damaged ("));
  EXPECT_EQ(SaveData::Instance->Level, 1);
}

// A level as its four little-endian bytes, the level the game must play with, and whether the log
// must warn about it.
struct LowLevelCase {
  const char* name;
  std::uint8_t level[4];
  std::int32_t read_as;
  bool warned;
};

class LowLevel : public SaveFileTest, public ::testing::WithParamInterface<LowLevelCase> {};

TEST_P(LowLevel, ALevelBelowOneIsPlayedAsLevelOneAndTheFileWaitsForTheNextSave) {
  const LowLevelCase& c = GetParam();
  const Bytes stream = save_stream(kOurLibrary, {c.level[0], c.level[1], c.level[2], c.level[3]}, {7, 0, 0, 0});
  write_save(stream);

  start_game();

  EXPECT_EQ(SaveData::Instance->Level, c.read_as);
  // Correcting the level must leave the rest of the record as it was read.
  EXPECT_EQ(SaveData::Instance->Coins, 7);
  EXPECT_EQ(logged_with(log_, rw::LogLevel::Warning, "playing from level 1"), c.warned);
  EXPECT_EQ(file_bytes(save_path_), stream) << "loading alone writes nothing";
  ZEP_SaveLoad::SaveProgress();
  EXPECT_EQ(read_back(save_path_).record.Level, c.read_as);
}

// The bytes 00 00 00 80 are 0x80000000, the lowest 32-bit value, and four FF bytes are -1. Level 1
// is the limit itself and must pass without a warning.
INSTANTIATE_TEST_SUITE_P(Levels, LowLevel,
                         ::testing::Values(LowLevelCase{"zero", {0, 0, 0, 0}, 1, true},
                                           LowLevelCase{"minus_one", {0xFF, 0xFF, 0xFF, 0xFF}, 1, true},
                                           LowLevelCase{"lowest", {0, 0, 0, 0x80}, 1, true},
                                           LowLevelCase{"one", {1, 0, 0, 0}, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The creation message must depend on the write, not just on a new record having been made: here
// the record exists in memory at level 1 while its file could not be written.
TEST_F(SaveFileTest, ANewGameWhoseFileCannotBeWrittenIsNotLoggedAsCreated) {
  write_text(dir_.path / "blocker", "x");
  rw::set_data_folder_override(dir_.path / "blocker" / "data");

  start_game();

  EXPECT_FALSE(logged_with(log_, rw::LogLevel::Info, "New Game Creation Successful"));
  bool logged = false;
  for (const auto& e : log_.texts(rw::LogLevel::Error)) logged = logged || e.starts_with("Could not save progress: ");
  EXPECT_TRUE(logged);
  EXPECT_EQ(SaveData::Instance->Level, 1);
}

TEST_F(SaveFileTest, TheLogsNameTheAbsolutePathForARelativeDataFolder) {
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path);
  // Normalising cancels "rel" against "..", which leaves dir_.path / "data". The test makes no
  // folder "rel", and the logged path must not mention it.
  rw::set_data_folder_override("./rel/../data");

  start_game();
  ZEP_SaveLoad::LoadProgress();

  // The working folder belongs to the whole process, so it is put back before the checks and later
  // tests do not run inside this one's folder.
  std::filesystem::current_path(cwd);
  const std::string absolute = (dir_.path / "data" / "SavedGame.gd").lexically_normal().string();
  EXPECT_TRUE(log_.contains(rw::LogLevel::Info, "New Game Creation Successful --> " + absolute));
  EXPECT_TRUE(log_.contains(rw::LogLevel::Info, "Game Load Successful --> " + absolute));
  EXPECT_TRUE(std::filesystem::exists(save_path_));
}

TEST_F(SaveFileTest, BytesAfterTheRecordWarnAndTheRecordLoads) {
  Bytes stream = save_stream(kOurLibrary, {5, 0, 0, 0}, {40, 0, 0, 0});
  // These bytes come after the closing 0x0B, so the record itself is complete, and the 4 in the
  // warning counts just them. Such a file does not count as damaged and is not moved aside.
  put(stream, {1, 2, 3, 4});
  write_save(stream);

  start_game();

  EXPECT_EQ(SaveData::Instance->Level, 5);
  EXPECT_EQ(SaveData::Instance->Coins, 40);
  EXPECT_TRUE(log_.contains(rw::LogLevel::Warning,
                            "Save file " + save_path_.string() + " has 4 bytes after its record; they were ignored"));
  EXPECT_TRUE(log_.contains(rw::LogLevel::Info, "Game Load Successful --> " + save_path_.string()));
  EXPECT_FALSE(std::filesystem::exists(save_path_.string() + ".bad"));
}

// A folder or a pipe at the file's path cannot be read even by root; the
// permission case needs an ordinary user.
struct Unreadable {
  const char* name;
  bool needs_non_root;
  // Puts the unreadable thing at the path, whose parent folder already exists. This is a plain
  // function pointer, so the lambdas given for it cannot capture anything.
  void (*make)(const std::filesystem::path& save_path);
};

class UnreadableSaveFile : public SaveFileTest, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableSaveFile, IsLeftInPlaceAndNeverWrittenOverThisRun) {
  if (GetParam().needs_non_root) RUN_UNPRIVILEGED_IF_ROOT();
  std::filesystem::create_directories(folder_);
  GetParam().make(save_path_);
  // lstat looks at the directory entry without opening it, so it neither waits on the pipe nor
  // needs read permission on the file. A save that replaced the entry by a rename would change the
  // inode number.
  struct stat before {};
  ASSERT_EQ(::lstat(save_path_.c_str(), &before), 0);

  start_game();
  SaveData::Instance->Coins = 99;
  ZEP_SaveLoad::SaveProgress();

  auto errors = log_.texts(rw::LogLevel::Error);
  // The load reports the problem once; the blocked save after it must not add a second error.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("Save file " + save_path_.string() + " cannot be read (")) << errors[0];
  EXPECT_EQ(SaveData::Instance->Level, 1);
  EXPECT_EQ(SaveData::Instance->Coins, 99) << "the game plays on with the record in memory";
  EXPECT_TRUE(rw::save_writes_blocked());
  struct stat after {};
  ASSERT_EQ(::lstat(save_path_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "nothing was renamed over it";
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_FALSE(std::filesystem::exists(save_path_.string() + ".bad"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnreadableSaveFile,
    ::testing::Values(Unreadable{"folder_in_its_place", false,
                                 [](const std::filesystem::path& p) { std::filesystem::create_directories(p / "x"); }},
                      Unreadable{"named_pipe_in_its_place", false,
                                 [](const std::filesystem::path& p) { ::mkfifo(p.c_str(), 0644); }},
                      Unreadable{"no_permission", true,
                                 [](const std::filesystem::path& p) {
                                   // The content goes in first, since mode 0 would also keep this
                                   // user from opening the file to write.
                                   write_text(p, "secret");
                                   ::chmod(p.c_str(), 0);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// A named pipe is a file that is not readable as a save, and one that
// unlink can remove, even for root.
TEST_F(SaveFileTest, ResetAfterAnUnreadableFileDeletesItAndSavesAgain) {
  std::filesystem::create_directories(folder_);
  ASSERT_EQ(::mkfifo(save_path_.c_str(), 0644), 0);
  start_game();
  // Without this check the test could pass without writes ever having been blocked.
  ASSERT_TRUE(rw::save_writes_blocked());

  ZEP_SaveLoad::DeleteProgress();
  SaveData::Instance = std::make_shared<SaveData>();
  // With the pipe deleted, this load finds no file and starts a new game as on a first run. The
  // file it writes proves that saving works again.
  ZEP_SaveLoad::LoadProgress();

  EXPECT_FALSE(rw::save_writes_blocked());
  EXPECT_EQ(read_back(save_path_).status, rw::SaveFileStatus::Loaded);
}

// The pipe is taken away with filesystem::remove and not with DeleteProgress, so the deletion
// cannot be what lifts the block; the second start has to do it. The 7 coins read back show that
// the later save reached the file.
TEST_F(SaveFileTest, ALaterRunsLoadDecidesAfreshWhetherItMayWrite) {
  std::filesystem::create_directories(folder_);
  ASSERT_EQ(::mkfifo(save_path_.c_str(), 0644), 0);
  start_game();
  ASSERT_TRUE(rw::save_writes_blocked());

  // The next run finds a good file in its place; nothing is reset by hand.
  std::filesystem::remove(save_path_);
  write_save(rw::encode_save_data(SaveData{}));
  start_game();
  EXPECT_FALSE(rw::save_writes_blocked());
  SaveData::Instance->Coins = 7;
  ZEP_SaveLoad::SaveProgress();
  EXPECT_EQ(read_back(save_path_).record.Coins, 7);
}

// The folder is empty, so std::filesystem::remove would delete it. DeleteProgress must therefore
// tell a folder from a file.
TEST_F(SaveFileTest, DeletingLeavesAFolderAtTheFilePathAlone) {
  std::filesystem::create_directories(save_path_);

  ZEP_SaveLoad::DeleteProgress();

  EXPECT_TRUE(std::filesystem::is_directory(save_path_));
}

TEST_F(SaveFileTest, SaveThatCannotBeWrittenLogsAnErrorAndKeepsTheRecord) {
  // A plain file where the data folder should be: no folder can be made and
  // nothing written, for root as well.
  write_text(dir_.path / "blocker", "x");
  rw::set_data_folder_override(dir_.path / "blocker" / "data");
  SaveData::Instance = std::make_shared<SaveData>();
  SaveData::Instance->Coins = 12;
  log_.clear();

  ZEP_SaveLoad::SaveProgress();

  bool logged = false;
  for (const auto& e : log_.texts(rw::LogLevel::Error))
    logged = logged || e.starts_with("Could not save progress: ");
  EXPECT_TRUE(logged);
  EXPECT_EQ(SaveData::Instance->Coins, 12);
}

// A folder's mode stops entries from being created or renamed in it, not writes into a file that
// already exists. The error shows that a save needs a new entry in the folder, and the file from
// start_game() must keep its 0 coins instead of the 3 in memory.
TEST_F(SaveFileTest, SaveIntoAReadOnlyFolderLogsAnError) {
  RUN_UNPRIVILEGED_IF_ROOT();
  start_game();
  ::chmod(folder_.c_str(), 0555);
  SaveData::Instance->Coins = 3;

  ZEP_SaveLoad::SaveProgress();

  ::chmod(folder_.c_str(), 0755);
  EXPECT_EQ(log_.texts(rw::LogLevel::Error).size(), 1u);
  EXPECT_EQ(read_back(save_path_).record.Coins, 0);
}

// A child saves in a loop with rising coin values; it is killed at random
// moments. Whatever the moment, the file must read back as a record that
// was saved, never as damage.
TEST_F(SaveFileTest, KilledDuringSavesTheFileAlwaysHoldsASavedRecord) {
  constexpr int kRounds = 30;
  // Gives each round its own range of coins: round 3 saves 3,000,000 up to 3,999,999, so a value
  // tells which round wrote it. The highest, 30,999,999, fits in 32 bits.
  constexpr std::int32_t kPerRound = 1'000'000;
  std::filesystem::create_directories(folder_);
  SaveData::Instance = std::make_shared<SaveData>();
  SaveData::Instance->Level = 7;
  ZEP_SaveLoad::SaveProgress();

  // A fixed seed repeats the same delays in each run, though the exact moment of the kill still
  // varies with scheduling.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay_us(200, 20'000);
  std::int32_t lowest_allowed = 0;
  for (int round = 1; round <= kRounds; ++round) {
    // Through this pipe the child reports its first save of the round. The parent waits for that
    // before it starts the delay, which makes the lower bound on the coins below valid.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      SaveData::Instance->Coins = round * kPerRound;
      ZEP_SaveLoad::SaveProgress();
      char one = 1;
      (void)!::write(ready[1], &one, 1);
      // The loop has to outlast the longest delay of 20 ms, or the child would exit by itself and
      // the WIFSIGNALED check would fail. Leaving by _exit keeps the forked copy from running the
      // test program's own exit handlers.
      for (std::int32_t i = 1; i < kPerRound; ++i) {
        SaveData::Instance->Coins = round * kPerRound + i;
        ZEP_SaveLoad::SaveProgress();
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    // The parent has closed its copy of the write end, so if the child dies before its first save,
    // read returns 0 instead of waiting for ever.
    char one = 0;
    ASSERT_EQ(::read(ready[0], &one, 1), 1) << "the child saved at least once";
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting until the child is gone ensures that nothing is still saving while the file is read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was still saving when killed";

    rw::SaveFileRead read = read_back(save_path_);
    ASSERT_EQ(read.status, rw::SaveFileStatus::Loaded) << "round " << round << ": " << read.reason;
    EXPECT_EQ(read.record.Level, 7);
    // The child reported round * kPerRound as saved, so a lower value would mean that a finished
    // save was lost.
    EXPECT_GE(read.record.Coins, std::max(lowest_allowed, round * kPerRound));
    EXPECT_LT(read.record.Coins, (round + 1) * kPerRound);
    EXPECT_EQ(read.trailing_bytes, 0u);
    lowest_allowed = read.record.Coins;
  }
}

}  // namespace
