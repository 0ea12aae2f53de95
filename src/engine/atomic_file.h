// atomic_file: replaces a file's whole content so that a crash or power loss
// leaves either the old content or the new one, never a mix.
//
// The bytes go to a fresh temporary file in the target's folder (same file
// system, so the rename is atomic), are flushed to disk, the temporary file is
// renamed over the target, and the folder is flushed so the rename itself is
// durable. A process killed mid-write may leave a "<name>.tmp-XXXXXX" file
// beside the target; the target is never damaged. POSIX only. Never throws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace rw {

struct AtomicWriteOptions {
  /// fsync the file and its folder. Off only where durability does not
  /// matter (benchmarks measuring everything but the flush).
  bool sync_to_disk = true;
  /// Permission bits of the new file, applied as given (no umask).
  unsigned mode = 0644;
};

struct AtomicWriteResult {
  bool ok = false;
  /// Why it failed, naming the step and the path; empty on success.
  std::string error;
  explicit operator bool() const { return ok; }
};

AtomicWriteResult write_file_atomically(const std::filesystem::path& target,
                                        std::span<const std::uint8_t> bytes,
                                        const AtomicWriteOptions& options = {});

AtomicWriteResult write_file_atomically(const std::filesystem::path& target, std::string_view text,
                                        const AtomicWriteOptions& options = {});

}  // namespace rw
