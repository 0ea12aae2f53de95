// The plain records that scene data configures the controllers with. They have
// no behaviour; a record made in code has all numbers 0, flags false and
// references empty.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "state/Scenes.h"

namespace rw {
// Forward declarations are enough because the records name these types only as arguments of
// rw::Ref. Code that uses the component behind a reference has to include the UI header itself.
class Text;
class Image;
class Slider;
class Button;
// Appears below only in reference parameters of reflect, so its definition is needed in the source
// file that implements them and not here.
template <class T>
class RecordBuilder;
}  // namespace rw

struct Objectives_Info {
  /// Optional marker; shown while the objective is current, hidden afterwards.
  rw::Ref<rw::GameObject> FinishPoint;
  std::string Instruction;
  static void reflect(rw::RecordBuilder<Objectives_Info>& r);
};

// One grant of a single kind. An entry left as constructed names Coins with an amount of 0.
struct Reward_Info {
  RewardTypes RewardType = RewardTypes::Coins;
  std::int32_t RewardAmount = 0;
  static void reflect(rw::RecordBuilder<Reward_Info>& r);
};

// One band of remaining time with its grants. With MinTime 50 and MaxTime 100, both 50 and 100
// belong to the band, so a neighbour below it should end at 49 to avoid sharing a value.
struct Reward_Data {
  /// Lowest and highest time-left percentage of the band, inclusive.
  std::int32_t MinTime = 0;
  std::int32_t MaxTime = 0;
  // A list, so one band can hold several grants, or none when empty.
  std::vector<Reward_Info> RewardInfo;
  static void reflect(rw::RecordBuilder<Reward_Data>& r);
};

// Everything one level is configured with. Copying it copies the nested lists, but the references
// in the copy still point to the same scene objects.
struct Level_Data {
  rw::Ref<rw::GameObject> LevelObject;
  rw::Ref<rw::GameObject> SpawnPoint;
  std::vector<Objectives_Info> Objectives;
  // Off by default, as is GiveReward; the time fields and RewardLevels can hold data while their
  // flag is false.
  bool isTimeBased = false;
  std::int32_t Minutes = 0;
  std::int32_t Seconds = 0;
  bool GiveReward = false;
  std::vector<Reward_Data> RewardLevels;
  static void reflect(rw::RecordBuilder<Level_Data>& r);
};

// Describes one selectable player. The ratings are whole numbers that reflect offers with a range
// of 0 to 100.
struct PlayerAttributes {
  std::string Name;
  std::string Info;
  rw::Ref<rw::GameObject> PlayerObject;
  std::int32_t Speed = 0;
  std::int32_t Handling = 0;
  std::int32_t Acceleration = 0;
  bool Locked = false;
  std::int32_t LevelRequired = 0;
  static void reflect(rw::RecordBuilder<PlayerAttributes>& r);
};

// Any reference here may be empty, so test it before use, as the helpers in guards.h do.
struct Selection_Elements {
  rw::Ref<rw::GameObject> LoadingScreen;
  rw::Ref<rw::Slider> FillBar;
  rw::Ref<rw::Image> Speed_Bar;
  rw::Ref<rw::Image> Handling_Bar;
  rw::Ref<rw::Image> Acceleration_Bar;
  rw::Ref<rw::Text> InfoText;
  rw::Ref<rw::Button> PlayBtn;
  rw::Ref<rw::GameObject> NextBtn;
  rw::Ref<rw::GameObject> PrevBtn;
  static void reflect(rw::RecordBuilder<Selection_Elements>& r);
};

// Timer is an object that can be shown or hidden, while Timer_txt is a Text component; the two are
// set separately.
struct Game_Dialogues {
  rw::Ref<rw::GameObject> LevelComplete;
  rw::Ref<rw::GameObject> FinalComplete;
  rw::Ref<rw::GameObject> LevelFailed;
  rw::Ref<rw::GameObject> GameExit;
  rw::Ref<rw::GameObject> PauseMenu;
  rw::Ref<rw::GameObject> HelpScreen;
  rw::Ref<rw::GameObject> LoadingScreen;
  rw::Ref<rw::GameObject> Timer;
  rw::Ref<rw::Text> Timer_txt;
  rw::Ref<rw::Text> InstructionText;
  static void reflect(rw::RecordBuilder<Game_Dialogues>& r);
};

struct SFX_Objects {
  std::vector<rw::Ref<rw::GameObject>> BGMusicLoops;
  // Shared ownership: a clip stays loaded at least as long as a record holding it, and a null
  // pointer means none was set.
  std::shared_ptr<rw::AudioClip> LevelCompleteSFX;
  std::shared_ptr<rw::AudioClip> LevelFailedSFX;
  rw::Ref<rw::GameObject> CountDown;
  static void reflect(rw::RecordBuilder<SFX_Objects>& r);
};

// Icon is shared with its other holders, while ItemButton is a reference that may be empty.
struct VirtualItem {
  std::string Name;
  std::string ItemKey;
  std::int32_t Price = 0;
  std::int32_t AmountToGive = 0;
  std::shared_ptr<rw::Sprite> Icon;
  rw::Ref<rw::Button> ItemButton;
  static void reflect(rw::RecordBuilder<VirtualItem>& r);
};
