// window_icon: the program's icon, built into the binary so that the window
// shows it wherever the program runs from, and a PNG decoder for it.
//
// The bytes are data/icons/128x128/<app id>.png, drawn by scripts/icon.py and
// embedded at build time. Pure C++ (stb_image), no window needed.
#pragma once

#include <span>
#include <string>

#include "engine/render/renderer.h"

namespace rw::render {

/// The built-in icon as PNG bytes; static storage, never empty.
std::span<const unsigned char> builtin_icon_png();

/// Decodes PNG bytes to RGBA pixels; false (and `error`) for anything that is
/// not a PNG image.
bool decode_png(std::span<const unsigned char> png, PixelImage& out, std::string* error);

}  // namespace rw::render
