// The window's icon as the desktop sees it: the X server holds the built-in
// icon in the window's _NET_WM_ICON property. Xvfb is started here when
// DISPLAY is unset.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/virtual_display.h"
#include "engine/render/window.h"
#include "engine/render/window_icon.h"

// Last: Xlib's macros (None, Status...) would clash with names in our headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace rw::render {
namespace {

/// The window titled `title` below `root`, or 0.
::Window find_window(Display* x, ::Window root, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(x, root, &name) && name) {
    const bool match = title == name;
    XFree(name);
    if (match) return root;
  }
  ::Window parent_ret, root_ret, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(x, root, &root_ret, &parent_ret, &children, &n)) return 0;
  ::Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = find_window(x, children[i], title);
  if (children) XFree(children);
  return found;
}

/// _NET_WM_ICON as width, height, then one ARGB value per pixel; empty if unset.
std::vector<unsigned long> icon_property(Display* x, ::Window w) {
  Atom type;
  int format;
  unsigned long count, rest;
  unsigned char* data = nullptr;
  std::vector<unsigned long> out;
  if (XGetWindowProperty(x, w, XInternAtom(x, "_NET_WM_ICON", False), 0, 1 << 20, False, XA_CARDINAL, &type,
                         &format, &count, &rest, &data) == Success &&
      data && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);  // Xlib hands 32-bit items as longs
    out.assign(values, values + count);
  }
  if (data) XFree(data);
  return out;
}

class WindowIconOnTheDesktop : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(shared_display(&error)) << error;
  }
};

TEST_F(WindowIconOnTheDesktop, AnOpenedWindowCarriesTheBuiltInIcon) {
  std::string error;

  WindowOptions options;
  options.title = "Roadworks icon test";
  options.width_px = 320;
  options.height_px = 200;
  auto window = Window::open(options, &error);
  ASSERT_TRUE(window) << error;

  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  ::Window w = 0;
  std::vector<unsigned long> icon;
  // The property is set by SDL's connection; give the server a moment.
  for (int attempt = 0; attempt < 50 && icon.empty(); ++attempt) {
    WindowEvent e;
    while (window->poll_event(e)) {
    }
    if (!w) w = find_window(x, DefaultRootWindow(x), options.title);
    if (w) icon = icon_property(x, w);
    if (icon.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  XCloseDisplay(x);
  ASSERT_NE(w, 0u) << "window not found";
  ASSERT_GE(icon.size(), 2u) << "no _NET_WM_ICON";

  PixelImage expected;
  ASSERT_TRUE(decode_png(builtin_icon_png(), expected, &error)) << error;
  ASSERT_EQ(icon[0], unsigned(expected.width));
  ASSERT_EQ(icon[1], unsigned(expected.height));
  ASSERT_EQ(icon.size(), 2 + size_t(expected.width) * expected.height);
  size_t differing = 0;
  for (int i = 0; i < expected.width * expected.height; ++i) {
    const uint8_t* p = &expected.rgba[size_t(i) * 4];
    const unsigned long argb = (unsigned long)p[3] << 24 | p[0] << 16 | p[1] << 8 | p[2];
    if ((icon[2 + i] & 0xFFFFFFFFul) != argb) ++differing;
  }
  EXPECT_EQ(differing, 0u);
}

TEST_F(WindowIconOnTheDesktop, AWindowAskedForNoIconOpensWithoutOne) {
  std::string error;
  WindowOptions options;
  options.title = "Roadworks no icon test";
  options.width_px = 320;
  options.height_px = 200;
  options.icon_png = {};
  auto window = Window::open(options, &error);
  ASSERT_TRUE(window) << error;

  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  ::Window w = 0;
  for (int attempt = 0; attempt < 50 && !w; ++attempt) {
    WindowEvent e;
    while (window->poll_event(e)) {
    }
    w = find_window(x, DefaultRootWindow(x), options.title);
    if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  ASSERT_NE(w, 0u) << "window not found";
  EXPECT_TRUE(icon_property(x, w).empty());
  XCloseDisplay(x);
}

}  // namespace
}  // namespace rw::render
