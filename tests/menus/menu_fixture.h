// Shared fixture for the menu tests: a fresh engine with the UI installed, a
// temporary data folder, clean game state, and a host helper stand-in that
// records every event text the screens send.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/SendMsgAndroidUtil.h"
#include "engine/data_folder.h"
#include "engine/engine.h"
#include "engine/host/in_process_host.h"
#include "engine/log.h"
#include "engine/platform/platform.h"
#include "engine/prefs.h"
#include "engine/ui/ui.h"
#include "menus/register_menus.h"
#include "state/GameManager.h"
#include "state/SaveData.h"
#include "state/ZEP_SaveLoad.h"
#include "support/input_events.h"
#include "support/temp_folder.h"
#include "support/process_state.h"


/// What the host helper received, in order; `on_invoke` runs inside each call
/// so a test can look at the game at the moment an event leaves.
struct HostLog {
  std::vector<std::string> texts;
  std::function<void(const std::string&)> on_invoke;
  bool received(std::string_view text) const {
    for (const auto& t : texts)
      if (t == text) return true;
    return false;
  }
};

class RecordingHelper : public rw::HostObject {
 public:
  explicit RecordingHelper(std::shared_ptr<HostLog> log) : log_(std::move(log)) {}
  void invoke(std::string_view method, std::string_view text) override {
    if (method != "invoke") return;
    log_->texts.emplace_back(text);
    if (log_->on_invoke) log_->on_invoke(std::string(text));
  }

 private:
  std::shared_ptr<HostLog> log_;
};

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rw::reset_data_folder_for_tests();
    rw::set_data_folder_override(dir_.path / "data");
    reset_process_state();
    register_menus_classes();
    new_engine();
  }
  void TearDown() override {
    engine_.reset();
    reset_process_state();
    rw::reset_data_folder_for_tests();
  }

  /// A fresh engine, as at a new start of the program. Game state survives
  /// only when the test says so (a restart of the process resets it).
  void new_engine() {
    engine_.reset();
    SendMsgAndroidUtil::ResetForTests();
    engine_ = std::make_unique<rw::Engine>();
    ui_ = &rw::install_ui(*engine_);
    ui_->set_screen_size(1280, 720);
    rw::HostObjectRegistry registry;
    registry.add(SendMsgAndroidUtil::JavaClassStr,
                 [log = host_]() -> std::unique_ptr<rw::HostObject> { return std::make_unique<RecordingHelper>(log); });
    bridge_ = std::make_unique<rw::InProcessHostBridge>(std::move(registry), nullptr);
    engine_->set_service<rw::HostBridge>(bridge_.get());
    // Never start a real browser or ad network from a test.
    platform_.emplace(rw::install_recording_platform(*engine_));
  }

  /// A program restart: new engine, the process-wide state forgotten, files kept.
  void restart_program() {
    reset_process_state();
    new_engine();
  }

  rw::Engine& engine() { return *engine_; }
  rw::UiSystem& ui() { return *ui_; }
  rw::RecordingDialogs& dialogs() { return platform_->dialogs; }
  rw::RecordingAdService& ads() { return platform_->ads; }
  rw::RecordingUrlOpener& opener() { return platform_->opener; }

  void add_scene(std::string name, std::function<void(rw::Engine&)> build) {
    engine_->add_scene({std::move(name), [build](rw::Engine& e) {
                          build(e);
                          return true;
                        },
                        nullptr});
  }
  /// A scene holding one object named after the scene, to tell where we are.
  void add_marker_scene(const std::string& name) {
    add_scene(name, [name](rw::Engine& e) { e.create_object(name + "Marker"); });
  }
  /// Loads the scene and runs its first frame (awake, start).
  void open(const std::string& name) {
    int index = engine_->scene_index_of(name);
    ASSERT_GE(index, 0) << name;
    ASSERT_TRUE(engine_->load_scene_now(index));
    frame();
  }
  void frame(float seconds = 1.0f / 64) { engine_->step(seconds); }

  /// Clicks where a player would: the centre of the button, through hit-testing.
  bool click(const rw::Button* button) {
    if (!button) {
      ADD_FAILURE() << "no button";
      return false;
    }
    auto at = ui_->center_of(*button);
    if (!at) {
      ADD_FAILURE() << "button \"" << button->game_object().name() << "\" is not shown";
      return false;
    }
    return ui_->click_at(*at);
  }
  bool click(std::string_view object_name) { return click(button(object_name)); }

  rw::GameObject* object(std::string_view name) const { return engine_->find_any(name); }
  rw::Button* button(std::string_view name) const {
    rw::GameObject* o = object(name);
    return o ? o->get_component<rw::Button>() : nullptr;
  }
  template <class T>
  T* component(std::string_view object_name) const {
    rw::GameObject* o = object(object_name);
    return o ? o->get_component<T>() : nullptr;
  }
  bool shown(std::string_view name) const {
    rw::GameObject* o = object(name);
    return o && o->active_in_hierarchy();
  }

  // --- widget builders for scenes made in code --------------------------------
  /// A button at `offset_px` from the screen centre; `op` with `arg` wired on
  /// `target`, as scene data wires it.
  static rw::Button* make_button(rw::Engine& e, const std::string& name, rw::GameObject* parent, rw::Vec2 offset_px,
                                 rw::GameObject* target = nullptr, std::string op = {}, rw::Arg arg = {}) {
    rw::GameObject* o = e.create_object(name, parent);
    auto* b = o->add_component<rw::Button>();
    b->rect.position = offset_px;
    b->rect.size = {120, 48};
    if (target) {
      rw::WiredListener l;
      l.target = target;
      l.operation = std::move(op);
      l.arg = std::move(arg);
      b->onClick.add_wired(std::move(l));
    }
    return b;
  }
  /// A full-screen panel that takes clicks (a loading screen or a dialog).
  static rw::GameObject* make_panel(rw::Engine& e, const std::string& name, rw::GameObject* parent = nullptr) {
    return add_screen_cover(e, name, parent);
  }
  /// The host event sender every reporting scene carries; created first so
  /// that controllers created with the scene find it.
  static void make_sender(rw::Engine& e) { e.create_object("SendMsgAndroidUtil")->add_component<SendMsgAndroidUtil>(); }

  /// Writes a save file holding `level` and `coins`, as an earlier run would.
  static void write_save(std::int32_t level, std::int32_t coins) {
    auto keep = SaveData::Instance;
    SaveData::Instance = std::make_shared<SaveData>();
    SaveData::Instance->Level = level;
    SaveData::Instance->Coins = coins;
    ZEP_SaveLoad::SaveProgress();
    SaveData::Instance = keep;
  }
  static std::filesystem::path save_path() { return rw::data_folder() / "SavedGame.gd"; }

  TempFolder dir_;
  std::shared_ptr<HostLog> host_ = std::make_shared<HostLog>();
  std::unique_ptr<rw::InProcessHostBridge> bridge_;
  std::unique_ptr<rw::Engine> engine_;
  std::optional<rw::RecordingPlatform> platform_;
  rw::UiSystem* ui_ = nullptr;
  rw::LogCapture log_;
};
