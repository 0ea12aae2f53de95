// Cost of a save. The target is under 1 ms per save apart from the flush to
// disk, so the save path is measured with flushing switched off, and the full
// path (two fsyncs) is reported beside it. Wall time throughout: the flush
// waits on the disk, not the CPU.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/data_folder.h"
#include "engine/log.h"
#include "state/SaveData.h"
#include "state/ZEP_SaveLoad.h"

namespace {

class TempDataFolder {
 public:
  TempDataFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rw-bench-save-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    rw::set_data_folder_override(path_);
  }
  ~TempDataFolder() {
    rw::set_data_folder_override({});
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

 private:
  std::filesystem::path path_;
};

void BM_EncodeSaveData(benchmark::State& state) {
  SaveData record;
  record.Level = 7;
  for (auto _ : state) {
    record.Coins++;
    benchmark::DoNotOptimize(rw::encode_save_data(record));
  }
}
BENCHMARK(BM_EncodeSaveData);

void save_loop(benchmark::State& state, bool sync_to_disk) {
  TempDataFolder folder;
  rw::set_save_sync_to_disk(sync_to_disk);
  SaveData::Instance = std::make_shared<SaveData>();
  for (auto _ : state) {
    SaveData::Instance->Coins++;
    ZEP_SaveLoad::SaveProgress();
  }
  rw::set_save_sync_to_disk(true);
}

void BM_SaveProgress_WithoutFlush(benchmark::State& state) { save_loop(state, false); }
BENCHMARK(BM_SaveProgress_WithoutFlush)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SaveProgress_Full(benchmark::State& state) { save_loop(state, true); }
BENCHMARK(BM_SaveProgress_Full)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_LoadProgress(benchmark::State& state) {
  TempDataFolder folder;
  rw::LogCapture quiet;  // one info entry per load
  SaveData::Instance = std::make_shared<SaveData>();
  ZEP_SaveLoad::SaveProgress();
  for (auto _ : state) {
    ZEP_SaveLoad::LoadProgress();
    quiet.clear();
  }
}
BENCHMARK(BM_LoadProgress)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
