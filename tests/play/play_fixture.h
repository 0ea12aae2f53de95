// Shared fixture for the game-play controller tests: a fresh engine with the
// UI and the headless audio installed, a temporary data folder, clean game
// state, a host helper stand-in that records every event text, and a small
// game-play scene built in code from a description.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/SendMsgAndroidUtil.h"
#include "bridge/bridge.h"
#include "engine/audio/headless_audio_device.h"
#include "engine/components/audio_source.h"
#include "engine/components/components.h"
#include "engine/data_folder.h"
#include "engine/engine.h"
#include "engine/host/in_process_host.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui/ui.h"
#include "play/CompletionStar.h"
#include "play/ZEP_GameController.h"
#include "play/register_play.h"
#include "state/GameManager.h"
#include "state/SaveData.h"
#include "state/ZEP_SaveLoad.h"
#include "support/temp_folder.h"
#include "support/process_state.h"

namespace play_test {

using ::TempFolder;

/// Event texts the host helper received, in order, with the game time of each.
struct HostLog {
  // Runs parallel to times_s: entry i of both belongs to the same event, so the two must grow and
  // be cleared together.
  std::vector<std::string> texts;
  std::vector<double> times_s;
  // Not owned. new_engine points it at the current engine; while it is null, events are stamped
  // -1.
  const rw::Engine* engine = nullptr;
  bool received(std::string_view text) const { return count(text) > 0; }
  // Compares whole texts, so "Open" does not count an "OpenLoose".
  int count(std::string_view text) const {
    int n = 0;
    for (const auto& t : texts) n += t == text;
    return n;
  }
  void clear() {
    texts.clear();
    times_s.clear();
  }
};

// Writes to a log it shares with the fixture, so the events stay readable after the bridge has
// dropped the helper, and several helpers add to one list.
class RecordingHelper : public rw::HostObject {
 public:
  explicit RecordingHelper(std::shared_ptr<HostLog> log) : log_(std::move(log)) {}
  void invoke(std::string_view method, std::string_view text) override {
    // Only calls to the method "invoke" are kept as plain texts. A call to another method is
    // stored as "<method name>", so it cannot pass for an expected event.
    log_->texts.push_back(method == "invoke" ? std::string(text) : "<method " + std::string(method) + ">");
    log_->times_s.push_back(log_->engine ? log_->engine->time_s() : -1);
  }

 private:
  std::shared_ptr<HostLog> log_;
};

struct ObjectiveSetup {
  std::string instruction;
  // When false, the objective gets no marker object and its FinishPoint stays unset.
  bool marker = true;
};

struct BandSetup {
  // Percent of the level's time left, both ends included.
  int min_time = 1, max_time = 100;
  std::vector<int> amounts;  // one Reward_Info each: Coins, Other, Coins...
};

struct LevelSetup {
  // One objective by default, so a single TaskComplete wins the level.
  std::vector<ObjectiveSetup> objectives{{"Go"}};
  bool timed = false;
  // Passed on to the controller even when timed is false.
  int minutes = 1, seconds = 0;
  bool give_reward = false;
  /// RewardLevels; the entry at the level's own position sets the reward count and types.
  std::vector<BandSetup> bands;
};

/// What the game-play scene holds. Objects are named so that tests find them:
/// "Level<n>", "Spawn<n>", "L<n>Marker<j>" (j from 1), "Vehicle<i>" (i from 1),
/// "Star<i>" (i from 0), the panels by their field names, "Timer_txt",
/// "InstructionText", "Music", "CountDown", "SFXController", "Controller".
struct SceneSetup {
  // Level n is entry n - 1, so playing level 2 needs at least two entries.
  std::vector<LevelSetup> levels{LevelSetup{}};
  int players = 6;
  int stars = 6;
  // Seconds between the outcome and its panel; becomes the controller's DelayTime.
  float delay_s = 0.5f;
  // Independent of levels.size(): a test can build six levels and allow only four.
  int playable_levels = 6;
  Scenes previous = Scenes::MainMenu;
  Scenes next = Scenes::GamePlay;
  bool sender = true;
  bool sfx_controller = true;
  // The switches from sender to sounds each leave out a group of objects, and the controller's
  // references to them stay unset.
  bool panels = true;
  bool texts = true;
  bool sounds = true;
  /// Last changes to the controller before the scene starts.
  std::function<void(ZEP_GameController&, rw::Engine&)> edit;
};

// Differs for each level, so a position tells which spawn point was used: level 2 gives (20, 0.5,
// -6).
inline rw::Vec3 SpawnPosition(int level) { return {10.0f * level, 0.5f, -3.0f * level}; }

// Runs as the loader of the GamePlay scene. It creates the controller first, then fills in its
// references while creating the other objects; the controller starts up only in the first frame,
// when all of this is in place.
inline void BuildGamePlay(rw::Engine& e, const SceneSetup& setup) {
  if (setup.sender) e.create_object("SendMsgAndroidUtil")->add_component<SendMsgAndroidUtil>();
  if (setup.sfx_controller) {
    rw::GameObject* sfx = e.create_object("SFXController");
    sfx->transform().set_position({1, 2, 3});
  }
  rw::GameObject* holder = e.create_object("Controller");
  holder->set_tag("GameController");
  auto* gc = holder->add_component<ZEP_GameController>();
  gc->PreviousScene = setup.previous;
  gc->NextScene = setup.next;
  gc->PlayableLevels = setup.playable_levels;
  gc->DelayTime = setup.delay_s;

  if (setup.panels) {
    Game_Dialogues& d = gc->Game_Elements;
    d.LevelComplete = e.create_object("LevelComplete");
    d.FinalComplete = e.create_object("FinalComplete");
    d.LevelFailed = e.create_object("LevelFailed");
    d.GameExit = e.create_object("GameExit");
    d.PauseMenu = e.create_object("PauseMenu");
    d.HelpScreen = e.create_object("HelpScreen");
    d.LoadingScreen = e.create_object("LoadingScreen");
    d.Timer = e.create_object("Timer");
  }
  if (setup.texts) {
    // Under the Timer panel the text is hidden along with it; without panels it stands at the top
    // level.
    rw::GameObject* parent = setup.panels ? gc->Game_Elements.Timer.get() : nullptr;
    gc->Game_Elements.Timer_txt = e.create_object("Timer_txt", parent)->add_component<rw::Text>();
    gc->Game_Elements.InstructionText = e.create_object("InstructionText")->add_component<rw::Text>();
  }
  if (setup.sounds) {
    rw::GameObject* music = e.create_object("Music");
    auto* loop = music->add_component<rw::AudioSource>();
    // The second string is the name that sounds_played reports, so the tests look for
    // "level_complete" and not "win".
    loop->clip = std::make_shared<rw::AudioClip>(rw::AudioClip{"music", "music_level", 8, true});
    loop->loop = true;
    loop->play_on_awake = true;
    gc->SFX_Elements.BGMusicLoops.push_back(music);
    rw::GameObject* countdown = e.create_object("CountDown");
    auto* warn = countdown->add_component<rw::AudioSource>();
    warn->clip = std::make_shared<rw::AudioClip>(rw::AudioClip{"countdown", "countdown", 1, true});
    warn->loop = true;
    warn->play_on_awake = true;
    // Starts hidden. Since it plays on awake, each time the controller switches it on the loop
    // starts anew and adds one to plays_of("countdown").
    countdown->set_active(false);
    gc->SFX_Elements.CountDown = countdown;
    gc->SFX_Elements.LevelCompleteSFX = std::make_shared<rw::AudioClip>(rw::AudioClip{"win", "level_complete", 2, false});
    gc->SFX_Elements.LevelFailedSFX = std::make_shared<rw::AudioClip>(rw::AudioClip{"lose", "level_failed", 2, false});
  }

  for (int i = 1; i <= setup.players; ++i) e.create_object("Vehicle" + std::to_string(i));
  for (int i = 1; i <= setup.players; ++i) gc->Players.push_back(e.find_any("Vehicle" + std::to_string(i)));

  for (size_t n = 1; n <= setup.levels.size(); ++n) {
    const LevelSetup& ls = setup.levels[n - 1];
    Level_Data level;
    rw::GameObject* root = e.create_object("Level" + std::to_string(n));
    // The markers are children of this object, so they count as not shown until the level is
    // switched on, whatever their own state. The spawn point is not a child and does not depend on
    // it.
    root->set_active(false);
    level.LevelObject = root;
    rw::GameObject* spawn = e.create_object("Spawn" + std::to_string(n));
    spawn->transform().set_position(SpawnPosition(static_cast<int>(n)));
    spawn->transform().set_euler_angles({0, 90, 0});
    level.SpawnPoint = spawn;
    for (size_t j = 1; j <= ls.objectives.size(); ++j) {
      Objectives_Info info;
      info.Instruction = ls.objectives[j - 1].instruction;
      if (ls.objectives[j - 1].marker)
        info.FinishPoint = e.create_object("L" + std::to_string(n) + "Marker" + std::to_string(j), root);
      level.Objectives.push_back(info);
    }
    level.isTimeBased = ls.timed;
    level.Minutes = ls.minutes;
    level.Seconds = ls.seconds;
    level.GiveReward = ls.give_reward;
    for (const BandSetup& b : ls.bands) {
      Reward_Data band;
      band.MinTime = b.min_time;
      band.MaxTime = b.max_time;
      // Types alternate by position, so amounts {5, 6, 7} become Coins, Other, Coins.
      for (size_t r = 0; r < b.amounts.size(); ++r)
        band.RewardInfo.push_back({r % 2 == 0 ? RewardTypes::Coins : RewardTypes::Other, b.amounts[r]});
      level.RewardLevels.push_back(band);
    }
    gc->Levels.push_back(level);
  }

  for (int i = 0; i < setup.stars; ++i) {
    rw::GameObject* star = e.create_object("Star" + std::to_string(i));
    star->add_component<CompletionStar>();
    // Hidden from the start; a star that is shown later was switched on by the code under test.
    star->set_active(false);
    gc->levelCompletionStars.push_back(star);
  }
  // Comes last so that it can override anything built above, and still runs before the
  // controller's first frame.
  if (setup.edit) setup.edit(*gc, e);
}

// Each test gets its own data folder, engine and cleared global state. A test normally calls play,
// moves time with run_until or run_for, and then reads objects, sounds, log lines and host events
// through the helpers.
class PlayTest : public ::testing::Test {
 public:  // table cases reach the helpers from outside
  static constexpr float kFrame_s = 1.0f / 64;  // exact in binary: 64 frames make one second
  // Position of GamePlay in the scene list: new_engine adds three other scenes before it, at 0 to
  // 2. Changing that order means changing this number.
  static constexpr int kGamePlayIndex = 3;

  // The data folder is redirected before an engine exists, so saves land in this test's own
  // folder. The classes are registered before new_engine, ahead of any scene being built.
  void SetUp() override {
    rw::reset_data_folder_for_tests();
    rw::set_data_folder_override(dir_.path / "data");
    reset_process_state();
    rw::register_ui_classes();
    rw::register_component_classes();
    register_bridge_classes();
    register_play_classes();
    new_engine();
  }
  void TearDown() override {
    // The engine goes first, while the state its objects may still use is in place; the global
    // state and the folder are reset after it.
    engine_.reset();
    reset_process_state();
    rw::reset_data_folder_for_tests();
  }

  // Also usable in the middle of a test to act as a restart of the game: the data folder and the
  // host log are kept, while the engine, audio device and bridge are replaced.
  void new_engine() {
    // The old engine holds a plain pointer to the old bridge, so it has to be gone before bridge_
    // is replaced below.
    engine_.reset();
    SendMsgAndroidUtil::ResetForTests();
    engine_ = std::make_unique<rw::Engine>();
    rw::install_ui(*engine_);
    audio_ = rw::install_components(*engine_, nullptr).headless();
    rw::HostObjectRegistry registry;
    registry.add(SendMsgAndroidUtil::JavaClassStr,
                 [log = host_]() -> std::unique_ptr<rw::HostObject> { return std::make_unique<RecordingHelper>(log); });
    bridge_ = std::make_unique<rw::InProcessHostBridge>(std::move(registry), nullptr, "test");
    engine_->set_service<rw::HostBridge>(bridge_.get());
    host_->engine = engine_.get();
    for (const char* name : {"MainMenu", "LevelSelection", "PlayerSelection"})
      engine_->add_scene({name, [name](rw::Engine& e) {
                            e.create_object(std::string(name) + "Marker");
                            return true;
                          },
                          nullptr});
    // Reads setup_ when the scene loads, not when it is added, so a reload builds the scene from
    // whatever setup_ holds then.
    engine_->add_scene({"GamePlay", [this](rw::Engine& e) {
                          BuildGamePlay(e, setup_);
                          return true;
                        },
                        nullptr});
  }

  /// Loads the game-play scene for `level` and runs its first frame (start-up).
  void play(int level, const SceneSetup& setup) {
    // Has to be stored before the load, because the scene's loader builds from it.
    setup_ = setup;
    GameManager::Instance().CurrentLevel = level;
    // A failed load leaves this function only; the calling test carries on and will fail at its
    // own checks.
    ASSERT_TRUE(engine_->load_scene_now(kGamePlayIndex));
    frame();
  }
  void frame(float seconds = kFrame_s) { engine_->step(seconds); }
  /// Runs frames until `seconds` of real time have passed.
  void run_for(double seconds) {
    // Rounds to the nearest whole frame: 0.05 s is 3.2 frames and runs 3. As it counts frames, it
    // ends even when game time stands still.
    const int frames = static_cast<int>(seconds / kFrame_s + 0.5);
    for (int i = 0; i < frames; ++i) frame();
  }
  /// Runs frames of `frame_s` until game time reaches `t_s` (frame granularity).
  void run_until(double t_s, float frame_s = kFrame_s) {
    // The small tolerance keeps a rounding error in t_s from costing an extra frame when game time
    // is already there.
    for (int frames = 0; engine_->time_s() + 1e-9 < t_s; ++frames) {
      // With the time scale at 0 game time never reaches t_s; the limit turns an endless loop into
      // a test failure.
      if (frames > 1'000'000) {
        ADD_FAILURE() << "game time stands at " << engine_->time_s() << " s, short of " << t_s << " s";
        return;
      }
      frame(frame_s);
    }
  }
  /// Game time at which the controller started up (the first frame).
  double start_s() const { return kFrame_s; }

  rw::Engine& engine() { return *engine_; }
  ZEP_GameController& gc() {
    // Searched anew on every call, since loading a scene creates another controller; do not keep
    // the reference across a load.
    auto* c = engine_->find_object_of_type<ZEP_GameController>();
    if (!c) throw std::runtime_error("no controller in the scene");
    return *c;
  }
  // Finds inactive objects too, which lets tests reach a star before it is shown. Null when there
  // is no such name.
  rw::GameObject* object(std::string_view name) const { return engine_->find_any(name); }
  // Needs the object and all its parents to be active. A missing object counts as not shown, so a
  // mistyped name also gives false.
  bool shown(std::string_view name) const {
    rw::GameObject* o = object(name);
    return o && o->active_in_hierarchy();
  }
  rw::Text* text(std::string_view name) const {
    rw::GameObject* o = object(name);
    // Null when either the object or its Text is missing; check it before use in scenes built
    // without texts.
    return o ? o->get_component<rw::Text>() : nullptr;
  }
  std::string instruction() const { return text("InstructionText") ? text("InstructionText")->text : "<none>"; }
  std::string timer() const { return text("Timer_txt") ? text("Timer_txt")->text : "<none>"; }
  /// Sounds started on the device, by synth name, in order.
  std::vector<std::string> sounds_played() const {
    // Covers everything played since the current engine was created, because the device is
    // replaced with it.
    std::vector<std::string> out;
    for (const auto& ev : audio_->events_of(rw::AudioEventKind::Play)) out.push_back(ev.sound);
    return out;
  }
  int plays_of(std::string_view sound) const {
    int n = 0;
    for (const auto& s : sounds_played()) n += s == sound;
    return n;
  }

  /// The reward lines of the log, in order.
  std::vector<std::string> reward_lines() const {
    // Keeps the Info texts that begin with the prefix; one that merely contains it further on is
    // skipped.
    std::vector<std::string> out;
    for (const auto& t : log_.texts(rw::LogLevel::Info))
      if (t.rfind("Reward # ", 0) == 0) out.push_back(t);
    return out;
  }

  static void write_save(std::int32_t level, std::int32_t coins) {
    // SaveProgress writes the global instance, so a temporary one takes its place and the previous
    // one is put back. Only the file changes, and the game has to load it to see the values.
    auto keep = SaveData::Instance;
    SaveData::Instance = std::make_shared<SaveData>();
    SaveData::Instance->Level = level;
    SaveData::Instance->Coins = coins;
    ZEP_SaveLoad::SaveProgress();
    SaveData::Instance = keep;
  }
  static std::filesystem::path save_path() { return rw::data_folder() / "SavedGame.gd"; }
  // Reads the file itself, so it can differ from SaveData::Instance until progress is saved.
  static int saved_level() { return rw::read_save_file(save_path()).record.Level; }

  // Declared first and therefore destroyed last, after everything that may still use files in it.
  TempFolder dir_;
  std::shared_ptr<HostLog> host_ = std::make_shared<HostLog>();
  // Declared before engine_ so that it outlives it: the engine keeps only a plain pointer to the
  // bridge.
  std::unique_ptr<rw::InProcessHostBridge> bridge_;
  std::unique_ptr<rw::Engine> engine_;
  // Not owned; set again by new_engine, so a copy taken earlier must not be used after that.
  rw::HeadlessAudioDevice* audio_ = nullptr;
  // The description last given to play; tests read delay_s from it to work out when the panel
  // opens.
  SceneSetup setup_;
  rw::LogCapture log_;
};

}  // namespace play_test
