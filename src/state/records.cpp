/*
 * Lists the members of each plain record for a RecordBuilder, pairing a text name with a member
 * pointer and, for some numbers, an editor range. Each reflect function is static and works on the
 * type, not on a record, so it reads and changes no values. The calls chain, and records that hold
 * lists of other records rely on those types having a reflect function of their own. A member
 * added to a struct must be added here too: the compiler does not notice one left out.
 */
#include "state/records.h"

#include "engine/field_readers.h"
#include "engine/registry.h"
#include "engine/ui/ui.h"

// The text names are separate from the C++ names; renaming a member changes the pointer but leaves
// the string as it was, and the two must be kept in step by hand.
void Objectives_Info::reflect(rw::RecordBuilder<Objectives_Info>& r) {
  r.field("FinishPoint", &Objectives_Info::FinishPoint).field("Instruction", &Objectives_Info::Instruction);
}

void Reward_Info::reflect(rw::RecordBuilder<Reward_Info>& r) {
  r.field("RewardType", &Reward_Info::RewardType).field("RewardAmount", &Reward_Info::RewardAmount);
}

void Reward_Data::reflect(rw::RecordBuilder<Reward_Data>& r) {
  // Both ends take the range 1 to 100, while a record made in code starts with 0 in each, below
  // that range.
  r.field("MinTime", &Reward_Data::MinTime, rw::editor_range(1, 100))
      .field("MaxTime", &Reward_Data::MaxTime, rw::editor_range(1, 100))
      .field("RewardInfo", &Reward_Data::RewardInfo);
}

// The two time ranges differ: Minutes may be 0, but Seconds starts at 10, and 60 lies inside both.
// Objectives and RewardLevels are lists of records described above.
void Level_Data::reflect(rw::RecordBuilder<Level_Data>& r) {
  r.field("LevelObject", &Level_Data::LevelObject)
      .field("SpawnPoint", &Level_Data::SpawnPoint)
      .field("Objectives", &Level_Data::Objectives)
      .field("isTimeBased", &Level_Data::isTimeBased)
      .field("Minutes", &Level_Data::Minutes, rw::editor_range(0, 60))
      .field("Seconds", &Level_Data::Seconds, rw::editor_range(10, 60))
      .field("GiveReward", &Level_Data::GiveReward)
      .field("RewardLevels", &Level_Data::RewardLevels);
}

// The three ratings share the range 0 to 100; LevelRequired is given none.
void PlayerAttributes::reflect(rw::RecordBuilder<PlayerAttributes>& r) {
  r.field("Name", &PlayerAttributes::Name)
      .field("Info", &PlayerAttributes::Info)
      .field("PlayerObject", &PlayerAttributes::PlayerObject)
      .field("Speed", &PlayerAttributes::Speed, rw::editor_range(0, 100))
      .field("Handling", &PlayerAttributes::Handling, rw::editor_range(0, 100))
      .field("Acceleration", &PlayerAttributes::Acceleration, rw::editor_range(0, 100))
      .field("Locked", &PlayerAttributes::Locked)
      .field("LevelRequired", &PlayerAttributes::LevelRequired);
}

// Mixes whole objects with single components such as Slider, Image and Button; the member pointer
// carries which kind each name refers to.
void Selection_Elements::reflect(rw::RecordBuilder<Selection_Elements>& r) {
  r.field("LoadingScreen", &Selection_Elements::LoadingScreen)
      .field("FillBar", &Selection_Elements::FillBar)
      .field("Speed_Bar", &Selection_Elements::Speed_Bar)
      .field("Handling_Bar", &Selection_Elements::Handling_Bar)
      .field("Acceleration_Bar", &Selection_Elements::Acceleration_Bar)
      .field("InfoText", &Selection_Elements::InfoText)
      .field("PlayBtn", &Selection_Elements::PlayBtn)
      .field("NextBtn", &Selection_Elements::NextBtn)
      .field("PrevBtn", &Selection_Elements::PrevBtn);
}

void Game_Dialogues::reflect(rw::RecordBuilder<Game_Dialogues>& r) {
  r.field("LevelComplete", &Game_Dialogues::LevelComplete)
      .field("FinalComplete", &Game_Dialogues::FinalComplete)
      .field("LevelFailed", &Game_Dialogues::LevelFailed)
      .field("GameExit", &Game_Dialogues::GameExit)
      .field("PauseMenu", &Game_Dialogues::PauseMenu)
      .field("HelpScreen", &Game_Dialogues::HelpScreen)
      .field("LoadingScreen", &Game_Dialogues::LoadingScreen)
      .field("Timer", &Game_Dialogues::Timer)
      .field("Timer_txt", &Game_Dialogues::Timer_txt)
      .field("InstructionText", &Game_Dialogues::InstructionText);
}

// The two clips are shared assets, whereas the music loops and CountDown are references to scene
// objects.
void SFX_Objects::reflect(rw::RecordBuilder<SFX_Objects>& r) {
  r.field("BGMusicLoops", &SFX_Objects::BGMusicLoops)
      .field("LevelCompleteSFX", &SFX_Objects::LevelCompleteSFX)
      .field("LevelFailedSFX", &SFX_Objects::LevelFailedSFX)
      .field("CountDown", &SFX_Objects::CountDown);
}

// Price and AmountToGive carry no range, so nothing here limits their size or sign.
void VirtualItem::reflect(rw::RecordBuilder<VirtualItem>& r) {
  r.field("Name", &VirtualItem::Name)
      .field("ItemKey", &VirtualItem::ItemKey)
      .field("Price", &VirtualItem::Price)
      .field("AmountToGive", &VirtualItem::AmountToGive)
      .field("Icon", &VirtualItem::Icon)
      .field("ItemButton", &VirtualItem::ItemButton);
}
