// The program built without the window front-end (RW_BUILD_DESKTOP off): it
// runs headless only, and a run that asks for a window says so.
#include <iostream>

#include "app/runners.h"

namespace rw {

int run_desktop(const Options&, const char*) {
  std::cerr << "roadworks: this build has no window front-end; "
               "run `roadworks --headless --autoplay` to play without one\n";
  return 2;
}

}  // namespace rw
