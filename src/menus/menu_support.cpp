#include "menus/menu_support.h"

#include <memory>
#include <string>

#include "bridge/SendMsgAndroidUtil.h"
#include "engine/log.h"
#include "state/GameManager.h"
#include "state/SaveData.h"
#include "state/ZEP_SaveLoad.h"

namespace menus {

void InitializeGame() {
  SaveData::Instance = std::make_shared<SaveData>();
  ZEP_SaveLoad::LoadProgress();
  GameManager::Instance().Initialized = true;
}

void ResumeNormalTime(rw::Engine& engine) {
  engine.set_time_scale(1);
  engine.set_audio_paused(false);
}

void Warn(std::string_view who, std::string_view what) {
  rw::log_warning(std::string(who) + ": " + std::string(what));
}

void SetShown(const rw::Ref<rw::GameObject>& object, bool shown, std::string_view who) {
  if (rw::GameObject* o = object.get()) {
    o->set_active(shown);
    return;
  }
  Warn(who, std::string("not set; cannot ") + (shown ? "show" : "hide") + " it");
}

SendMsgAndroidUtil* Sender(rw::Engine& engine, std::string_view who) {
  SendMsgAndroidUtil* sender = SendMsgAndroidUtil::Instance(engine);
  if (!sender) Warn(who, "no SendMsgAndroidUtil in the scene; host event not sent");
  return sender;
}

SaveData* Progress(std::string_view who) {
  SaveData* record = SaveData::Instance.get();
  if (!record) Warn(who, "no progress loaded (SaveData.Instance is empty)");
  return record;
}

}  // namespace menus
