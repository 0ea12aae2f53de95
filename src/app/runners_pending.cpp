// Until the game's scenes and runners are wired, the program offers the
// progress command only.
#include <iostream>

#include "app/runners.h"

namespace rw {

int run_headless(const Options&, const char*) {
  std::cerr << "roadworks: the headless runner is not part of this build yet\n";
  return 2;
}

int run_desktop(const Options&, const char*) {
  std::cerr << "roadworks: the window front-end is not part of this build yet\n";
  return 2;
}

}  // namespace rw
