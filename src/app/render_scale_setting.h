// render_scale_setting: the "RenderScale" preference (100, 75 or 50 per cent
// of the window's pixels for the 3D scene; 100 when missing) as the fraction
// Renderer::set_render_scale takes. A damaged or foreign value (a text, or a
// number other than those three) means 100 with one warning.
#pragma once

namespace rw {

class Preferences;

inline constexpr const char* kRenderScaleKey = "RenderScale";

float render_scale_setting(const Preferences& prefs);

}  // namespace rw
