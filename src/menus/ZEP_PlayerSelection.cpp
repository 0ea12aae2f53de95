/*
 * Drives a one-at-a-time vehicle picker around a single cursor, current. start() resets it and,
 * like each accepted Previous or Next, redraws through GetPlayerInfo, which also works out the
 * shown vehicle's Locked flag from the saved level. PlayLevel hands the cursor to GameManager and
 * starts a coroutine that begins an asynchronous scene load. From then on update() finds async set
 * and copies its progress to the slider each frame.
 */
#include "menus/ZEP_PlayerSelection.h"

#include <string>

#include "engine/field_readers.h"
#include "engine/ui/ui.h"
#include "menus/menu_support.h"
#include "state/GameManager.h"
#include "state/SaveData.h"

namespace {
constexpr const char* kWho = "ZEP_PlayerSelection";
/// The scene the play sequence loads, whatever NextScene says.
constexpr int kPlaySceneIndex = 3;

// Turns a stat into a bar fill, so 75 gives 0.75. An unset bar costs a warning and the rest of the
// screen is still drawn.
void SetFill(const rw::Ref<rw::Image>& bar, std::int32_t stat, const char* name) {
  if (rw::Image* image = bar.get()) {
    image->fill_amount = static_cast<float>(stat) / 100.0f;  // stats are 0..100
    return;
  }
  menus::Warn(kWho, std::string("Selection_UI.") + name + " not set; bar not drawn");
}
}  // namespace

void ZEP_PlayerSelection::start() {
  menus::ResumeNormalTime(engine());
  if (rw::Slider* bar = Selection_UI.FillBar.get())
    bar->value = 0;
  else
    menus::Warn(kWho, "Selection_UI.FillBar not set");
  menus::SetShown(Selection_UI.LoadingScreen, false, "ZEP_PlayerSelection.Selection_UI.LoadingScreen");
  // Has to precede GetPlayerInfo, which compares the saved level with LevelRequired; with no
  // progress it leaves the info text and the play button untouched.
  GameManager::Instance().EnsureProgressLoaded();
  current = 0;
  GetPlayerInfo();
}

void ZEP_PlayerSelection::GetPlayerInfo() {
  for (size_t i = 0; i < Players.size(); ++i) {
    if (rw::GameObject* model = Players[i].PlayerObject.get())
      model->set_active(static_cast<std::int32_t>(i) == current);
    else
      menus::Warn(kWho, "Players[" + std::to_string(i) + "].PlayerObject not set");
  }

  // Guards the indexing below. It is also false for an empty list, where start() leaves current at
  // 0 and 0 < 0 fails.
  const bool has_vehicle = current >= 0 && static_cast<size_t>(current) < Players.size();
  if (!has_vehicle) {
    menus::Warn(kWho, "no vehicle at position " + std::to_string(current) + " of " +
                          std::to_string(Players.size()) + "; stats and lock state not shown");
  } else {
    PlayerAttributes& vehicle = Players[current];
    if (rw::Text* name = NameText.get()) name->text = vehicle.Name;
    SetFill(Selection_UI.Speed_Bar, vehicle.Speed, "Speed_Bar");
    SetFill(Selection_UI.Handling_Bar, vehicle.Handling, "Handling_Bar");
    SetFill(Selection_UI.Acceleration_Bar, vehicle.Acceleration, "Acceleration_Bar");

    if (SaveData* progress = menus::Progress(kWho)) {
      // Recomputed on each redraw, overwriting what the record held: LevelRequired 5 is locked at
      // saved Level 4 and open at Level 5.
      vehicle.Locked = vehicle.LevelRequired > progress->Level;
      if (rw::Text* info = Selection_UI.InfoText.get())
        info->text = vehicle.Locked ? vehicle.Info : std::string();
      else
        menus::Warn(kWho, "Selection_UI.InfoText not set");
      if (rw::Button* play = Selection_UI.PlayBtn.get())
        play->interactable = !vehicle.Locked;
      else
        menus::Warn(kWho, "Selection_UI.PlayBtn not set");
    }
  }

  // An empty list hides both: there is nowhere to step to.
  const std::int32_t last = static_cast<std::int32_t>(Players.size()) - 1;
  // With three vehicles last is 2: position 0 shows just Next, position 1 both buttons, position 2
  // just Previous.
  menus::SetShown(Selection_UI.PrevBtn, has_vehicle && current > 0, "ZEP_PlayerSelection.Selection_UI.PrevBtn");
  menus::SetShown(Selection_UI.NextBtn, has_vehicle && current < last, "ZEP_PlayerSelection.Selection_UI.NextBtn");
}

void ZEP_PlayerSelection::Previous() {
  if (current <= 0) {
    menus::Warn(kWho, "Previous on the first vehicle ignored");
    return;
  }
  --current;
  GetPlayerInfo();
}

void ZEP_PlayerSelection::Next() {
  // Adding 1 to current, rather than taking 1 from size(), keeps an empty list from wrapping: 0 +
  // 1 >= 0 holds, while size() - 1 would be the largest size_t.
  if (static_cast<size_t>(current) + 1 >= Players.size()) {
    menus::Warn(kWho, "Next on the last vehicle ignored");
    return;
  }
  ++current;
  GetPlayerInfo();
}

void ZEP_PlayerSelection::PlayLevel() {
  GameManager::Instance().CurrentPlayer = current;
  start_routine(LevelStart());
}

rw::Routine ZEP_PlayerSelection::LevelStart() {
  auto load = engine().load_scene_async(kPlaySceneIndex);
  // The member lets update() and LoadOperation() follow the load while this coroutine is
  // suspended; the lambda below holds its own copy.
  async = load;
  menus::SetShown(Selection_UI.LoadingScreen, true, "ZEP_PlayerSelection.Selection_UI.LoadingScreen");
  // A named awaiter: GCC 12 destroys temporaries of a co_await expression
  // twice, which would release the captured load once too often.
  rw::WaitUntil until_loaded{[load] { return load->is_done(); }};
  co_await until_loaded;
}

void ZEP_PlayerSelection::update() {
  if (!async) return;
  rw::Slider* bar = Selection_UI.FillBar.get();
  if (!bar) {
    if (!warned_fill_bar_) menus::Warn(kWho, "Selection_UI.FillBar not set; load progress not shown");
    warned_fill_bar_ = true;
    return;
  }
  bar->value = async->progress();
  // Progress from 0.9 up is drawn as full: 0.85 shows as 0.85, but 0.9 shows as 1.
  if (async->progress() >= 0.9f) bar->value = 1;
}

void ZEP_PlayerSelection::BackBtn() { engine().load_scene(scene_name(PreviousScene)); }

void ZEP_PlayerSelection::ShowAds(std::int32_t) {}

void ZEP_PlayerSelection::reflect(rw::ClassBuilder<ZEP_PlayerSelection>& c) {
  c.field("PreviousScene", &ZEP_PlayerSelection::PreviousScene)
      .field("NextScene", &ZEP_PlayerSelection::NextScene)
      .field("Selection_UI", &ZEP_PlayerSelection::Selection_UI)
      .field("Players", &ZEP_PlayerSelection::Players)
      .field("NameText", &ZEP_PlayerSelection::NameText)
      .field("SequenceID", &ZEP_PlayerSelection::SequenceID)
      .op("Previous", &ZEP_PlayerSelection::Previous)
      .op("Next", &ZEP_PlayerSelection::Next)
      .op("PlayLevel", &ZEP_PlayerSelection::PlayLevel)
      .op("BackBtn", &ZEP_PlayerSelection::BackBtn);
}
