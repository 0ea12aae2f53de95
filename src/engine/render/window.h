// window: the SDL2 window with its OpenGL context, and input events as plain
// structs.
//
// One window per process. Opening makes a GL 3.3 core context current on the
// calling thread; vsync is off unless asked, so frame time is work, not a
// wait for the display. Mouse and finger positions are in drawable pixels
// (the renderer's and UI's pixels), origin top-left. Game controllers are
// opened when SDL reports them added. Without an X11 or Wayland display,
// opening fails (SDL's offscreen driver only when SDL_VIDEODRIVER names it).
// The window shows the program's built-in icon unless told otherwise.
// No SDL types in this header.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/render/window_icon.h"

namespace rw::render {

struct WindowOptions {
  std::string title = "Roadworks";
  int width_px = 1280;
  int height_px = 720;
  bool fullscreen = false;
  bool resizable = true;
  bool vsync = false;
  /// Keeps the screen saver off while the window is open; otherwise the
  /// desktop's screen saver runs as usual.
  bool keep_screen_on = false;
  /// PNG bytes of the window's icon (the caller keeps them alive while
  /// opening); empty leaves the desktop's default icon.
  std::span<const unsigned char> icon_png = builtin_icon_png();
};

/// The thread count for Mesa's software rasteriser (its LP_NUM_THREADS) when
/// the process may run on `allowed_cpus` CPUs: twice as many, at most 16. It
/// deals each frame's tiles out to its threads and waits for the last; with
/// one thread a CPU, whenever the scheduler runs two of them on one CPU that
/// frame takes about 1.6 times as long (a quarter of the frames, 1280x720 on
/// two CPUs). With twice as many the other CPU always has one to run. Empty
/// where `already_set` (the user's own value, kept) or the count is unknown;
/// other GL drivers ignore the variable.
std::string software_raster_threads(const char* already_set, int allowed_cpus);

enum class Key : uint8_t {
  Unknown,
  Up, Down, Left, Right,
  Space, Escape, Return, Backspace, Tab,
  LeftShift, RightShift, LeftCtrl, RightCtrl,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

enum class MouseButton : uint8_t { Left, Middle, Right, Other };

enum class ControllerAxis : uint8_t { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Other };

enum class ControllerButton : uint8_t {
  A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight, Other,
};

struct WindowEvent {
  enum class Type : uint8_t {
    Quit,
    Resize,  // width_px, height_px: the new drawable size
    KeyDown,
    KeyUp,
    MouseDown,
    MouseUp,
    MouseMove,
    FingerDown,
    FingerUp,
    FingerMove,
    ControllerAdded,
    ControllerRemoved,
    ControllerAxisMotion,  // value: sticks -1..1 (y down is +), triggers 0..1
    ControllerButtonDown,
    ControllerButtonUp,
    // New kinds go last: recordings keep each kind by its number.
    FocusLost,  // the window lost the input focus or was minimised
  };
  Type type = Type::Quit;
  Key key = Key::Unknown;
  bool repeat = false;  // key held down
  MouseButton mouse_button = MouseButton::Left;
  float x_px = 0, y_px = 0;  // mouse and finger
  int64_t finger_id = 0;
  int width_px = 0, height_px = 0;
  int controller_id = -1;
  ControllerAxis axis = ControllerAxis::Other;
  float value = 0;
  ControllerButton button = ControllerButton::Other;
};

class Window {
 public:
  /// Null with `error` set (e.g. no display) instead of throwing; the caller
  /// decides how to report it.
  static std::unique_ptr<Window> open(const WindowOptions& options, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Next pending event; false when none is left.
  bool poll_event(WindowEvent& out);
  void swap_buffers();

  int drawable_width() const;
  int drawable_height() const;
  void set_title(const std::string& title);
  void set_fullscreen(bool on);
  void set_keep_screen_on(bool on);
  /// Number of game controllers open now.
  int controller_count() const;
  /// Seconds since the window opened, from SDL's high-resolution counter.
  double seconds() const;

  struct Impl;

 private:
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

const char* key_name(Key key);

}  // namespace rw::render
