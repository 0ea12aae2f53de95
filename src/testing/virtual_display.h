// virtual_display: starts a private Xvfb X server for windowed tests and
// benchmarks on machines without a display. Part of the testing library,
// which the program does not link.
//
// Xvfb picks a free display number itself (-displayfd), so parallel tests do
// not collide. The server is ended (by its process id) when the object goes.
// Linux/X11 only; needs the Xvfb program on PATH.
#pragma once

#include <memory>
#include <string>

namespace rw::render {

class VirtualDisplay {
 public:
  /// Starts Xvfb with one screen of the given size; null and `error` set when
  /// it cannot start or does not report ready within 10 s.
  static std::unique_ptr<VirtualDisplay> start(std::string* error, int width_px = 1280, int height_px = 720);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  /// The display name, e.g. ":99".
  const std::string& name() const { return name_; }

 private:
  VirtualDisplay() = default;
  int pid_ = -1;
  std::string name_;
};

/// When DISPLAY is unset, starts a VirtualDisplay into `holder` and sets
/// DISPLAY to it; also selects Mesa's software rasteriser unless the caller
/// chose otherwise. True when a display is available afterwards.
bool ensure_display(std::unique_ptr<VirtualDisplay>& holder, std::string* error);

/// ensure_display once for the whole program, its display kept until exit;
/// later calls give the first call's answer. `error` gets why, if none.
bool shared_display(std::string* error);

}  // namespace rw::render
