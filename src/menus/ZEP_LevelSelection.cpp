/*
 * Runs the level choice up to the background load of the next scene. start loads the progress
 * before LevelStatus compares the levels with it. PlayLevel stores the choice in GameManager and
 * starts LevelStart, which puts the load into async; from then on update copies its progress to
 * the bar on each frame. LockedLevel changes no scene and only shows a timed notice.
 */
#include "menus/ZEP_LevelSelection.h"

#include <string>

#include "bridge/SendMsgAndroidUtil.h"
#include "engine/components/audio_source.h"
#include "engine/field_readers.h"
#include "engine/ui/ui.h"
#include "menus/back_key.h"
#include "menus/menu_support.h"
#include "state/GameManager.h"
#include "state/SaveData.h"

namespace {
constexpr const char* kWho = "ZEP_LevelSelection";
}

void ZEP_LevelSelection::start() {
  if (rw::Slider* bar = FillBar.get())
    bar->value = 0;
  else
    menus::Warn(kWho, "FillBar not set");
  menus::ResumeNormalTime(engine());
  menus::SetShown(LoadingScreen, false, "ZEP_LevelSelection.LoadingScreen");
  GameManager::Instance().EnsureProgressLoaded();
  LevelStatus();
}

void ZEP_LevelSelection::LevelStatus() {
  // Null, whether because Locked is off or no progress was found, counts every level as open: the
  // marks are hidden and no button is touched.
  SaveData* progress = Locked ? menus::Progress(kWho) : nullptr;
  // Index i is level i + 1, so with Level at 3 the indexes 0 to 2 are open and index 3, level 4,
  // is locked.
  auto locked = [&](size_t i) { return progress && static_cast<std::int64_t>(i) >= progress->Level; };
  for (size_t i = 0; i < LockMarks.size(); ++i)
    if (rw::GameObject* mark = LockMarks[i].get()) mark->set_active(locked(i));
  if (!progress) return;
  // Only ever disables: the editor's interactable state stands for open levels.
  for (size_t i = 0; i < LevelButtons.size(); ++i) {
    if (!locked(i)) continue;
    if (rw::Button* button = LevelButtons[i].get())
      button->interactable = false;
    else
      menus::Warn(kWho, "LevelButtons[" + std::to_string(i) + "] not set");
  }
}

void ZEP_LevelSelection::LockedLevel(std::int32_t level) {
  if (rw::AudioSource* sound = LockedSound.get()) sound->play();
  // Level 4 gives "Finish level 3 to open level 4"; level 1 has no level before it, so it gets the
  // plain wording.
  if (rw::Text* text = LockedNoticeText.get())
    text->text = level > 1 ? "Finish level " + std::to_string(level - 1) + " to open level " + std::to_string(level)
                           : "Level " + std::to_string(level) + " is locked";
  rw::GameObject* notice = LockedNotice.get();
  if (!notice) return;
  notice->set_active(true);
  // Raising the serial makes timers already running stale. With clicks at 0 s and 1 s, the first
  // timer ends at 1.5 s, finds a newer serial and leaves the notice; the second hides it at 2.5 s.
  start_routine(HideNotice(++notice_serial_));
}

rw::Routine ZEP_LevelSelection::HideNotice(std::uint32_t serial) {
  co_await rw::wait_seconds(kNotice_s);
  if (serial != notice_serial_) co_return;  // a later click keeps it up for its own time
  if (rw::GameObject* notice = LockedNotice.get()) notice->set_active(false);
}

void ZEP_LevelSelection::PlayLevel(std::int32_t level) {
  GameManager& gm = GameManager::Instance();
  // Written before the load starts, so the choice is in place when the next scene comes up.
  gm.CurrentLevel = level;
  gm.SessionStatus = 1;
  menus::SetShown(LoadingScreen, true, "ZEP_LevelSelection.LoadingScreen");
  start_routine(LevelStart());
  // After the load has begun, as the host expects.
  if (auto* sender = SendMsgAndroidUtil::Find(engine(), kWho)) sender->ClickSelectBtn("PlayLevel");
}

rw::Routine ZEP_LevelSelection::LevelStart() {
  auto load = engine().load_scene_async(scene_name(NextScene));
  // Shares the load with update, where a non-null async turns on the progress display, and with
  // LoadOperation.
  async = load;
  menus::SetShown(LoadingScreen, true, "ZEP_LevelSelection.LoadingScreen");
  // A named awaiter: GCC 12 destroys temporaries of a co_await expression
  // twice, which would release the captured load once too often.
  rw::WaitUntil until_loaded{[load] { return load->is_done(); }};
  co_await until_loaded;
}

void ZEP_LevelSelection::update() {
  // Asked again on every frame the key is held, until the scene changes.
  if (menus::BackKeyHeld(engine(), menus::rw_is_android())) engine().load_scene(scene_name(PreviousScene));

  if (!async) return;
  rw::Slider* bar = FillBar.get();
  if (!bar) {
    if (!warned_fill_bar_) menus::Warn(kWho, "FillBar not set; load progress not shown");
    // Limits the warning to one, since update would repeat it on every frame of the load.
    warned_fill_bar_ = true;
    return;
  }
  bar->value = async->progress();
  // The bar jumps to full from 0.9 on: 0.45 shows as 0.45, but 0.92 shows as 1.
  if (async->progress() >= 0.9f) bar->value = 1;
}

void ZEP_LevelSelection::BackBtn() {
  engine().load_scene(scene_name(PreviousScene));
  if (auto* sender = SendMsgAndroidUtil::Find(engine(), kWho)) sender->ClickReturnBtn();
}

void ZEP_LevelSelection::ShowAds(std::int32_t) {}

void ZEP_LevelSelection::reflect(rw::ClassBuilder<ZEP_LevelSelection>& c) {
  c.field("PreviousScene", &ZEP_LevelSelection::PreviousScene)
      .field("NextScene", &ZEP_LevelSelection::NextScene)
      .field("LoadingScreen", &ZEP_LevelSelection::LoadingScreen)
      .field("FillBar", &ZEP_LevelSelection::FillBar)
      .field("LevelButtons", &ZEP_LevelSelection::LevelButtons)
      .field("Locked", &ZEP_LevelSelection::Locked)
      .field("SequenceID", &ZEP_LevelSelection::SequenceID)
      .field("LockMarks", &ZEP_LevelSelection::LockMarks)
      .field("LockedNotice", &ZEP_LevelSelection::LockedNotice)
      .field("LockedNoticeText", &ZEP_LevelSelection::LockedNoticeText)
      .field("LockedSound", &ZEP_LevelSelection::LockedSound)
      .op("PlayLevel", &ZEP_LevelSelection::PlayLevel)
      .op("BackBtn", &ZEP_LevelSelection::BackBtn)
      .op("LockedLevel", &ZEP_LevelSelection::LockedLevel);
}
