// Keyboard, pointer and controller input as the game hears it: drive values,
// buttons clicked through the UI, drive-button handlers pressed and released.
#include <gtest/gtest.h>

#include "app/input_map.h"
#include "engine/registry.h"
#include "engine/ui/ui.h"
#include "support/input_events.h"

using namespace rw;
using render::Key;
using render::WindowEvent;

namespace {

// Calls are recorded in a global because the engine creates the component and runs its methods by
// operation name. The order of the entries matters to the tests, and SetUp empties the list so
// that none carry over.
std::vector<std::string> g_calls;

/// Stands in for the game-play scripts the HUD's buttons are wired to.
struct HudScripts : Component {
  void PauseGame() { g_calls.push_back("PauseGame"); }
  void ResumeGame() { g_calls.push_back("ResumeGame"); }
  void CameraSwitch() { g_calls.push_back("CameraSwitch"); }
  void ForwardDown() { g_calls.push_back("ForwardDown"); }
  void ForwardUp() { g_calls.push_back("ForwardUp"); }
  void BackWardDown() { g_calls.push_back("BackWardDown"); }
  void BackWardUp() { g_calls.push_back("BackWardUp"); }
  static void reflect(ClassBuilder<HudScripts>& c) {
    // These names are what the buttons' listeners and find_button_wired_to use, so they must match
    // the strings given in SetUp exactly.
    c.op("PauseGame", &HudScripts::PauseGame)
        .op("ResumeGame", &HudScripts::ResumeGame)
        .op("CameraSwitch", &HudScripts::CameraSwitch)
        .op("ForwardDown", &HudScripts::ForwardDown)
        .op("ForwardUp", &HudScripts::ForwardUp)
        .op("BackWardDown", &HudScripts::BackWardDown)
        .op("BackWardUp", &HudScripts::BackWardUp);
  }
};

/// Stands in for the vehicle controller in the player-vehicle look-up.
struct FakeVehicle : Component {};

// With both anchors and the pivot at zero, the position is the rectangle's corner in screen
// pixels. The pointer tests depend on this: at(1160, 20) covers x 1160 to 1260 and y 20 to 80, so
// a press at 1200, 40 lands on the pause button.
RectLayout at(float x, float y, float w = 100, float h = 60) {
  RectLayout r;
  r.anchor_min = r.anchor_max = r.pivot = {0, 0};
  r.position = {x, y};
  r.size = {w, h};
  return r;
}

WindowEvent pointer(WindowEvent::Type type, float x, float y, int64_t finger = 0) {
  WindowEvent e;
  e.type = type;
  e.x_px = x;
  e.y_px = y;
  e.finger_id = finger;
  return e;
}

// The pad number tells controllers apart, so that removing one can clear the values it sent.
WindowEvent axis(render::ControllerAxis a, float value, int pad = 0) {
  WindowEvent e;
  e.type = WindowEvent::Type::ControllerAxisMotion;
  e.axis = a;
  e.value = value;
  e.controller_id = pad;
  return e;
}

/// The game-play HUD as the scene wires it: pause, camera and drive buttons,
/// and a hidden pause menu (a panel covering the screen) with a resume button.
class Input : public ::testing::Test {
 protected:
  // The scripts object is created before the buttons because button() looks it up by name. The
  // menu covers the whole screen, so it is hidden at the end; left active, it would block the
  // buttons beneath it, as the covered-button tests show.
  void SetUp() override {
    g_calls.clear();
    register_class<HudScripts>("HudScripts");
    ui.set_screen_size(1280, 720);
    GameObject* scripts = engine.create_object("Scripts");
    scripts->add_component<HudScripts>();
    pause = button("PauseBtn", at(1160, 20), "onClick", "PauseGame");
    camera = button("CameraBtn", at(1160, 100), "onClick", "CameraSwitch");
    forward = button("Accelerate", at(1100, 560), "onPress", "ForwardDown", "ForwardUp");
    backward = button("Reverse", at(980, 560), "onPress", "BackWardDown", "BackWardUp");
    menu = add_screen_cover(engine, "PauseMenu");
    resume = button("Resume", at(590, 330), "onClick", "ResumeGame", "", menu);
    menu->set_active(false);
  }

  // Any event name other than "onPress" wires the operation to onClick. The release operation is
  // optional, and an empty one leaves onRelease without a listener. A parent puts the button
  // inside a panel, so that it is hidden and shown with it.
  Button* button(const std::string& name, RectLayout r, const std::string& event, const std::string& op,
                 const std::string& release_op = "", GameObject* parent = nullptr) {
    GameObject* o = engine.create_object(name, parent);
    auto* b = o->add_component<Button>();
    b->rect = r;
    GameObject* scripts = engine.find("Scripts");
    auto wire = [&](const std::string& operation) {
      WiredListener l;
      l.target = scripts;
      l.operation = operation;
      return l;
    };
    (event == "onPress" ? b->onPress : b->onClick).add_wired(wire(op));
    if (!release_op.empty()) b->onRelease.add_wired(wire(release_op));
    return b;
  }

  // The leading :: is needed, since this member hides the free function of the same name from the
  // support header.
  void tap(Key k) { ::tap(map, k, engine, ui); }

  // The engine is declared first because ui is a reference obtained from it when the fixture is
  // constructed.
  Engine engine;
  UiSystem& ui = install_ui(engine);
  InputMap map;
  Button *pause = nullptr, *camera = nullptr, *forward = nullptr, *backward = nullptr, *resume = nullptr;
  GameObject* menu = nullptr;
};

// The expected numbers are throttle, brake and steering in that order, so {0, 0, -1} means
// steering left with no throttle or brake.
struct KeyCase {
  Key key;
  DriveInput expected;
};

class DriveKeys : public Input, public ::testing::WithParamInterface<KeyCase> {};

// No time passes between the events: the drive value follows directly from which keys are down,
// and it must return to zero on release, not fade.
TEST_P(DriveKeys, HoldingADriveKeyDrivesAndReleasingItStops) {
  map.handle(key_down(GetParam().key), engine, ui);
  EXPECT_EQ(map.drive(), GetParam().expected);
  map.handle(key_up(GetParam().key), engine, ui);
  EXPECT_EQ(map.drive(), DriveInput{});
}

INSTANTIATE_TEST_SUITE_P(ArrowsWasdAndSpace, DriveKeys,
                         ::testing::Values(KeyCase{Key::Up, {1, 0, 0}}, KeyCase{Key::W, {1, 0, 0}},
                                           KeyCase{Key::Down, {-1, 0, 0}}, KeyCase{Key::S, {-1, 0, 0}},
                                           KeyCase{Key::Left, {0, 0, -1}}, KeyCase{Key::A, {0, 0, -1}},
                                           KeyCase{Key::Right, {0, 0, 1}}, KeyCase{Key::D, {0, 0, 1}},
                                           KeyCase{Key::Space, {0, 1, 0}}));

// S and D are the second keys for reverse and right, so the cancelling works between controls and
// not just between the two arrows. Up and S give 1 - 1 = 0 throttle, and Left and D give -1 + 1 =
// 0 steering.
TEST_F(Input, KeysCombineAndOpposingKeysCancel) {
  map.handle(key_down(Key::Up), engine, ui);
  map.handle(key_down(Key::Left), engine, ui);
  EXPECT_EQ(map.drive(), (DriveInput{1, 0, -1}));
  map.handle(key_down(Key::S), engine, ui);
  map.handle(key_down(Key::D), engine, ui);
  EXPECT_EQ(map.drive(), DriveInput{});
}

TEST_F(Input, ControllerTriggersDriveAndTheStickSteers) {
  map.handle(axis(render::ControllerAxis::TriggerRight, 0.8f), engine, ui);
  map.handle(axis(render::ControllerAxis::LeftX, -0.5f), engine, ui);
  map.handle(axis(render::ControllerAxis::LeftY, 0.9f), engine, ui);  // ignored while a trigger drives
  DriveInput d = map.drive();
  EXPECT_FLOAT_EQ(d.throttle, 0.8f);
  EXPECT_FLOAT_EQ(d.steer, -0.5f);
  map.handle(axis(render::ControllerAxis::TriggerRight, 0), engine, ui);
  map.handle(axis(render::ControllerAxis::TriggerLeft, 1), engine, ui);
  EXPECT_FLOAT_EQ(map.drive().throttle, -1);
}

// The stick's vertical axis is negative when pushed up, so its sign is turned for the throttle.
// Outside the dead zone the value passes through unscaled, -0.7 giving 0.7, and 0.1 on either axis
// counts as centred.
TEST_F(Input, WithTriggersReleasedTheStickDrivesOutsideItsDeadZone) {
  map.handle(axis(render::ControllerAxis::LeftY, -0.7f), engine, ui);  // pushed up
  EXPECT_FLOAT_EQ(map.drive().throttle, 0.7f);
  map.handle(axis(render::ControllerAxis::LeftY, 0.1f), engine, ui);
  map.handle(axis(render::ControllerAxis::LeftX, -0.1f), engine, ui);
  EXPECT_EQ(map.drive(), DriveInput{});
}

// A removed controller sends no closing zero for its trigger. Its last value has to be dropped on
// removal, or the vehicle would drive on at full throttle.
TEST_F(Input, ARemovedControllerStopsDriving) {
  map.handle(axis(render::ControllerAxis::TriggerRight, 1, 3), engine, ui);
  WindowEvent removed;
  removed.type = WindowEvent::Type::ControllerRemoved;
  removed.controller_id = 3;
  map.handle(removed, engine, ui);
  EXPECT_EQ(map.drive(), DriveInput{});
}

// The button is made interactable again before its object is hidden, so the last tap is refused
// for being hidden and for no other reason. The count stays at the one call from the first tap.
TEST_F(Input, TheCameraKeyClicksTheCameraButtonOnlyWhileAPlayerCouldClickIt) {
  tap(Key::C);
  EXPECT_EQ(g_calls, std::vector<std::string>{"CameraSwitch"});
  camera->interactable = false;
  tap(Key::C);
  camera->interactable = true;
  camera->game_object().set_active(false);
  tap(Key::C);
  EXPECT_EQ(g_calls.size(), 1u);
}

// PauseGame merely records its call here, so the test shows the menu by hand. The open menu covers
// the pause button, and the same control then clicks the resume button. Escape and P are both
// tried, as each is a pause key.
TEST_F(Input, EscapePausesAndThenResumesThroughThePauseMenu) {
  tap(Key::Escape);
  ASSERT_EQ(g_calls, std::vector<std::string>{"PauseGame"});
  menu->set_active(true);  // the pause button's wiring shows it
  tap(Key::P);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"PauseGame", "ResumeGame"}));
}

TEST_F(Input, APanelWithoutAResumeButtonSwallowsThePauseKey) {
  // A finished level's panel covers the pause button: nothing to click.
  add_screen_cover(engine, "LevelComplete");
  tap(Key::Escape);
  tap(Key::P);
  EXPECT_TRUE(g_calls.empty());
}

// Held keys arrive as one key-down followed by repeats. If repeats clicked too, holding Escape
// would go on pressing the pause button.
TEST_F(Input, AHeldKeyClicksOnce) {
  map.handle(key_down(Key::Escape), engine, ui);
  map.handle(key_repeat(Key::Escape), engine, ui);
  map.handle(key_repeat(Key::Escape), engine, ui);
  EXPECT_EQ(g_calls.size(), 1u);
}

// What counts is the sign of the value, so going from 1 to 0.9 presses nothing new. Going straight
// from 1 to -1 must release the forward button before it presses the reverse one, or both handlers
// would be down at once.
TEST_F(Input, DrivingPressesAndReleasesTheDriveButtonsHandlersOnDirectionChanges) {
  map.update_drive_buttons(engine, 1);
  map.update_drive_buttons(engine, 0.9f);
  EXPECT_EQ(map.held_direction(), 1);
  map.update_drive_buttons(engine, -1);
  map.update_drive_buttons(engine, 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"ForwardDown", "ForwardUp", "BackWardDown", "BackWardUp"}));
  EXPECT_EQ(map.held_direction(), 0);
}

// A press that was blocked must not be remembered as held. If it were, the second update with the
// same direction would see no change and the button would stay unpressed after the menu closes.
TEST_F(Input, DriveButtonsCoveredByAPanelAreNotPressed) {
  menu->set_active(true);
  map.update_drive_buttons(engine, 1);
  EXPECT_TRUE(g_calls.empty());
  menu->set_active(false);
  map.update_drive_buttons(engine, 1);
  EXPECT_EQ(g_calls, std::vector<std::string>{"ForwardDown"});
}

// The button held is released even though a player could no longer click it. Skipping hidden
// buttons here would leave the script with a ForwardDown and no matching ForwardUp.
TEST_F(Input, AHeldDriveButtonIsReleasedEvenAfterItWasHidden) {
  map.update_drive_buttons(engine, 1);
  forward->game_object().set_active(false);
  map.release_all(engine);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"ForwardDown", "ForwardUp"}));
}

// Finger 8 taps the camera button while finger 7 still holds Accelerate, so presses have to be
// tracked by finger id. With one shared pointer, lifting finger 8 could let go of the drive
// button; instead ForwardUp comes last.
TEST_F(Input, TheMouseAndEachFingerPressAndReleaseUiButtons) {
  map.handle(pointer(WindowEvent::Type::MouseDown, 1200, 40), engine, ui);
  map.handle(pointer(WindowEvent::Type::MouseUp, 1200, 40), engine, ui);
  ASSERT_EQ(g_calls, std::vector<std::string>{"PauseGame"});
  map.handle(pointer(WindowEvent::Type::FingerDown, 1150, 590, 7), engine, ui);
  map.handle(pointer(WindowEvent::Type::FingerDown, 1200, 130, 8), engine, ui);  // a second finger
  map.handle(pointer(WindowEvent::Type::FingerUp, 1200, 130, 8), engine, ui);
  map.handle(pointer(WindowEvent::Type::FingerUp, 1150, 590, 7), engine, ui);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"PauseGame", "ForwardDown", "CameraSwitch", "ForwardUp"}));
}

// Two sources want the same button: the pointer on it and the direction of the vehicle. While the
// pointer holds it, update_drive_buttons must not press it again, and after the mouse is up it
// must not release it a second time, so one Down and one Up are expected.
TEST_F(Input, HoldingAnOnScreenDriveButtonDrivesThatWayAndPressesItOnce) {
  map.handle(pointer(WindowEvent::Type::MouseDown, 1020, 590), engine, ui);  // Reverse
  EXPECT_FLOAT_EQ(map.drive().throttle, -1);
  map.update_drive_buttons(engine, -1);  // the vehicle follows; the pointer holds the button already
  map.handle(pointer(WindowEvent::Type::MouseUp, 1020, 590), engine, ui);
  map.update_drive_buttons(engine, 0);
  EXPECT_EQ(map.drive(), DriveInput{});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"BackWardDown", "BackWardUp"}));
}

// The event is part of the look-up: ForwardDown is wired, but to onPress, so asking for it under
// onClick finds nothing.
TEST_F(Input, ButtonsAreFoundByTheOperationTheyAreWiredTo) {
  EXPECT_EQ(find_button_wired_to(engine, "onClick", "PauseGame"), pause);
  EXPECT_EQ(find_button_wired_to(engine, "onPress", "BackWardDown"), backward);
  EXPECT_EQ(find_button_wired_to(engine, "onClick", "ForwardDown"), nullptr);
  EXPECT_EQ(find_button_wired_to(engine, "onClick", "ResumeGame"), nullptr);  // hidden with its menu
}

// Each of the first two objects fails one condition: the parked one is tagged but inactive, the
// traffic one active but untagged. Disabling the remaining vehicle must give null and not fall
// back to either of them.
TEST_F(Input, ThePlayersVehicleIsTheEnabledOneOnAnActivePlayerObject) {
  GameObject* parked = engine.create_object("Parked");
  parked->set_tag("Player");
  parked->add_component<FakeVehicle>();
  parked->set_active(false);
  GameObject* untagged = engine.create_object("Traffic");
  untagged->add_component<FakeVehicle>();
  GameObject* driven = engine.create_object("Truck1");
  driven->set_tag("Player");
  auto* vehicle = driven->add_component<FakeVehicle>();
  EXPECT_EQ(find_player_vehicle<FakeVehicle>(engine), vehicle);
  vehicle->set_enabled(false);
  EXPECT_EQ(find_player_vehicle<FakeVehicle>(engine), nullptr);
}

}  // namespace
