// Feeds arbitrary bytes to the save-file reader. Besides the sanitizers'
// checks, whatever the reader accepts must survive a write and a second read
// unchanged, and a refusal must always say why.
#include <cstddef>
#include <cstdint>
#include <span>

#include "state/SaveData.h"
#include "state/nrbf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> input(data, size);

  rw::nrbf::ReadResult read = rw::nrbf::read_object(input);
  if (!read.ok) {
    if (read.error.empty()) __builtin_trap();
  } else {
    if (read.trailing_bytes > size) __builtin_trap();
    rw::nrbf::ReadResult again = rw::nrbf::read_object(rw::nrbf::write_object(read.object));
    if (!again.ok || again.object != read.object || again.trailing_bytes != 0) __builtin_trap();
  }

  rw::SaveDataDecode save = rw::decode_save_data(input);
  if (save.ok) {
    if (!read.ok) __builtin_trap();
    rw::SaveDataDecode again = rw::decode_save_data(rw::encode_save_data(save.record));
    if (!again.ok || again.record.Level != save.record.Level || again.record.Coins != save.record.Coins)
      __builtin_trap();
  }
  return 0;
}
