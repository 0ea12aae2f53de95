// A fixture with a fresh data folder and a clean save state for every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/data_folder.h"
#include "engine/log.h"
#include "state/SaveData.h"
#include "state/ZEP_SaveLoad.h"
#include "stream_bytes.h"
#include "temp_folder.h"

class SaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rw::reset_data_folder_for_tests();
    rw::reset_save_load_for_tests();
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
