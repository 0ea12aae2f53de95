/*
 * Writes bytes to a uniquely named sibling of the target and renames it into place, and sweeps up
 * siblings that interrupted writes left behind. Once the temporary exists, a failure up to and
 * including the rename unlinks it and reports the step, the path and the errno text. The text
 * overload only reinterprets its characters as bytes and calls the other one. The name pattern
 * given to mkstemp and the one is_temporary_of matches must stay in step, or leftovers are no
 * longer found.
 */
#include "engine/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace rw {
namespace {

std::string errno_text(int err) { return std::strerror(err); }

AtomicWriteResult failure(std::string step, const std::filesystem::path& path, int err) {
  return {false, step + " " + path.string() + ": " + errno_text(err)};
}

// write may take only part of the buffer, so data and size move on by the count it returns: if 4
// of 10 bytes are taken, the next call offers the remaining 6.
bool write_all(int fd, const std::uint8_t* data, std::size_t size, int& err) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int fsync_retrying(int fd) {
  int rc;
  do rc = ::fsync(fd);
  while (rc != 0 && errno == EINTR);
  return rc;
}

}  // namespace

AtomicWriteResult write_file_atomically(const std::filesystem::path& target,
                                        std::span<const std::uint8_t> bytes,
                                        const AtomicWriteOptions& options) {
  if (target.filename().empty()) return {false, "no file name in " + target.string()};
  std::filesystem::path folder = target.parent_path();
  // A bare file name has an empty parent path; "." stands for the working directory and gives the
  // folder flush below a path to open.
  if (folder.empty()) folder = ".";

  std::string pattern = (folder / (target.filename().string() + ".tmp-XXXXXX")).string();
  // mkstemp writes the chosen name back into its argument, so it needs a writable, null-terminated
  // copy.
  std::vector<char> temp_name(pattern.begin(), pattern.end());
  temp_name.push_back('\0');
  int fd = ::mkstemp(temp_name.data());
  if (fd < 0) return failure("could not create a temporary file in", folder, errno);
  const std::filesystem::path temp_path(temp_name.data());

  // The result is built before this body runs, so close and unlink cannot overwrite the errno it
  // reports.
  auto abandon = [&](AtomicWriteResult result) {
    ::close(fd);
    ::unlink(temp_path.c_str());
    return result;
  };

  // mkstemp makes the file private (0600); the game's files are ordinary
  // ones. The umask is not consulted: reading it means changing it, which
  // races with other threads creating files.
  if (::fchmod(fd, static_cast<mode_t>(options.mode)) != 0)
    return abandon(failure("could not set the permissions of", temp_path, errno));

  int err = 0;
  if (!write_all(fd, bytes.data(), bytes.size(), err)) return abandon(failure("could not write", temp_path, err));
  if (options.sync_to_disk && fsync_retrying(fd) != 0)
    return abandon(failure("could not flush", temp_path, errno));
  // Some file systems report a failed write only on close. From here on failures unlink directly,
  // since abandon would close the descriptor a second time.
  if (::close(fd) != 0) {
    err = errno;
    ::unlink(temp_path.c_str());
    return failure("could not close", temp_path, err);
  }
  if (::rename(temp_path.c_str(), target.c_str()) != 0) {
    err = errno;
    ::unlink(temp_path.c_str());
    return failure("could not rename the temporary file over", target, err);
  }

  if (options.sync_to_disk) {
    // The new content is in place once rename returns; flushing the folder
    // only makes the rename survive a power loss. A file system that cannot
    // flush folders (EINVAL) still has the file, so that is not a failure.
    int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
      int rc = fsync_retrying(dir_fd);
      // Saved before close can change it; it has meaning only when rc is not 0.
      err = errno;
      ::close(dir_fd);
      // The rename is already done, so a failure returned here leaves the new content in the
      // target.
      if (rc != 0 && err != EINVAL && err != EROFS) return failure("could not flush the folder", folder, err);
    }
  }
  return {true, {}};
}

AtomicWriteResult write_file_atomically(const std::filesystem::path& target, std::string_view text,
                                        const AtomicWriteOptions& options) {
  return write_file_atomically(
      target, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
      options);
}

namespace {

// mkstemp replaces the six X with letters and digits.
bool is_temporary_of(const std::string& name, const std::string& prefix) {
  // For target "a.json" the prefix "a.json.tmp-" has 11 characters, so only names of exactly 17
  // can match.
  if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

std::vector<std::filesystem::path> remove_stale_temporaries(const std::filesystem::path& target,
                                                            std::string& error) {
  std::vector<std::filesystem::path> removed;
  error.clear();
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const std::string prefix = target.filename().string() + ".tmp-";
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  if (ec) {
    // A folder that does not exist holds no leftovers, so error stays empty.
    if (ec != std::errc::no_such_file_or_directory) error = "cannot list " + folder.string() + ": " + ec.message();
    return removed;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    const std::filesystem::path path = it->path();
    if (!is_temporary_of(path.filename().string(), prefix)) continue;
    std::error_code type_ec;
    // is_regular_file follows symbolic links, so a link to a regular file has to be ruled out
    // separately.
    if (!it->is_regular_file(type_ec) || it->is_symlink(type_ec)) continue;
    if (::unlink(path.c_str()) == 0) {
      removed.push_back(path);
    } else if (errno != ENOENT) {
      error = "cannot remove " + path.string() + ": " + errno_text(errno);
    }
  }
  if (ec && error.empty()) error = "cannot list " + folder.string() + ": " + ec.message();
  return removed;
}

}  // namespace rw
