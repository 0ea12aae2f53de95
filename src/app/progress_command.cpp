/*
 * Shows or resets the saved progress and turns the result into an exit code. The arguments are
 * read first and set the data folder, so the paths worked out afterwards lie in the chosen one. A
 * plain look reads the save file and reports it; a reset takes the folder's lock, runs the game's
 * own save code, then reads the file back from disk.
 */
#include "app/progress_command.h"

#include <memory>

#include "engine/data_folder.h"
#include "engine/log.h"
#include "state/SaveData.h"
#include "state/ZEP_SaveLoad.h"

namespace rw {
namespace {

constexpr const char* kUsage = "usage: roadworks progress [--reset] [--data-dir DIR]";

void print_progress(const SaveData& record, std::ostream& out) {
  out << "Level: " << record.Level << "\n" << "Coins: " << record.Coins << "\n";
}

// One line for the user; the reason is the reader's own text. Both the path
// and the reason may hold anything a file can, control characters included.
std::string describe_unusable(const SaveFileRead& read, const std::filesystem::path& path) {
  std::string line;
  // The last branch takes every other status, so a Loaded result must not be passed in. The
  // Missing text serves the reset's read-back; a plain look answers that case itself.
  if (read.status == SaveFileStatus::Damaged) line = "save file " + path.string() + " is damaged: " + read.reason;
  else if (read.status == SaveFileStatus::Missing) line = "no save file at " + path.string();
  else line = "cannot read save file " + path.string() + ": " + read.reason;
  // Escaped once over the finished line, so a newline in the path or the reason cannot split the
  // message.
  return escape_control_characters(line);
}

}  // namespace

int run_progress_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool reset = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--reset") {
      reset = true;
    } else if (arg == "--data-dir" || arg.rfind("--data-dir=", 0) == 0) {
      // Accepts "--data-dir DIR" and "--data-dir=DIR"; rfind from position 0 is a prefix test. A
      // bare "--data-dir=" gives an empty name and is refused below.
      std::string dir;
      if (arg == "--data-dir") {
        if (i + 1 >= args.size()) {
          err << "roadworks progress: --data-dir needs a folder\n" << kUsage << "\n";
          return 2;
        }
        dir = args[++i];
      } else {
        dir = arg.substr(std::string("--data-dir=").size());
      }
      if (dir.empty()) {
        err << "roadworks progress: --data-dir needs a folder\n" << kUsage << "\n";
        return 2;
      }
      set_data_folder_override(dir);
    } else if (arg == "--help" || arg == "-h") {
      out << kUsage << "\n";
      return 0;
    } else {
      err << "roadworks progress: unknown argument '" << arg << "'\n" << kUsage << "\n";
      return 2;
    }
  }

  if (!reset) {
    // Resolved, not created: a plain look must change nothing on disk.
    const std::filesystem::path path = resolve_data_folder() / kSaveFileName;
    SaveFileRead read = read_save_file(path);
    switch (read.status) {
      case SaveFileStatus::Missing:
        out << "no saved progress\n";
        return 0;
      case SaveFileStatus::Loaded:
        // The note goes to `err`, so `out` holds only the two progress lines, and the exit code
        // stays 0.
        if (read.trailing_bytes > 0)
          err << "roadworks progress: note: " << read.trailing_bytes << " bytes after the record in "
              << escape_control_characters(path.string()) << " are ignored\n";
        print_progress(read.record, out);
        return 0;
      default:
        err << "roadworks progress: " << describe_unusable(read, path) << "\n";
        return 1;
    }
  }

  // A game on the folder would write its own progress over the reset.
  DataFolderLock::Outcome outcome;
  std::string lock_error;
  // Held until the function returns, so the delete, the rewrite and the read-back all happen under
  // it.
  DataFolderLock lock = DataFolderLock::try_lock(data_folder(), outcome, lock_error);
  if (outcome == DataFolderLock::Outcome::HeldElsewhere) {
    err << "roadworks progress: " << escape_control_characters(lock_error) << "; nothing was reset\n";
    return 1;
  }

  // The main menu's reset, step for step.
  ZEP_SaveLoad::DeleteProgress();
  SaveData::Instance = std::make_shared<SaveData>();
  ZEP_SaveLoad::LoadProgress();

  const std::filesystem::path path = data_folder() / kSaveFileName;
  // The calls above report nothing back, so the file itself decides: unless it loads, the reset
  // counts as failed. What is printed is therefore what the disk holds.
  SaveFileRead read = read_save_file(path);
  if (read.status != SaveFileStatus::Loaded) {
    err << "roadworks progress: reset failed: " << describe_unusable(read, path) << "\n";
    return 1;
  }
  print_progress(read.record, out);
  return 0;
}

}  // namespace rw
