// Scenes for the selection screens: a main menu, level selection, vehicle
// selection and a game-play scene that loads in four stages, at the list
// positions the screens expect (vehicle selection loads position 3).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "menus/ZEP_LevelSelection.h"
#include "menus/ZEP_MainMenu.h"
#include "menus/ZEP_PlayerSelection.h"

// Builds small selection scenes in code, so that a test can choose the vehicles, level buttons and
// locks before a screen opens. The builders read the fixture's fields when a scene is built, not
// when it is registered: set the fields first, then open the scene, and open it again after a
// change. The last scene reports its load in steps, which gives a loading bar something to follow.
// The probe and the frame loop then compare that bar with the load's progress frame by frame.
struct VehicleSetup {
  std::int32_t speed = 50, handling = 50, acceleration = 50;
  std::int32_t level_required = 0;
};

class SelectionTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    add_scenes();
  }

  // Registration order gives the list positions: MainMenu 0, LevelSelection 1, PlayerSelection 2,
  // GamePlay 3. A test's own scenes have to come after these four.
  void add_scenes() {
    add_scene("MainMenu", [](rw::Engine& e) {
      make_sender(e);
      e.create_object("Menu")->add_component<ZEP_MainMenu>()->NextScene = Scenes::LevelSelection;
    });
    add_scene("LevelSelection", [this](rw::Engine& e) { build_level_selection(e); });
    add_scene("PlayerSelection", [this](rw::Engine& e) { build_player_selection(e); });
    // Shared with the load callback, so the count outlives this function. restart() gets a new
    // one, starting at 0, by registering the scenes again.
    auto stage = std::make_shared<int>(0);
    engine().add_scene({"GamePlay",
                        [](rw::Engine& e) {
                          e.create_object("GamePlayMarker");
                          return true;
                        },
                        [stage](rw::Engine&, float& progress) {
                          // Successive calls report 0.25, 0.5, 0.75 and 1.0, and the fourth ends
                          // the load.
                          ++*stage;
                          progress = *stage / 4.0f;
                          return *stage >= 4;
                        }});
  }

  void restart() {
    restart_program();
    add_scenes();
  }

  void build_level_selection(rw::Engine& e) {
    make_sender(e);
    rw::GameObject* root = e.create_object("LevelSelect");
    auto* screen = root->add_component<ZEP_LevelSelection>();
    screen->PreviousScene = Scenes::MainMenu;
    screen->NextScene = Scenes::GamePlay;
    screen->Locked = levels_locked_;
    for (int i = 0; i < level_count_; ++i) {
      // Buttons stand 200 apart from x = -400, so five of them end at 400. Each passes its
      // one-based number: i = 2 makes Level3 with argument 3.
      rw::Button* b = make_button(e, "Level" + std::to_string(i + 1), root, {-400.0f + 200.0f * i, 0}, root,
                                  "PlayLevel", rw::Arg(std::int32_t{i + 1}));
      // The field is one-based: 2 disables index 1, and the default 0 gives -1, which matches no
      // button.
      if (i == editor_disabled_level_ - 1) b->interactable = false;
      screen->LevelButtons.emplace_back(b);
    }
    make_button(e, "BackBtn", root, {-560, -300}, root, "BackBtn");
    rw::GameObject* loading = make_panel(e, "Loading");
    auto* bar = e.create_object("FillBar", loading)->add_component<rw::Slider>();
    screen->LoadingScreen = loading;
    screen->FillBar = bar;
  }

  void build_player_selection(rw::Engine& e) {
    rw::GameObject* root = e.create_object("PlayerSelect");
    auto* screen = root->add_component<ZEP_PlayerSelection>();
    screen->PreviousScene = Scenes::MainMenu;
    screen->NextScene = Scenes::LevelSelection;
    Selection_Elements& ui = screen->Selection_UI;
    for (size_t i = 0; i < vehicles_.size(); ++i) {
      PlayerAttributes p;
      p.Name = "Vehicle" + std::to_string(i);
      p.Info = "Reach level " + std::to_string(vehicles_[i].level_required);
      p.PlayerObject = e.create_object(p.Name);
      p.Speed = vehicles_[i].speed;
      p.Handling = vehicles_[i].handling;
      p.Acceleration = vehicles_[i].acceleration;
      p.LevelRequired = vehicles_[i].level_required;
      screen->Players.push_back(p);
    }
    ui.Speed_Bar = e.create_object("SpeedBar", root)->add_component<rw::Image>();
    ui.Handling_Bar = e.create_object("HandlingBar", root)->add_component<rw::Image>();
    ui.Acceleration_Bar = e.create_object("AccelerationBar", root)->add_component<rw::Image>();
    ui.InfoText = e.create_object("InfoText", root)->add_component<rw::Text>();
    ui.PlayBtn = make_button(e, "PlayBtn", root, {0, 250}, root, "PlayLevel");
    // The step buttons are stored as objects because the screen hides them at the list ends;
    // PlayBtn stays visible and only its interactable flag changes.
    ui.PrevBtn = &make_button(e, "PrevBtn", root, {-400, 0}, root, "Previous")->game_object();
    ui.NextBtn = &make_button(e, "NextBtn", root, {400, 0}, root, "Next")->game_object();
    make_button(e, "BackBtn", root, {-560, -300}, root, "BackBtn");
    rw::GameObject* loading = make_panel(e, "Loading");
    ui.FillBar = e.create_object("FillBar", loading)->add_component<rw::Slider>();
    ui.LoadingScreen = loading;
  }

  ZEP_PlayerSelection* vehicle_screen() { return component<ZEP_PlayerSelection>("PlayerSelect"); }
  ZEP_LevelSelection* level_screen() { return component<ZEP_LevelSelection>("LevelSelect"); }

  /// Names of the vehicle models shown.
  std::vector<std::string> shown_models() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < vehicles_.size(); ++i)
      if (shown("Vehicle" + std::to_string(i))) out.push_back("Vehicle" + std::to_string(i));
    return out;
  }

  /// Runs frames until the load replaces `scene`, checking that on each frame
  /// the bar showed the progress the screen read (full from 0.9 on), up to
  /// the last frame before the new scene took over.
  void expect_bar_follows(std::shared_ptr<const rw::AsyncSceneLoad> load, const std::string& scene) {
    ASSERT_TRUE(load);
    auto* probe = object("Loading")->add_component<BarProbe>();
    probe->bar = component<rw::Slider>("FillBar");
    // A share of the readings, because the probe goes away with the old scene before they are
    // compared.
    auto seen = probe->seen;
    std::vector<float> progress_read;
    // Twenty frames bound a load that never ends. Progress is read before the frame, so entry i of
    // both lists belongs to the same frame.
    for (int i = 0; i < 20 && engine().active_scene_name() == scene; ++i) {
      progress_read.push_back(load->progress());
      frame();
    }
    EXPECT_EQ(engine().active_scene_name(), "GamePlay");
    EXPECT_TRUE(load->is_done());
    ASSERT_EQ(seen->size(), progress_read.size());
    bool partial = false;
    for (size_t i = 0; i < seen->size(); ++i) {
      const float read = progress_read[i], bar = (*seen)[i];
      EXPECT_FLOAT_EQ(bar, read >= 0.9f ? 1.0f : read) << "frame " << i;
      EXPECT_GE(bar, read) << "frame " << i;
      // Without one value strictly between 0 and 0.9, a load that jumped from empty to full would
      // pass the comparison above.
      partial = partial || (bar > 0 && bar < 0.9f);
    }
    EXPECT_TRUE(partial) << "the bar showed in-between progress";
    EXPECT_EQ(seen->back(), 1.0f) << "full on the last frame of the old scene";
  }

  /// Notes the bar's value after every frame's updates.
  struct BarProbe : rw::Component {
    rw::Ref<rw::Slider> bar;
    std::shared_ptr<std::vector<float>> seen = std::make_shared<std::vector<float>>();
    // A late update reads the bar after the screen's own update in the same frame.
    void late_update() override {
      if (bar) seen->push_back(bar->value);
    }
  };

  bool levels_locked_ = true;
  int level_count_ = 5;
  int editor_disabled_level_ = 0;
  // Three vehicles give a first, a middle and a last one; required level 0 locks none.
  std::vector<VehicleSetup> vehicles_ = {VehicleSetup{}, VehicleSetup{}, VehicleSetup{}};
};
