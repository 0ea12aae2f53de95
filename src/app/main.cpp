// roadworks: the program. Parses the command line and hands over to the
// progress command, the headless runner or the desktop runner.
#include <iostream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/progress_command.h"
#include "app/runners.h"

#ifndef RW_VERSION
#define RW_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = rw::parse_options(args, error);
  if (!options) {
    std::cerr << "roadworks: " << error << "\n" << rw::usage_text();
    return 2;
  }
  if (options->help) {
    std::cout << rw::usage_text();
    return 0;
  }
  if (options->version) {
    std::cout << "roadworks " << RW_VERSION << "\n";
    return 0;
  }
  if (options->progress) return rw::run_progress_command(*options->progress, std::cout, std::cerr);
  if (options->headless) return rw::run_headless(*options, argv[0]);
  return rw::run_desktop(*options, argv[0]);
}
