/*
 * Exercises the all-or-nothing file write and the clean-up of temporaries that a write can leave
 * behind. The write tests check the returned result together with the folder's listing or state,
 * so a stray temporary fails them even when the content is right. The leftover tests lay out names
 * by hand, without a write, and so pin the pattern the clean-up accepts: the target's name,
 * ".tmp-" and six letters or digits.
 */
#include "engine/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

// directory_iterator promises no order, so the names are sorted to compare with a literal list.
// Such a list must be in byte order, capitals before small letters.
std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFile, NewFileHoldsExactlyTheBytesAndOrdinaryPermissions) {
  TempFolder dir;
  // The explicit length keeps the zero byte in the middle; from the literal alone the string would
  // end after "a".
  const std::string bytes("a\0b\xff", 4);

  rw::AtomicWriteResult result = rw::write_file_atomically(dir.path / "f.bin", bytes);

  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.error.empty());
  EXPECT_EQ(read_text(dir.path / "f.bin"), bytes);
  struct stat st {};
  ASSERT_EQ(::stat((dir.path / "f.bin").c_str(), &st), 0);
  // st_mode also carries the file type bits, so the mask leaves just the permissions. A temporary
  // kept at the 0600 that mkstemp gives would fail here.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(AtomicFile, ReplacingAFileLeavesOnlyTheNewContentAndNoTemporaryFile) {
  TempFolder dir;
  // Longer than the new text, so a write over the old bytes without truncation would leave a tail.
  write_text(dir.path / "f.txt", "a much longer old content");

  for (bool sync : {true, false}) {
    rw::AtomicWriteOptions options;
    options.sync_to_disk = sync;
    ASSERT_TRUE(rw::write_file_atomically(dir.path / "f.txt", std::string_view("new"), options).ok);
    EXPECT_EQ(read_text(dir.path / "f.txt"), "new");
    EXPECT_EQ(folder_entries(dir.path), std::vector<std::string>{"f.txt"});
  }
}

TEST(AtomicFile, MissingFolderFailsWithATextNamingIt) {
  TempFolder dir;
  const auto target = dir.path / "missing" / "f.txt";

  rw::AtomicWriteResult result = rw::write_file_atomically(target, std::string_view("x"));

  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find((dir.path / "missing").string()), std::string::npos) << result.error;
  EXPECT_FALSE(std::filesystem::exists(dir.path / "missing"));
}

TEST(AtomicFile, FolderStandingAtTheTargetIsLeftAloneAndNoTemporaryFileRemains) {
  TempFolder dir;
  // rename(2) cannot put a file over a directory, so the write fails at that step, with its
  // temporary already made; the listing below shows it is removed on this path too.
  std::filesystem::create_directories(dir.path / "f.txt" / "inside");

  rw::AtomicWriteResult result = rw::write_file_atomically(dir.path / "f.txt", std::string_view("x"));

  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("rename"), std::string::npos) << result.error;
  EXPECT_TRUE(std::filesystem::is_directory(dir.path / "f.txt" / "inside"));
  EXPECT_EQ(folder_entries(dir.path), std::vector<std::string>{"f.txt"});
}

}  // namespace

namespace {

TEST(AtomicFileLeftovers, OnlyTheTemporaryFilesOfTheTargetAreRemoved) {
  TempFolder dir;
  const std::filesystem::path target = dir.path / "SavedGame.gd";
  // The near misses have five characters, a '!' in place of the sixth, seven characters, another
  // target's name, or no ".tmp-" at all.
  for (const char* name : {"SavedGame.gd", "SavedGame.gd.tmp-Ab3xZ9", "SavedGame.gd.tmp-000000",
                           "SavedGame.gd.tmp-abc12", "SavedGame.gd.tmp-abc12!", "SavedGame.gd.tmp-abc1234",
                           "preferences.json.tmp-Ab3xZ9", "SavedGame.gd.bad"})
    write_text(dir.path / name, "x");
  // "folder" and "linked" are six letters each, so these names fit the pattern and just the kind
  // of entry, directory or symbolic link, keeps them.
  std::filesystem::create_directory(dir.path / "SavedGame.gd.tmp-folder");
  std::filesystem::create_symlink(target, dir.path / "SavedGame.gd.tmp-linked");

  std::string error;
  std::vector<std::filesystem::path> removed = rw::remove_stale_temporaries(target, error);

  EXPECT_EQ(error, "");
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::filesystem::path>{dir.path / "SavedGame.gd.tmp-000000",
                                                         dir.path / "SavedGame.gd.tmp-Ab3xZ9"}));
  EXPECT_EQ(folder_entries(dir.path),
            (std::vector<std::string>{"SavedGame.gd", "SavedGame.gd.bad", "SavedGame.gd.tmp-abc12",
                                      "SavedGame.gd.tmp-abc12!", "SavedGame.gd.tmp-abc1234",
                                      "SavedGame.gd.tmp-folder", "SavedGame.gd.tmp-linked",
                                      "preferences.json.tmp-Ab3xZ9"}));
}

TEST(AtomicFileLeftovers, AMissingFolderHasNothingToRemove) {
  TempFolder dir;
  std::string error;
  // A missing folder is no failure: the list and the error text both stay empty.
  EXPECT_TRUE(rw::remove_stale_temporaries(dir.path / "gone" / "SavedGame.gd", error).empty());
  EXPECT_EQ(error, "");
}

}  // namespace
