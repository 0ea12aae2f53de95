/*
 * Drives a level on three pieces of shared state: Objectives and GameStatus in GameManager, and
 * FinishCount here. start() resets the scene, shows the level and its vehicle, then starts the
 * first instruction and, for a timed level, a one-second tick. OnLevelCheck() reads the
 * GameManager values and either moves to the next objective or begins the outcome. The tick
 * reports a loss when time runs out. OnLevelStatus() waits, stops the tick and shows the lost or
 * won panel, and a win goes on to the stars. GameManager outlives the scene, so start() must clear
 * what the last run left there.
 */
#include "play/ZEP_GameController.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bridge/SendMsgAndroidUtil.h"
#include "engine/components/audio_source.h"
#include "engine/engine.h"
#include "engine/field_readers.h"
#include "engine/log.h"
#include "engine/ui/ui.h"
#include "engine/utf8.h"
#include "state/GameManager.h"
#include "state/SaveData.h"
#include "state/ZEP_SaveLoad.h"

namespace {

// GameTimer, OnLevelCheck and OnLevelStatus all branch on this GameStatus text. The message to the
// host in OnLevelStatus spells its own literal, so a change here does not reach it.
constexpr const char* kLoose = "Loose";

using guards::At;

/// The characters a player sees typed, as UTF-8 pieces (a multi-byte
/// character is never shown half-written).
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    // The step is the decoded length, so a two-byte character gives one two-byte piece. The loop
    // ends only if decode reports at least one byte.
    const size_t length = rw::utf8::decode(text, i).length;
    out.push_back(text.substr(i, length));
    i += length;
  }
  return out;
}

/// "{0:00}:{1:00}": minutes and seconds with at least two digits each.
std::string MinutesSeconds(std::int64_t minutes, std::int64_t seconds) {
  // Two 64-bit numbers take at most 20 characters each with their sign. With the colon and the
  // terminator that is 42 bytes, so 48 is enough.
  char buffer[48];
  // The width of two pads but never cuts: 125 minutes gives "125:00".
  std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", static_cast<long long>(minutes),
                static_cast<long long>(seconds));
  return buffer;
}

}  // namespace

// --- reporting ----------------------------------------------------------------

void ZEP_GameController::ErrorOnce(const std::string& text) { guards::ErrorOnce(reported_, text); }

// Ties the report to this controller's reported_ set, which ErrorOnce also uses, so both share one
// record of texts.
guards::Report ZEP_GameController::Inspector(std::string_view what) {
  return guards::Report::Inspector(what, reported_);
}

void ZEP_GameController::Missing(const std::string& what) { Inspector(what).Missing({}); }

Level_Data* ZEP_GameController::CurrentLevelData() {
  // Levels count from 1 and positions from 0: level 3 reads position 2. Widening comes before the
  // subtraction so that it cannot overflow.
  Level_Data* level = At(Levels, static_cast<std::int64_t>(Current) - 1);
  if (!level) ErrorOnce("No Level->" + std::to_string(Current) + " has been defined in the inspector !");
  return level;
}

void ZEP_GameController::SetShown(const rw::Ref<rw::GameObject>& object, bool shown, const std::string& what) {
  guards::SetShown(object, shown, Inspector(what));
}

SendMsgAndroidUtil* ZEP_GameController::Sender() {
  // Looked up anew on each call and possibly null, so callers test the result before sending.
  return SendMsgAndroidUtil::Find(engine(), Inspector("SendMsgAndroidUtil"));
}

void ZEP_GameController::PlayEffect(const std::shared_ptr<rw::AudioClip>& clip, const std::string& what) {
  rw::GameObject* holder = FX_AudioSource.get();
  rw::AudioSource* source = holder ? holder->get_component<rw::AudioSource>() : nullptr;
  // The player is checked before the clip, so a scene without one gets that report and not one
  // about the clip.
  if (!source) {
    Missing("FX_AudioSource");
    return;
  }
  if (!clip) {
    Missing(what);
    return;
  }
  source->play_one_shot(clip);
}

// --- start-up -----------------------------------------------------------------

void ZEP_GameController::awake() {
  // The scene index goes out as text: scene 2 is sent as "2".
  if (SendMsgAndroidUtil* sender = Sender()) sender->LoadScene(std::to_string(engine().active_scene_index()));
}

void ZEP_GameController::start() {
  GameManager& gm = GameManager::Instance();
  // A "Loose" left from the previous run would make OnLevelCheck treat the new level as already
  // lost.
  gm.GameStatus.clear();
  // Pausing and both outcomes leave the time scale at 0, and the waits and ticks of the new run
  // need it moving.
  engine().set_time_scale(1);
  engine().set_audio_paused(false);
  // Must come before the first CurrentLevelData() call, which finds the level through Current.
  Current = gm.CurrentLevel;
  StartLevel = gm.CurrentLevel;

  Level_Data* level = CurrentLevelData();
  isTimerEnabled = level && level->isTimeBased;
  SetShown(Game_Elements.Timer, isTimerEnabled, "Game_Elements.Timer");

  gm.EnsureProgressLoaded();
  // Hides all vehicles and finish markers, so it has to run before SpawnPlayer and
  // ActivateFinishPoint show theirs.
  InitializeLevel();
  InitializeAudio(nullptr, "FX_AudioSource");
  // Finds the object that InitializeAudio has just created; both lines must use the same name.
  FX_AudioSource = engine().find("FX_AudioSource");
  ActivateLevel();
  SpawnPlayer();
  if (level && !level->Objectives.empty()) ActivateFinishPoint();
  // The first tick comes without delay and already subtracts a second, so a 90-second level first
  // shows 01:29. The ticks go on until OnLevelStatus cancels them.
  if (isTimerEnabled) invoke_repeating([this] { GameTimer(); }, 0, 1);
}

void ZEP_GameController::InitializeLevel() {
  engine().set_time_scale(1);
  SetShown(Game_Elements.LevelComplete, false, "Game_Elements.LevelComplete");
  SetShown(Game_Elements.FinalComplete, false, "Game_Elements.FinalComplete");
  SetShown(Game_Elements.LevelFailed, false, "Game_Elements.LevelFailed");
  SetShown(Game_Elements.GameExit, false, "Game_Elements.GameExit");
  SetShown(Game_Elements.LoadingScreen, false, "Game_Elements.LoadingScreen");
  SetShown(Game_Elements.PauseMenu, false, "Game_Elements.PauseMenu");
  SetShown(Game_Elements.HelpScreen, false, "Game_Elements.HelpScreen");

  if (!Players.empty()) {
    // Labels count from 1, so position 0 is reported as "Players->1".
    for (size_t i = 0; i < Players.size(); ++i)
      SetShown(Players[i], false, "Players->" + std::to_string(i + 1));
  } else {
    rw::log_error("No Players have been assigned in the inspector !");
  }

  Level_Data* level = CurrentLevelData();
  if (!level) return;
  if (!level->Objectives.empty()) {
    for (size_t j = 0; j < level->Objectives.size(); ++j) {
      const Objectives_Info& objective = level->Objectives[j];
      if (rw::GameObject* marker = objective.FinishPoint.get()) marker->set_active(false);
      // An empty instruction is only a warning: the typing sequence then types nothing but still
      // advances FinishCount.
      if (objective.Instruction.empty())
        rw::log_warning("Please write insctruction for Level->" + std::to_string(GameManager::Instance().CurrentLevel) +
                        " Objective->" + std::to_string(j + 1) + " in the inspector !");
    }
  } else {
    rw::log_error("No Objectives have been defined in the inspector !");
  }
  // Checks only that the list has entries; whether it has one for this level is checked in
  // GiveRewards.
  if (level->GiveReward && level->RewardLevels.empty())
    rw::log_error("No Rewards have been defined in the inspector !");
}

void ZEP_GameController::InitializeAudio(rw::GameObject* /*obj*/, const std::string& name) {
  AudioSource_Parent = engine().find("SFXController");
  rw::GameObject* parent = AudioSource_Parent.get();
  if (!parent) {
    // Without its parent there is no effects player; the sounds are skipped.
    Missing("SFXController");
    return;
  }
  // Sits at the parent's place and under it, so the effects player goes with SFXController.
  rw::GameObject* fx = engine().create_object(name);
  fx->transform().set_position(parent->transform().position());
  fx->transform().set_rotation(parent->transform().rotation());
  fx->set_parent(parent);
  fx->add_component<rw::AudioSource>()->priority = 128;
}

void ZEP_GameController::ActivateLevel() {
  GameManager& gm = GameManager::Instance();
  Level_Data* level = CurrentLevelData();
  if (level) SetShown(level->LevelObject, true, "LevelObject of Level->" + std::to_string(Current));
  // This is the number of objectives still open, which OnLevelCheck and GameTimer read. Without a
  // level record it is 0, so the countdown neither runs nor reports a loss.
  gm.Objectives = level ? static_cast<std::int32_t>(level->Objectives.size()) : 0;
  ObjectivesLeft = gm.Objectives;
  // Two minutes and 30 seconds give 150. TimeLeftPercent later divides by the same full time, so a
  // level starts at 100 percent.
  LevelTime = static_cast<float>(FullLevelTime_s());
  if (level && level->isTimeBased && FullLevelTime_s() <= 0)
    ErrorOnce("No Level Time for Level->" + std::to_string(Current) + " has been defined in the inspector !");
}

void ZEP_GameController::SpawnPlayer() {
  GameManager& gm = GameManager::Instance();
  const auto count = static_cast<std::int64_t>(Players.size());
  // CurrentPlayer counts from 0 and CurrentLevel from 1. With six vehicles, CurrentPlayer 5 passes
  // and 6 is logged as "Player->7".
  if (count >= 1 && count >= static_cast<std::int64_t>(gm.CurrentPlayer) + 1) {
    // The level decides the vehicle; the chosen vehicle only decides the check above.
    rw::Ref<rw::GameObject>* entry = At(Players, static_cast<std::int64_t>(gm.CurrentLevel) - 1);
    rw::GameObject* vehicle = entry ? entry->get() : nullptr;
    if (!vehicle) {
      Missing("Player for Level->" + std::to_string(gm.CurrentLevel));
      return;
    }
    vehicle->set_active(true);
    // Set before the spawn point is looked up, so a level without one still has its vehicle shown
    // and recorded, standing where the scene placed it.
    PlayerMain = vehicle;
    Level_Data* level = CurrentLevelData();
    rw::GameObject* spawn = level ? level->SpawnPoint.get() : nullptr;
    if (!spawn) {
      if (level) Missing("SpawnPoint of Level->" + std::to_string(Current));
      return;
    }
    vehicle->transform().set_position(spawn->transform().position());
    vehicle->transform().set_rotation(spawn->transform().rotation());
  } else if (count >= 1) {
    // Reached only when the list has entries; an empty list was already reported by
    // InitializeLevel.
    rw::log_error("Player->" + std::to_string(static_cast<std::int64_t>(gm.CurrentPlayer) + 1) +
                  " has not been assigned in the inspector !");
  }
}

// --- objectives ---------------------------------------------------------------

void ZEP_GameController::ActivateFinishPoint() {
  // Moves the marker according to FinishCount. With three objectives, 0 shows marker 0, 1 and 2
  // hide the previous marker and show their own, and 3 hides marker 2 and shows no instruction.
  // Both callers first make sure that the list is not empty.
  Level_Data* level = CurrentLevelData();
  if (!level) return;
  std::vector<Objectives_Info>& objectives = level->Objectives;
  const auto n = static_cast<std::int64_t>(objectives.size());
  const std::int64_t k = FinishCount;
  // A missing marker is skipped without a report, so an objective may do without one.
  auto marker = [&](std::int64_t index, bool shown) {
    if (Objectives_Info* o = At(objectives, index))
      if (rw::GameObject* m = o->FinishPoint.get()) m->set_active(shown);
  };
  if (k == 0) {
    marker(0, true);
    ShowInstruction();
  } else if (k == n) {
    marker(n - 1, false);
  } else if (k > n) {
    // Reports that overtook the typing: there is no objective left to show.
    ErrorOnce("No Objective->" + std::to_string(k + 1) + " of Level->" + std::to_string(Current) +
              " has been defined in the inspector !");
  } else {
    marker(k - 1, false);
    marker(k, true);
    ShowInstruction();
  }
}

void ZEP_GameController::ShowInstruction() {
  if (rw::Text* text = Game_Elements.InstructionText.get())
    text->text.clear();
  else
    Missing("Game_Elements.InstructionText");
  // Each sequence adds one to FinishCount when it ends, so a call does more than change the text.
  start_routine(InstructionTextIenumerator());
}

rw::Routine ZEP_GameController::InstructionTextIenumerator() {
  // With this first second and 0.05 seconds per character, an instruction of 20 characters takes
  // about two seconds.
  co_await rw::wait_seconds(1.0);
  std::string instruction;
  if (Level_Data* level = CurrentLevelData()) {
    // FinishCount is read after the wait, so the text is that of the objective current at this
    // moment.
    if (Objectives_Info* objective = At(level->Objectives, FinishCount))
      instruction = objective->Instruction;
    else
      ErrorOnce("No Objective->" + std::to_string(static_cast<std::int64_t>(FinishCount) + 1) + " of Level->" +
                std::to_string(Current) + " has been defined in the inspector !");
  }
  for (const std::string& character : Characters(instruction)) {
    // Read anew each time: other sequences may be typing into the same widget.
    if (rw::Text* text = Game_Elements.InstructionText.get())
      text->text = text->text + character;
    else
      Missing("Game_Elements.InstructionText");
    co_await rw::wait_seconds(0.05);
  }
  // Advances even when there was no text to type. The next ActivateFinishPoint relies on it: the
  // marker to hide is at FinishCount - 1.
  FinishCount = FinishCount + 1;
}

void ZEP_GameController::OnLevelCheck() {
  // Chooses by open objectives and status: some open and not lost moves on, some open and lost
  // starts the failure, none open and not lost starts the win. The two remaining cases change
  // nothing on screen.
  GameManager& gm = GameManager::Instance();
  ObjectivesLeft = gm.Objectives;
  Level_Data* level = CurrentLevelData();
  const bool has_objectives = level && !level->Objectives.empty();
  if (gm.Objectives >= 1 && gm.GameStatus != kLoose) {
    if (has_objectives)
      ActivateFinishPoint();
    else
      rw::log_warning("No Objectives have been defined in the inspector !");
  } else if (gm.Objectives != 0) {
    if (gm.GameStatus == kLoose) {
      DisableAudio();
      PlayEffect(SFX_Elements.LevelFailedSFX, "SFX_Elements.LevelFailedSFX");
      start_routine(OnLevelStatus());
    }
    // Otherwise a report after the level was won: nothing to do.
  } else if (gm.GameStatus == kLoose) {
    // The last task finished during the failure wait: the level stays lost,
    // so no win sound, no reward and no second outcome for the host.
    rw::log_info("Level->" + std::to_string(Current) + " is already lost; its last objective is not counted as a win");
  } else {
    // With every instruction typed, FinishCount equals the number of objectives here, so this call
    // hides the last marker.
    if (has_objectives)
      ActivateFinishPoint();
    else
      rw::log_warning("No Objectives have been defined in the inspector !");
    // Runs before the outcome wait, so the reward is worked out from the time left at the moment
    // of winning.
    if (level && level->GiveReward) GiveRewards();
    // The loops stop first so that the outcome sound plays without the music.
    DisableAudio();
    PlayEffect(SFX_Elements.LevelCompleteSFX, "SFX_Elements.LevelCompleteSFX");
    start_routine(OnLevelStatus());
  }
}

// --- countdown and outcome ----------------------------------------------------

double ZEP_GameController::FullLevelTime_s() const {
  // Does its own lookup because the method is const and CurrentLevelData() may log. A missing
  // level counts as 0 seconds.
  const Level_Data* level = nullptr;
  const std::int64_t index = static_cast<std::int64_t>(Current) - 1;
  if (index >= 0 && index < static_cast<std::int64_t>(Levels.size())) level = &Levels[static_cast<size_t>(index)];
  if (!level) return 0;
  return static_cast<double>(level->Minutes) * 60.0 + static_cast<double>(level->Seconds);
}

float ZEP_GameController::TimeLeftPercent() {
  const auto full_s = static_cast<float>(FullLevelTime_s());
  // A level without time would divide by zero; its whole time counts as left.
  if (full_s <= 0) return 100.0f;
  // In single precision, as the reward bands were tuned: 318 of 600 s is 52.999996 %.
  return LevelTime / full_s * 100.0f;
}

void ZEP_GameController::GameTimer() {
  if (TimerPaused) return;
  GameManager& gm = GameManager::Instance();
  // Time stands still once the level is won or lost, although ticks still arrive until
  // OnLevelStatus cancels them.
  if (LevelTime >= 0 && gm.GameStatus != kLoose && gm.Objectives >= 1) {
    LevelTime = LevelTime - 1;
    if (LevelTime < 0) LevelTime = 0;  // a level without time: lost at once, never below zero
  }

  // Whole seconds are split for display: 89 gives 1 and 29, shown as "01:29".
  const auto t = static_cast<std::int64_t>(std::trunc(LevelTime));
  if (rw::Text* text = Game_Elements.Timer_txt.get())
    text->text = MinutesSeconds(t / 60, t % 60);
  else
    Missing("Game_Elements.Timer_txt");

  // The warning covers 15 down to 1; at 0 the branch below takes over.
  if (LevelTime > 0 && LevelTime <= 15) {
    if (rw::Text* text = Game_Elements.Timer_txt.get()) text->color = rw::Color{1, 0, 0, 1};
    SetShown(SFX_Elements.CountDown, true, "SFX_Elements.CountDown");
    // A tick can still come after a win within the last 15 seconds; this hides the sound object
    // that the line above has just shown.
    if (gm.Objectives <= 0) SetShown(SFX_Elements.CountDown, false, "SFX_Elements.CountDown");
  } else if (LevelTime <= 0 && gm.GameStatus != kLoose && gm.Objectives >= 1) {
    SetShown(SFX_Elements.CountDown, false, "SFX_Elements.CountDown");
    gm.GameLoose(engine());
  }
}

rw::Routine ZEP_GameController::OnLevelStatus() {
  co_await rw::wait_seconds(DelayTime);
  // Cancelling comes before the countdown sound is hidden; a later tick could otherwise show it
  // again.
  cancel_invokes();
  SetShown(SFX_Elements.CountDown, false, "SFX_Elements.CountDown");
  // Read after the wait, so the panel follows the status as it is now.
  if (GameManager::Instance().GameStatus == kLoose) {
    SetShown(Game_Elements.LevelFailed, true, "Game_Elements.LevelFailed");
    if (SendMsgAndroidUtil* sender = Sender()) sender->ClickOpenUIBtn("Loose", true);
    // Time stops here only for a loss. After a win EnableStar still has waits to finish and stops
    // it itself.
    engine().set_time_scale(0);
  } else {
    // Progress is saved before the panel appears, so leaving from the panel keeps the unlocked
    // level.
    UpdateLevel();
    if (Current == PlayableLevels)
      SetShown(Game_Elements.FinalComplete, true, "Game_Elements.FinalComplete");
    else
      SetShown(Game_Elements.LevelComplete, true, "Game_Elements.LevelComplete");
    start_routine(EnableStar());
  }
}

rw::Routine ZEP_GameController::EnableStar() {
  // Taken before the waits because NextLevel raises CurrentLevel, which could otherwise switch to
  // the other set of stars.
  const std::int32_t c = GameManager::Instance().CurrentLevel;
  co_await rw::wait_seconds(0.1);
  // A fixed 6, not PlayableLevels: the second set of stars belongs to level 6 on.
  const std::int64_t first = c >= 6 ? 3 : 0;
  // Level 5 lights positions 0 to 2 and level 6 lights 3 to 5. A missing star still takes its
  // second, so the sequence lasts about 3.1 seconds either way.
  for (std::int64_t i = first; i < first + 3; ++i) {
    rw::Ref<rw::GameObject>* star = At(levelCompletionStars, i);
    if (star && star->get())
      (*star)->set_active(true);
    else
      Missing("levelCompletionStars->" + std::to_string(i));
    co_await rw::wait_seconds(1.0);
  }
  if (SendMsgAndroidUtil* sender = Sender()) sender->ClickOpenUIBtn("EnableStar", true);
  // Must stay last: stopping time earlier would hold the waits between the stars.
  engine().set_time_scale(0);
}

void ZEP_GameController::GiveRewards() {
  Level_Data* level = CurrentLevelData();
  if (!level) return;
  // This entry is picked by level number, while the amounts below come from whichever entries
  // match the time left.
  Reward_Data* entry = At(level->RewardLevels, static_cast<std::int64_t>(Current) - 1);
  if (!entry) {
    ErrorOnce("No RewardLevels->" + std::to_string(Current) + " of Level->" + std::to_string(Current) +
              " has been defined in the inspector !");
    return;
  }
  // Copied: the list decides how many rewards there are and of which type.
  const std::vector<Reward_Info> rewards = entry->RewardInfo;
  if (rewards.empty()) {
    rw::log_error("No rewards have been defined in the inspector !");
    return;
  }
  for (size_t i = 0; i < rewards.size(); ++i) {
    // Each round overwrites Rewardamount, so after the loop it holds the amount of the last
    // reward.
    Rewardamount = CalculateRewardAmount(static_cast<std::int32_t>(i));
    rw::log_info("Reward # " + std::to_string(i) + "-> " + std::to_string(Rewardamount) + " " +
                 reward_type_name(rewards[i].RewardType));
  }
}

std::int32_t ZEP_GameController::CalculateRewardAmount(std::int32_t index) {
  TimePerct = TimeLeftPercent();
  // Cut to a whole number before the comparison: 52.999996 becomes 52 and misses a band that
  // starts at 53.
  const auto p = static_cast<std::int64_t>(std::trunc(TimePerct));
  Level_Data* level = CurrentLevelData();
  if (!level) return reward;
  // Every band is looked at: the last match wins.
  for (size_t b = 0; b < level->RewardLevels.size(); ++b) {
    Reward_Data& band = level->RewardLevels[b];
    // Both ends belong to the band. With bands 0-50 and 50-100, a value of 50 matches both and the
    // later one decides.
    if (band.MinTime <= p && p <= band.MaxTime) {
      if (Reward_Info* info = At(band.RewardInfo, index))
        reward = info->RewardAmount;
      else
        ErrorOnce("No RewardInfo->" + std::to_string(index) + " of RewardLevels->" + std::to_string(b + 1) +
                  " has been defined in the inspector !");
    }
  }
  // When no band matches, this is still the amount from the previous call, or 0 at first.
  return reward;
}

void ZEP_GameController::UpdateLevel() {
  SaveData* progress = SaveData::Instance.get();
  if (!progress) {
    Missing("SaveData");
    return;
  }
  // Only winning the furthest unlocked level unlocks another: with progress at 4, replaying level
  // 2 saves nothing. The second test keeps progress from passing the last playable level.
  if (Current == progress->Level && Current < PlayableLevels) {
    progress->Level = progress->Level + 1;
    ZEP_SaveLoad::SaveProgress();
  }
}

void ZEP_GameController::DisableAudio() {
  // Labels here count from 0, unlike those of Players.
  for (size_t i = 0; i < SFX_Elements.BGMusicLoops.size(); ++i)
    SetShown(SFX_Elements.BGMusicLoops[i], false, "SFX_Elements.BGMusicLoops->" + std::to_string(i));
}

// --- buttons ------------------------------------------------------------------

void ZEP_GameController::PauseGame() {
  // Stopping game time also holds the countdown and the typing, so neither needs pausing by
  // itself.
  engine().set_time_scale(0);
  engine().set_audio_paused(true);
  if (SendMsgAndroidUtil* sender = Sender()) sender->ClickPauseBtn(true);
}

void ZEP_GameController::ResumeGame() {
  engine().set_time_scale(1);
  engine().set_audio_paused(false);
  if (SendMsgAndroidUtil* sender = Sender()) sender->ClickContinueGameBtn();
}

void ZEP_GameController::RetryLevel() {
  SetShown(Game_Elements.LoadingScreen, true, "Game_Elements.LoadingScreen");
  // CurrentLevel is unchanged, so the reloaded scene plays the same level, and its start() sets
  // time and audio going again.
  engine().load_scene(engine().active_scene_index());
  // Sent after the load is requested, so load_scene must not destroy this controller before it
  // returns.
  if (SendMsgAndroidUtil* sender = Sender()) sender->ClickRestartGameBtn();
}

void ZEP_GameController::NextLevel() {
  // On the last playable level nothing is loaded, but the host still gets the message.
  if (Current != PlayableLevels) {
    GameManager& gm = GameManager::Instance();
    // Raised before the load because the next scene's controller takes its level from here in
    // start().
    gm.CurrentLevel = gm.CurrentLevel + 1;
    SetShown(Game_Elements.LoadingScreen, true, "Game_Elements.LoadingScreen");
    engine().load_scene(scene_name(NextScene));
  }
  if (SendMsgAndroidUtil* sender = Sender()) sender->ClickSelectBtn("NextLevel");
}

void ZEP_GameController::MainMenu() {
  SetShown(Game_Elements.LoadingScreen, true, "Game_Elements.LoadingScreen");
  engine().load_scene(scene_name(PreviousScene));
  if (SendMsgAndroidUtil* sender = Sender()) sender->ClickSelectBtn("MainMenu");
}

void ZEP_GameController::ShowAds(std::int32_t /*id*/) {}

void ZEP_GameController::reflect(rw::ClassBuilder<ZEP_GameController>& c) {
  using G = ZEP_GameController;
  // The strings are the names the members are reached by, so a renamed member should keep its
  // string. TimerPaused is not listed; it is set through SetTimerPaused. StartLevel is listed, but
  // start() overwrites its value.
  c.field("PreviousScene", &G::PreviousScene)
      .field("NextScene", &G::NextScene)
      .field("Players", &G::Players)
      .field("Game_Elements", &G::Game_Elements)
      .field("SFX_Elements", &G::SFX_Elements)
      .field("PlayableLevels", &G::PlayableLevels)
      .field("Levels", &G::Levels)
      .field("DelayTime", &G::DelayTime)
      .field("SequenceID", &G::SequenceID)
      .field("PlayerMain", &G::PlayerMain)
      .field("levelCompletionStars", &G::levelCompletionStars)
      .field("AudioSource_Parent", &G::AudioSource_Parent)
      .field("FX_AudioSource", &G::FX_AudioSource)
      .field("Current", &G::Current)
      .field("FinishCount", &G::FinishCount)
      .field("isTimerEnabled", &G::isTimerEnabled)
      .field("Rewardamount", &G::Rewardamount)
      .field("StartLevel", &G::StartLevel, rw::editor_range(1, 6))
      .field("ObjectivesLeft", &G::ObjectivesLeft)
      .field("LevelTime", &G::LevelTime)
      .field("reward", &G::reward)
      .field("TimePerct", &G::TimePerct)
      .op("ShowInstruction", &G::ShowInstruction)
      .op("PauseGame", &G::PauseGame)
      .op("ResumeGame", &G::ResumeGame)
      .op("RetryLevel", &G::RetryLevel)
      .op("NextLevel", &G::NextLevel)
      .op("MainMenu", &G::MainMenu);
}
