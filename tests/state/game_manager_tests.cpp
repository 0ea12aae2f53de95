/*
 * Checks when the game's progress is read from disk. EnsureProgressLoaded fills the shared
 * SaveData::Instance on the first call, from the save file or with a new game written to disk, and
 * leaves it alone on the next one. Both the manager and the record are shared, so the fixture
 * resets them around every test.
 */
#include "state/GameManager.h"

#include "save_fixture.h"

namespace {

class ProgressLoadTest : public SaveFileTest {
 protected:
  void SetUp() override {
    SaveFileTest::SetUp();
    GameManager::ResetForTests();
  }
  void TearDown() override {
    GameManager::ResetForTests();
    SaveFileTest::TearDown();
  }
};

TEST_F(ProgressLoadTest, TheFirstLoadReadsTheSaveFileIntoANewRecordAndMarksTheGameInitialised) {
  write_save(save_stream(kOurLibrary, {6, 0, 0, 0}, {50, 0, 0, 0}));
  GameManager& gm = GameManager::Instance();
  ASSERT_FALSE(gm.Initialized);

  gm.EnsureProgressLoaded();

  EXPECT_TRUE(gm.Initialized);
  ASSERT_NE(SaveData::Instance, nullptr);
  EXPECT_EQ(SaveData::Instance->Level, 6);
  EXPECT_EQ(SaveData::Instance->Coins, 50);
}

TEST_F(ProgressLoadTest, WithoutASaveFileTheFirstLoadStartsANewGameOnDisk) {
  GameManager::Instance().EnsureProgressLoaded();
  ASSERT_NE(SaveData::Instance, nullptr);
  EXPECT_EQ(SaveData::Instance->Level, 1);
  EXPECT_EQ(rw::read_save_file(save_path_).status, rw::SaveFileStatus::Loaded);
}

TEST_F(ProgressLoadTest, LaterLoadsKeepTheRecordInMemoryAndDoNotReadTheFileAgain) {
  write_save(save_stream(kOurLibrary, {3, 0, 0, 0}, {0, 0, 0, 0}));
  GameManager& gm = GameManager::Instance();
  gm.EnsureProgressLoaded();
  // The second shared_ptr keeps this record alive, so a replacement could not turn up at the same
  // address and pass the pointer comparison below.
  std::shared_ptr<SaveData> record = SaveData::Instance;
  record->Coins = 7;
  // Both fields now differ between file and memory, 5 and 90 against 3 and 7, so a second read
  // would show.
  write_save(save_stream(kOurLibrary, {5, 0, 0, 0}, {90, 0, 0, 0}));
  log_.clear();

  gm.EnsureProgressLoaded();

  EXPECT_EQ(SaveData::Instance, record);
  EXPECT_EQ(SaveData::Instance->Level, 3);
  EXPECT_EQ(SaveData::Instance->Coins, 7);
  EXPECT_TRUE(log_.entries().empty());
}

}  // namespace
