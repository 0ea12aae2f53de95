// atomic_file: replaces a file's whole content so that a crash or power loss
// leaves either the old content or the new one, never a mix.
//
// The bytes go to a fresh temporary file in the target's folder (same file
// system, so the rename is atomic), are flushed to disk, the temporary file is
// renamed over the target, and the folder is flushed so the rename itself is
// durable. A process killed mid-write may leave a "<name>.tmp-XXXXXX" file
// beside the target; the target is never damaged, and
// remove_stale_temporaries() clears such files once no writer can be running
// (at start, under the data folder's lock). POSIX only. Never throws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

/// Deletes the "<name>.tmp-XXXXXX" files that writes of `target` left behind
/// when killed mid-write (regular files only, nothing else). Returns the
/// paths removed; `error` names any that could not be.
std::vector<std::filesystem::path> remove_stale_temporaries(const std::filesystem::path& target,
                                                            std::string& error);

}  // namespace rw
