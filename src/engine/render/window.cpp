/*
 * Wraps one SDL window, its GL context and the open game controllers, and turns SDL's events into
 * WindowEvent. Window::open works in a fixed order: environment and hints, SDL subsystems, GL
 * attributes, window, then context, because each step reads what the earlier ones set. After that,
 * poll_event does the running work: it translates input and also opens and closes controllers, so
 * controller_count is only as fresh as the last polling. Impl owns the SDL handles and releases
 * them in its destructor, which also cleans up when opening fails halfway.
 */
#include "engine/render/window.h"

#include <SDL.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/log.h"

namespace rw::render {
namespace {

// Prefers the affinity mask on Linux, so a program pinned to 2 of 8 CPUs gets 2. Elsewhere, or if
// that call fails, it takes SDL's CPU count, which may be higher than what the program can use.
int allowed_cpu_count() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  return SDL_GetCPUCount();
}

Key map_key(SDL_Keycode k) {
  // These three ranges are mapped by offset, so A to Z, Num0 to Num9 and F1 to F12 must each stay
  // consecutive in Key. SDLK_c is 2 past SDLK_a and so becomes Key::C. Keycodes follow the user's
  // keyboard layout, not the physical position of the key.
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_SPACE: return Key::Space;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftCtrl;
    case SDLK_RCTRL: return Key::RightCtrl;
    default: return Key::Unknown;
  }
}

ControllerAxis map_axis(Uint8 a) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX: return ControllerAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY: return ControllerAxis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX: return ControllerAxis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY: return ControllerAxis::RightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return ControllerAxis::TriggerLeft;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return ControllerAxis::TriggerRight;
    default: return ControllerAxis::Other;
  }
}

ControllerButton map_button(Uint8 b) {
  // A plain cast works because ControllerButton lists its first fifteen values in SDL's own order,
  // from A = 0 to DpadRight = 14. Reordering that enum would silently swap buttons. Higher SDL
  // buttons, such as paddles, become Other.
  if (b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT) return static_cast<ControllerButton>(b);
  return ControllerButton::Other;
}

MouseButton map_mouse(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    default: return MouseButton::Other;
  }
}

void set_icon(SDL_Window* window, std::span<const unsigned char> png) {
  if (png.empty()) return;
  PixelImage image;
  std::string error;
  if (!decode_png(png, image, &error)) {
    // A bad icon is only logged; the window still opens.
    log_warning("window icon: " + error);
    return;
  }
  // The surface borrows image's pixels instead of copying them, so image has to outlive it; here
  // both end with the function. The pitch is in bytes, hence width * 4, and RGBA32 means R, G, B,
  // A in memory order on any byte order.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.rgba.data(), image.width, image.height, 32,
                                                            image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    log_warning(std::string("window icon: ") + SDL_GetError());
    return;
  }
  SDL_SetWindowIcon(window, surface);  // SDL copies the pixels
  SDL_FreeSurface(surface);
}

}  // namespace

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // Keyed by joystick instance ID, which the removal, axis and button events carry. The map owns
  // the handles.
  std::map<SDL_JoystickID, SDL_GameController*> controllers;
  // A performance counter reading, not milliseconds; seconds() measures from it.
  Uint64 start_ticks = 0;

  // Controllers close while their subsystem is still running, and the context goes before its
  // window. The null checks cover an open() that gave up halfway. The final quit pairs with the
  // SDL_InitSubSystem call that succeeded before Impl was created.
  ~Impl() {
    for (auto& [id, c] : controllers) SDL_GameControllerClose(c);
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
  }

  /// Window coordinates to drawable pixels (they differ on high-DPI screens).
  void scale(float& x, float& y) const {
    int ww, wh, dw, dh;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    // With a 1280x720 window and a 2560x1440 drawable, (100, 50) becomes (200, 100). A zero-sized
    // window leaves the point as it is instead of dividing by zero.
    if (ww > 0 && wh > 0) {
      x *= float(dw) / ww;
      y *= float(dh) / wh;
    }
  }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Window::~Window() = default;

std::string software_raster_threads(const char* already_set, int allowed_cpus) {
  if ((already_set && *already_set) || allowed_cpus < 1) return {};
  // 2 CPUs give 4 threads; 12 would give 24 and are capped at 16.
  return std::to_string(std::min(2 * allowed_cpus, 16));
}

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string* error) {
  // Before SDL loads the GL driver: the rasteriser starts its threads then.
  const std::string threads = software_raster_threads(std::getenv("LP_NUM_THREADS"), allowed_cpu_count());
  if (!threads.empty()) setenv("LP_NUM_THREADS", threads.c_str(), 0);
  // Has to come before the video subsystem starts, which reads it then. SDL 2 turns the screen
  // saver off by default, so the "1" is needed to leave it running.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, options.keep_screen_on ? "0" : "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    if (error) *error = std::string("cannot open a display: ") + SDL_GetError();
    return nullptr;
  }
  // Without a display SDL falls back to its offscreen driver, which would
  // "open" a window nobody sees; that only counts when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // With SDL_VIDEODRIVER unset, landing on "offscreen" counts as failure; with it set to exactly
  // "offscreen", opening goes on.
  if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
      !(asked && !std::strcmp(asked, driver))) {
    // Impl does not exist yet, so this path has to shut the subsystems down itself.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
    if (error) *error = "cannot open a display (no X11 or Wayland display found)";
    return nullptr;
  }
  // From here on, an early return cleans up through Impl's destructor.
  auto impl = std::make_unique<Impl>();
  // SDL applies these attributes when the window and context are created, so they must all be set
  // before SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // Colour only: the renderer draws the scene into a target of its own (with
  // depth and stencil) and copies it in. Without depth in the window, Mesa's
  // software rasteriser makes that copy on its fast span path.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  // Nor multisampling: the window only takes copies of the finished scene.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  // The desktop variant keeps the current display mode and covers the screen, so the drawable size
  // may differ from the size in the options.
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width_px, options.height_px, flags);
  if (!impl->window) {
    if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  set_icon(impl->window, options.icon_png);
  impl->context = SDL_GL_CreateContext(impl->window);
  if (!impl->context) {
    // The error text is read before Impl is destroyed, as the clean-up makes further SDL calls
    // that could replace it.
    if (error) *error = std::string("cannot create an OpenGL 3.3 context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(impl->window, impl->context);
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  if (options.keep_screen_on) SDL_DisableScreenSaver();
  impl->start_ticks = SDL_GetPerformanceCounter();
  // The constructor is private, so make_unique cannot call it.
  return std::unique_ptr<Window>(new Window(std::move(impl)));
}

// Loops until SDL delivers an event that has a WindowEvent form; each continue drops the current
// one and fetches the next. After a false return, out must not be read: a dropped event may have
// reset it, and the default type is Quit.
bool Window::poll_event(WindowEvent& out) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Resetting for each event keeps fields of an earlier one from showing through.
    out = WindowEvent{};
    switch (e.type) {
      case SDL_QUIT:
        out.type = WindowEvent::Type::Quit;
        return true;
      case SDL_WINDOWEVENT:
        // Minimising can raise both SDL events, so the caller may get FocusLost twice in a row.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
          out.type = WindowEvent::Type::FocusLost;
          return true;
        }
        // SDL sends SIZE_CHANGED for resizes by the user and by the program, and RESIZED in
        // addition for some of them; reacting to one kind avoids duplicates. Its data is in window
        // coordinates, so the drawable size is queried instead.
        if (e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED) continue;
        out.type = WindowEvent::Type::Resize;
        SDL_GL_GetDrawableSize(impl_->window, &out.width_px, &out.height_px);
        return true;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        out.type = e.type == SDL_KEYDOWN ? WindowEvent::Type::KeyDown : WindowEvent::Type::KeyUp;
        out.key = map_key(e.key.keysym.sym);
        out.repeat = e.key.repeat != 0;
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) continue;  // fingers come as finger events
        out.type = e.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Type::MouseDown : WindowEvent::Type::MouseUp;
        out.mouse_button = map_mouse(e.button.button);
        out.x_px = float(e.button.x);
        out.y_px = float(e.button.y);
        impl_->scale(out.x_px, out.y_px);
        return true;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) continue;
        out.type = WindowEvent::Type::MouseMove;
        out.x_px = float(e.motion.x);
        out.y_px = float(e.motion.y);
        impl_->scale(out.x_px, out.y_px);
        return true;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        out.type = e.type == SDL_FINGERDOWN ? WindowEvent::Type::FingerDown
                   : e.type == SDL_FINGERUP ? WindowEvent::Type::FingerUp
                                            : WindowEvent::Type::FingerMove;
        int dw, dh;
        SDL_GL_GetDrawableSize(impl_->window, &dw, &dh);
        // SDL gives finger positions as fractions of the window, so they are multiplied by the
        // drawable size directly and skip scale(): 0.5 on a 2560 wide drawable is 1280.
        out.x_px = e.tfinger.x * dw;
        out.y_px = e.tfinger.y * dh;
        out.finger_id = static_cast<int64_t>(e.tfinger.fingerId);
        return true;
      }
      case SDL_CONTROLLERDEVICEADDED: {
        // In the added event, which is a device index, valid only for opening. The instance ID has
        // to be fetched from the opened controller, while the removed event below carries that ID
        // directly.
        SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
        if (!c) continue;
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        // SDL counts opens of the same controller, so closing here drops only the extra reference
        // and the stored handle stays valid.
        if (impl_->controllers.count(id)) {
          SDL_GameControllerClose(c);
          continue;
        }
        impl_->controllers[id] = c;
        out.type = WindowEvent::Type::ControllerAdded;
        out.controller_id = id;
        return true;
      }
      case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = impl_->controllers.find(e.cdevice.which);
        if (it == impl_->controllers.end()) continue;
        SDL_GameControllerClose(it->second);
        impl_->controllers.erase(it);
        out.type = WindowEvent::Type::ControllerRemoved;
        out.controller_id = e.cdevice.which;
        return true;
      }
      case SDL_CONTROLLERAXISMOTION:
        out.type = WindowEvent::Type::ControllerAxisMotion;
        out.controller_id = e.caxis.which;
        out.axis = map_axis(e.caxis.axis);
        // The raw range is -32768 to 32767, so full negative deflection gives about -1.00003 and
        // is clamped to -1.
        out.value = e.caxis.value / 32767.0f;
        if (out.value < -1) out.value = -1;
        return true;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        out.type = e.type == SDL_CONTROLLERBUTTONDOWN ? WindowEvent::Type::ControllerButtonDown
                                                      : WindowEvent::Type::ControllerButtonUp;
        out.controller_id = e.cbutton.which;
        out.button = map_button(e.cbutton.button);
        return true;
      default:
        continue;
    }
  }
  return false;
}

void Window::swap_buffers() { SDL_GL_SwapWindow(impl_->window); }

int Window::drawable_width() const {
  int w, h;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return w;
}
int Window::drawable_height() const {
  int w, h;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return h;
}
void Window::set_title(const std::string& title) { SDL_SetWindowTitle(impl_->window, title.c_str()); }
void Window::set_fullscreen(bool on) { SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); }
void Window::set_keep_screen_on(bool on) {
  if (on) SDL_DisableScreenSaver();
  else SDL_EnableScreenSaver();
}
int Window::controller_count() const { return static_cast<int>(impl_->controllers.size()); }
double Window::seconds() const {
  // The counters are subtracted as integers before the conversion, so a large counter value costs
  // no precision.
  return double(SDL_GetPerformanceCounter() - impl_->start_ticks) / double(SDL_GetPerformanceFrequency());
}

const char* key_name(Key key) {
  // Indexed by Key's value, so the order must match the enum: Key::A is 14, Key::Num0 is 40 and
  // Key::F12 is 61, the last entry. A key added to the enum needs its name at the same place here,
  // or the later names shift.
  static const char* names[] = {
      "Unknown", "Up", "Down", "Left", "Right", "Space", "Escape", "Return", "Backspace", "Tab", "LeftShift",
      "RightShift", "LeftCtrl", "RightCtrl", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
      "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7",
      "8", "9", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
  size_t i = static_cast<size_t>(key);
  return i < sizeof names / sizeof names[0] ? names[i] : "Unknown";
}

}  // namespace rw::render
