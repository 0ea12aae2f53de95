/*
 * Connects the main menu's buttons to scene loading, quitting and resetting the save. awake sends
 * the host report ahead of start, which restores normal time, makes sure the progress is loaded
 * and hides both panels.
 */
#include "menus/ZEP_MainMenu.h"

#include <memory>

#include "bridge/SendMsgAndroidUtil.h"
#include "engine/engine.h"
#include "engine/field_readers.h"
#include "menus/menu_support.h"
#include "state/GameManager.h"
#include "state/SaveData.h"
#include "state/ZEP_SaveLoad.h"

namespace {
constexpr const char* kWho = "ZEP_MainMenu";
}

void ZEP_MainMenu::awake() {
  if (auto* sender = SendMsgAndroidUtil::Find(engine(), kWho)) sender->LoadScene("MainSence");
}

void ZEP_MainMenu::start() {
  menus::ResumeNormalTime(engine());
  GameManager::Instance().EnsureProgressLoaded();
  InitializeUI();
}

void ZEP_MainMenu::update() {}

void ZEP_MainMenu::InitializeUI() {
  // Hidden by code, so the menu opens clean even if a panel was left showing in the scene data.
  menus::SetShown(HelpScreen, false, "ZEP_MainMenu.HelpScreen");
  menus::SetShown(ExitDialogue, false, "ZEP_MainMenu.ExitDialogue");
}

void ZEP_MainMenu::PlayBtn() {
  // The load happens after this frame, so the report still leaves from this scene.
  engine().load_scene(scene_name(NextScene));
  if (auto* sender = SendMsgAndroidUtil::Find(engine(), kWho)) sender->ClickSelectBtn("PlayBtn");
}

void ZEP_MainMenu::Exit() { engine().request_quit(); }

void ZEP_MainMenu::ResetSaveData() {
  // The file has to be gone before LoadProgress runs, or the old record would be read back.
  // Instance is replaced, not refilled, so a pointer taken earlier still refers to the old record
  // and must be fetched again.
  SaveData::Instance.reset();
  ZEP_SaveLoad::DeleteProgress();
  SaveData::Instance = std::make_shared<SaveData>();
  ZEP_SaveLoad::LoadProgress();  // finds no file, so writes the default record
}

void ZEP_MainMenu::ShowRateUs() {}

void ZEP_MainMenu::MoreFunBtn() {}

void ZEP_MainMenu::ShowAds(std::int32_t) {}

void ZEP_MainMenu::reflect(rw::ClassBuilder<ZEP_MainMenu>& c) {
  c.field("NextScene", &ZEP_MainMenu::NextScene)
      .field("HelpScreen", &ZEP_MainMenu::HelpScreen)
      .field("ExitDialogue", &ZEP_MainMenu::ExitDialogue)
      .field("SequenceID", &ZEP_MainMenu::SequenceID)
      .op("PlayBtn", &ZEP_MainMenu::PlayBtn)
      .op("Exit", &ZEP_MainMenu::Exit)
      .op("ResetSaveData", &ZEP_MainMenu::ResetSaveData)
      .op("ShowRateUs", &ZEP_MainMenu::ShowRateUs)
      .op("MoreFunBtn", &ZEP_MainMenu::MoreFunBtn);
}
