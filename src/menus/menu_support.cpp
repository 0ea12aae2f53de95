/*
 * Gives menu screens one way to undo a pause and one way to fetch progress that warns when it is
 * absent.
 */
#include "menus/menu_support.h"

#include <string>

#include "engine/log.h"
#include "state/SaveData.h"

namespace menus {

void ResumeNormalTime(rw::Engine& engine) {
  engine.set_time_scale(1);
  engine.set_audio_paused(false);
}

SaveData* Progress(std::string_view who) {
  SaveData* record = SaveData::Instance.get();
  if (!record) Warn(who, "no progress loaded (SaveData.Instance is empty)");
  return record;
}

}  // namespace menus
