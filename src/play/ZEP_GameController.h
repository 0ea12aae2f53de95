// ZEP_GameController: the controller of the game-play scene. It runs one level
// from start-up to its outcome: panels, the vehicle, the objective markers and
// the typed instructions, the countdown, stars, unlocking and saving, rewards,
// and the operations behind the game-play buttons.
//
// One controller per game-play scene, on the object tagged "GameController";
// GameManager reaches it through the GameController interface. Each load of
// the scene makes a new controller that starts up once.
//
// Editor data that is missing or shorter than a level needs is reported with
// an error ending in " in the inspector !" (once per text for what runs every
// second) and the missing piece is skipped: nothing is read outside a list and
// no empty reference is followed.
// Depends on: engine core, rw_ui (Text), rw_components (AudioSource),
// rw_bridge (SendMsgAndroidUtil), rw_state (GameManager, records, saves).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "engine/routine.h"
#include "state/GameController.h"
#include "state/Scenes.h"
#include "state/guards.h"
#include "state/records.h"

class SendMsgAndroidUtil;

class ZEP_GameController : public rw::Component, public GameController {
 public:
  Scenes PreviousScene = Scenes::None;
  Scenes NextScene = Scenes::None;
  /// Vehicles in the scene; level n takes entry n (from 1).
  std::vector<rw::Ref<rw::GameObject>> Players;
  Game_Dialogues Game_Elements;
  SFX_Objects SFX_Elements;
  /// Number of the last playable level.
  std::int32_t PlayableLevels = 6;
  /// Level n at position n - 1.
  std::vector<Level_Data> Levels;
  /// Seconds of game time between the end of a level and its outcome panel.
  float DelayTime = 0;
  /// Advertisement sequence number; nothing reads it.
  std::int32_t SequenceID = 0;
  rw::Ref<rw::GameObject> PlayerMain;
  /// Six stars: 0-2 for levels below 6, 3-5 for level 6 and above.
  std::vector<rw::Ref<rw::GameObject>> levelCompletionStars;
  rw::Ref<rw::GameObject> AudioSource_Parent;
  rw::Ref<rw::GameObject> FX_AudioSource;
  /// Level being played, from 1.
  std::int32_t Current = 0;
  /// Instructions typed in full so far: position (from 0) of the objective
  /// that is current or next.
  std::int32_t FinishCount = 0;
  bool isTimerEnabled = false;
  std::int32_t Rewardamount = 0;
  /// The countdown holds while true (GameManager PauseTimer / ResumeTimer).
  bool TimerPaused = false;
  /// Debug copy of the level number at start-up.
  std::int32_t StartLevel = 1;
  /// Debug copy of GameManager Objectives.
  std::int32_t ObjectivesLeft = 0;
  /// Seconds left in the level.
  float LevelTime = 0;
  /// Amount of the last matching reward band.
  std::int32_t reward = 0;
  /// Time-left percentage at the end of the level.
  float TimePerct = 0;

  // GameController
  void OnLevelCheck() override;
  void SetTimerPaused(bool paused) override { TimerPaused = paused; }

  /// Clears the instruction text and starts typing the current objective's
  /// instruction (a sequence already typing is not stopped).
  void ShowInstruction();

  // Buttons of the game-play screens.
  void PauseGame();
  void ResumeGame();
  void RetryLevel();
  void NextLevel();
  void MainMenu();

  void awake() override;
  void start() override;

  static void reflect(rw::ClassBuilder<ZEP_GameController>& c);

 private:
  void InitializeLevel();
  void InitializeAudio(rw::GameObject* obj, const std::string& name);
  void ActivateLevel();
  void SpawnPlayer();
  void ActivateFinishPoint();
  rw::Routine InstructionTextIenumerator();
  void GameTimer();
  rw::Routine OnLevelStatus();
  rw::Routine EnableStar();
  void GiveRewards();
  std::int32_t CalculateRewardAmount(std::int32_t index);
  void UpdateLevel();
  void DisableAudio();
  void ShowAds(std::int32_t id);

  /// L: the current level's record, or null (logged once) when Levels has none.
  Level_Data* CurrentLevelData();
  /// The level's full time in seconds (Minutes * 60 + Seconds), without overflow.
  double FullLevelTime_s() const;
  /// Time-left share of the full level time, in percent; 100 when the level has no time.
  float TimeLeftPercent();
  /// Shows or hides an editor reference; an empty one is reported as `what`.
  void SetShown(const rw::Ref<rw::GameObject>& object, bool shown, const std::string& what);
  void PlayEffect(const std::shared_ptr<rw::AudioClip>& clip, const std::string& what);
  SendMsgAndroidUtil* Sender();
  /// Reports `what` as "No <what> has been assigned in the inspector !", once per controller.
  guards::Report Inspector(std::string_view what);
  void Missing(const std::string& what);
  void ErrorOnce(const std::string& text);

  std::set<std::string> reported_;
};
