// progress_command: `roadworks progress [--reset] [--data-dir DIR]`.
//
// Prints the saved progress as "Level: N" and "Coins: N". Without --reset it
// only reads: no file prints "no saved progress" (exit 0); a damaged or
// unreadable file prints a one-line reason to `err` and exits 1, leaving the
// file where it is. --reset does what the main menu's reset does (delete the
// file, new default record, load, which writes a new file) and prints the new
// progress; while a game holds the data folder's lock it refuses (exit 1)
// and changes nothing. Paths and reasons are printed with control characters
// escaped. Bad usage exits 2.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace rw {

/// `args` are the words after "progress". Returns the process exit code.
int run_progress_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace rw
