// Until the window front-end is wired, the program runs headless only.
#include <iostream>

#include "app/runners.h"

namespace rw {

int run_desktop(const Options&, const char*) {
  std::cerr << "roadworks: the window front-end is not part of this build yet; "
               "run `roadworks --headless --autoplay` to play without one\n";
  return 2;
}

}  // namespace rw
