// The player's key bindings as the input map follows them: a moved control
// answers on its new key only, the second keys give way to a control that
// takes them, and the key names agree with the settings' names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input_map.h"
#include "engine/registry.h"
#include "engine/ui/ui.h"
#include "state/GameSettings.h"
#include "support/input_events.h"

using namespace rw;
using render::Key;
using render::WindowEvent;
using Control = KeyBindings::Control;

namespace {

std::vector<std::string> g_calls;

// Calls are recorded as they happen. CloseSetting also hides the panel, because the second key
// press in its test depends on the panel being gone, and so an object named SettingsPanel has to
// exist when it runs.
struct PauseAndCamera : Component {
  void PauseGame() { g_calls.push_back("PauseGame"); }
  void CameraSwitch() { g_calls.push_back("CameraSwitch"); }
  void CloseSetting() {
    g_calls.push_back("CloseSetting");
    engine().find("SettingsPanel")->set_active(false);
  }
  static void reflect(ClassBuilder<PauseAndCamera>& c) {
    c.op("PauseGame", &PauseAndCamera::PauseGame)
        .op("CameraSwitch", &PauseAndCamera::CameraSwitch)
        .op("CloseSetting", &PauseAndCamera::CloseSetting);
  }
};

/// A pause and a camera button, wired as the HUD wires them.
class KeyBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    register_class<PauseAndCamera>("PauseAndCamera");
    ui.set_screen_size(1280, 720);
    GameObject* scripts = engine.create_object("Scripts");
    scripts->add_component<PauseAndCamera>();
    add_button("PauseBtn", -200, "PauseGame", scripts);
    add_button("CameraBtn", 200, "CameraSwitch", scripts);
  }
  // Leaving out the parent makes a free-standing button. Giving a panel puts the button inside it,
  // so that it disappears with the panel.
  Button* add_button(const std::string& name, float x, const std::string& op, GameObject* target,
                     GameObject* parent = nullptr) {
    auto* b = engine.create_object(name, parent)->add_component<Button>();
    b->rect.position = {x, 0};
    WiredListener l;
    l.target = target;
    l.operation = op;
    b->onClick.add_wired(l);
    return b;
  }
  // Starts from default settings on each call, so controls not listed get their default keys back
  // and an earlier bind() does not add up with this one. An empty key name leaves the control
  // without its main key.
  void bind(std::map<std::string, std::string, std::less<>> moved) {
    GameSettings s;
    for (auto& [control, k] : moved) s.Keys[control] = k;
    map.set_bindings(KeyBindings::from_names(s.Keys));
  }
  /// What holding `k` asks of the vehicle.
  DriveInput hold(Key k) {
    // The drive value is read while the key is down, and the key is then released so that nothing
    // stays held for the next call.
    map.handle(key_down(k), engine, ui);
    DriveInput d = map.drive();
    map.handle(key_up(k), engine, ui);
    return d;
  }
  void tap(Key k) { ::tap(map, k, engine, ui); }

  Engine engine;
  UiSystem& ui = install_ui(engine);
  InputMap map;
};

// Defaults exist in two places, the settings' names and the input map's keys, and this holds them
// together. The controls are listed by hand, so a new one is checked only once it is added to the
// list.
TEST_F(KeyBindingTest, TheDefaultBindingsAreTheSettingsDefaults) {
  const KeyBindings from_settings = KeyBindings::from_names(GameSettings().Keys);
  const KeyBindings defaults;
  for (Control c : {Control::Forward, Control::Reverse, Control::Left, Control::Right, Control::Brake,
                    Control::Camera, Control::Pause, Control::Ok, Control::Recover}) {
    EXPECT_EQ(from_settings.key_of(c), defaults.key_of(c)) << KeyBindings::name_of(c);
    EXPECT_NE(defaults.key_of(c), Key::Unknown);
    EXPECT_NE(GameSettings::FindControl(KeyBindings::name_of(c)), nullptr) << KeyBindings::name_of(c);
  }
}

TEST_F(KeyBindingTest, EveryKeyANameTheSettingsAcceptAndBack) {
  // Every settings key name is a window key; every window key but Unknown and
  // the window's own F11 may be bound.
  for (std::string_view name : GameSettings::KeyNames()) {
    auto k = key_from_name(name);
    ASSERT_TRUE(k) << name;
    EXPECT_EQ(name_of_key(*k), name);
  }
  // Starts at 1 to pass over Unknown and relies on the key values running without a gap up to F12.
  // F11 does have a name, but the settings must refuse it.
  for (int i = 1; i <= static_cast<int>(Key::F12); ++i) {
    const Key k = static_cast<Key>(i);
    EXPECT_EQ(GameSettings::IsKeyName(name_of_key(k)), k != Key::F11) << name_of_key(k);
  }
  EXPECT_FALSE(key_from_name("Unknown"));
  // Names are matched with their case, so "up" is not the key Up.
  EXPECT_FALSE(key_from_name("up"));
}

struct MovedCase {
  const char* name;
  const char* control;
  const char* new_key;
  Key pressed;
  DriveInput expected;
};

// Combines the bindings fixture with the table of cases, so every row starts with a fresh engine
// and default bindings.
class MovedDriveKey : public KeyBindingTest, public ::testing::WithParamInterface<MovedCase> {};

// One control is moved and one key held, which may be the new key, the old one or the second key.
// An expected value of {} means that the key must ask for nothing.
TEST_P(MovedDriveKey, AMovedControlAnswersOnItsNewKey) {
  const MovedCase& c = GetParam();
  bind({{c.control, c.new_key}});
  EXPECT_EQ(hold(c.pressed), c.expected);
}

// Moving a control frees its main key but leaves its second key working: with Forward on I, Up
// does nothing and W still drives. A control that takes a second key wins it, so Brake on W brakes
// and does not drive. The last argument turns each row's name into its test name, so names must be
// unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, MovedDriveKey,
    ::testing::Values(MovedCase{"ForwardOnI", "Forward", "I", Key::I, {1, 0, 0}},
                      MovedCase{"OldForwardKeyIsFree", "Forward", "I", Key::Up, {}},
                      MovedCase{"SecondKeyStays", "Forward", "I", Key::W, {1, 0, 0}},
                      MovedCase{"BrakeOnB", "Brake", "B", Key::B, {0, 1, 0}},
                      MovedCase{"OldBrakeKeyIsFree", "Brake", "B", Key::Space, {}},
                      MovedCase{"SteerLeftOnJ", "Left", "J", Key::J, {0, 0, -1}},
                      MovedCase{"SecondKeyTakenByBrake", "Brake", "W", Key::W, {0, 1, 0}},
                      MovedCase{"AControlWithoutAKey", "Reverse", "", Key::Down, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// C gives no entry because the camera moved to V, so three taps leave two calls.
TEST_F(KeyBindingTest, ButtonKeysFollowTheirBindings) {
  bind({{"Camera", "V"}, {"Pause", "W"}});
  tap(Key::C);
  tap(Key::V);
  tap(Key::W);  // no longer a drive key: the pause control took it
  EXPECT_EQ(g_calls, (std::vector<std::string>{"CameraSwitch", "PauseGame"}));
  EXPECT_EQ(map.drive(), DriveInput{});
}

// The same key does two different things: with the panel open it clicks the panel's close button,
// and with the panel hidden by that click it reaches the pause button. One call per tap shows that
// closing does not pause as well.
TEST_F(KeyBindingTest, ThePauseKeyClosesTheSettingsPanelBeforeItPausesAgain) {
  // The panel covers the screen, with its close button.
  GameObject* panel = add_screen_cover(engine, "SettingsPanel");
  add_button("SettingsCloseBtn", 0, "CloseSetting", engine.find("Scripts"), panel);
  bind({{"Pause", "K"}});
  tap(Key::K);
  tap(Key::K);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"CloseSetting", "PauseGame"}));
}

// Up is still down when the bindings change, and its later release would no longer belong to
// Forward. The held state therefore has to be dropped by set_bindings, or the throttle would stay
// at 1.
TEST_F(KeyBindingTest, NewBindingsLetGoOfWhatTheOldOnesHeld) {
  map.handle(key_down(Key::Up), engine, ui);
  ASSERT_EQ(map.drive().throttle, 1);
  bind({{"Forward", "I"}});
  EXPECT_EQ(map.drive(), DriveInput{});
}

}  // namespace
