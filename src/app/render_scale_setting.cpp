#include "app/render_scale_setting.h"

#include <string>

#include "engine/log.h"
#include "engine/prefs.h"

namespace rw {

float render_scale_setting(const Preferences& prefs) {
  if (!prefs.has(kRenderScaleKey)) return 1.0f;
  // A text reads as the fallback, which no valid value equals.
  const int percent = prefs.get_int(kRenderScaleKey, -1);
  if (percent == 100 || percent == 75 || percent == 50) return percent / 100.0f;
  log_warning(std::string("preference ") + kRenderScaleKey + " is not 100, 75 or 50; drawing at 100 %");
  return 1.0f;
}

}  // namespace rw
