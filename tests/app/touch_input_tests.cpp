// Fingers on the on-screen controls through the UI's hit-testing: each finger
// holds its own button, the steering and brake buttons drive, and the touch
// controls show after a touch and hide once a key or a gamepad is used.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "app/input_map.h"
#include "engine/registry.h"
#include "engine/ui/ui.h"

using namespace rw;
using render::Key;
using render::WindowEvent;

namespace {

// Script operations in the order they ran. It is global so that tests can read it without reaching
// for the component, and it outlives each test, so SetUp clears it.
std::vector<std::string> g_calls;

/// Stands in for the scripts the pedals and the pause button are wired to.
struct PedalScripts : Component {
  void ForwardDown() { g_calls.push_back("ForwardDown"); }
  void ForwardUp() { g_calls.push_back("ForwardUp"); }
  void BackWardDown() { g_calls.push_back("BackWardDown"); }
  void BackWardUp() { g_calls.push_back("BackWardUp"); }
  void PauseGame() { g_calls.push_back("PauseGame"); }
  // wire() refers to operations by these strings, so the two have to match.
  static void reflect(ClassBuilder<PedalScripts>& c) {
    c.op("ForwardDown", &PedalScripts::ForwardDown)
        .op("ForwardUp", &PedalScripts::ForwardUp)
        .op("BackWardDown", &PedalScripts::BackWardDown)
        .op("BackWardUp", &PedalScripts::BackWardUp)
        .op("PauseGame", &PedalScripts::PauseGame);
  }
};

// With anchors and pivot at zero, the position is the top-left corner in pixels and y grows
// downwards. at(20, 580) therefore covers x 20 to 140 and y 580 to 700, with its centre at (80,
// 640).
RectLayout at(float x, float y, float w = 120, float h = 120) {
  RectLayout r;
  r.anchor_min = r.anchor_max = r.pivot = {0, 0};
  r.position = {x, y};
  r.size = {w, h};
  return r;
}

WindowEvent finger(WindowEvent::Type type, int64_t id, Vec2 p) {
  WindowEvent e;
  e.type = type;
  e.finger_id = id;
  e.x_px = p.x;
  e.y_px = p.y;
  return e;
}

/// The HUD's driving controls as the scene lays them out: steering
/// bottom-left and the brake in a hidden TouchControls group, the pedals
/// bottom-right, a pause button top-right.
class Touch : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    register_class<PedalScripts>("PedalScripts");
    ui.set_screen_size(1280, 720);
    // This object has to exist before the first wire(), which looks it up by name.
    engine.create_object("Scripts")->add_component<PedalScripts>();
    group = engine.create_object("TouchControls");
    auto* cover = group->add_component<Panel>();  // the whole screen, taking no clicks
    cover->rect.anchor_min = {0, 0};
    cover->rect.anchor_max = {1, 1};
    cover->rect.size = {0, 0};
    // Steering and brake are wired to no script. They act only through map.drive(), so they leave
    // nothing in g_calls.
    left = button("SteerLeftBtn", at(20, 580), group);
    right = button("SteerRightBtn", at(160, 580), group);
    brake = button("BrakeBtn", at(1000, 480), group);
    forward = button("ForwardBtn", at(1140, 440, 120, 160));
    wire(forward->onPress, "ForwardDown");
    wire(forward->onRelease, "ForwardUp");
    backward = button("BackwardBtn", at(1000, 620, 120, 80));
    wire(backward->onPress, "BackWardDown");
    wire(backward->onRelease, "BackWardUp");
    pause = button("PauseBtn", at(1160, 20, 80, 80));
    wire(pause->onClick, "PauseGame");
    // Every test starts with steering and brake hidden. The pedals and the pause button are
    // outside the group and can be pressed without a touch beforehand.
    group->set_active(false);
  }

  Button* button(const std::string& name, RectLayout r, GameObject* parent = nullptr) {
    auto* b = engine.create_object(name, parent)->add_component<Button>();
    b->rect = r;
    return b;
  }
  void wire(ClickEvent& event, const std::string& operation) {
    WiredListener l;
    l.target = engine.find("Scripts");
    l.operation = operation;
    event.add_wired(l);
  }
  Vec2 centre(Button* b) { return ui.rect_of(*b).center(); }
  // The finger goes through handle() at the button's centre, so hit-testing picks the button and a
  // hidden one cannot simply be pressed by pointer.
  void down(int64_t id, Button* b) { map.handle(finger(WindowEvent::Type::FingerDown, id, centre(b)), engine, ui); }
  // The place of the lift is given separately because it decides whether a held button also counts
  // as clicked.
  void up(int64_t id, Vec2 p) { map.handle(finger(WindowEvent::Type::FingerUp, id, p), engine, ui); }
  void up(int64_t id, Button* b) { up(id, centre(b)); }
  void touch_once() {  // a tap on empty ground shows the controls
    map.handle(finger(WindowEvent::Type::FingerDown, 9, {640, 360}), engine, ui);
    up(9, Vec2{640, 360});
  }

  Engine engine;
  // Initialised from engine, so it must stay declared after it: members are built in the order of
  // declaration.
  UiSystem& ui = install_ui(engine);
  InputMap map;
  GameObject* group = nullptr;
  Button *left = nullptr, *right = nullptr, *brake = nullptr, *forward = nullptr, *backward = nullptr,
         *pause = nullptr;
};

struct HeldWithForward {
  const char* button;
  // The values are throttle, brake and steer. Steer is -1 for left and 1 for right, and throttle
  // is -1 for the backward pedal.
  DriveInput both_held;
};

class SecondFinger : public Touch, public ::testing::WithParamInterface<HeldWithForward> {};

TEST_P(SecondFinger, HoldsItsButtonWhileTheFirstHoldsForwardAndEachLiftReleasesOnlyItsOwn) {
  touch_once();
  Button* second = dynamic_cast<Button*>(engine.find(GetParam().button)->get_component<Button>());
  down(1, forward);
  down(2, second);
  EXPECT_EQ(map.drive(), GetParam().both_held);
  up(2, second);
  EXPECT_EQ(map.drive(), (DriveInput{1, 0, 0})) << "Forward is still held";
  up(1, forward);
  EXPECT_EQ(map.drive(), DriveInput{});
  // One press and one release of Forward: the second finger neither pressed it again nor let it go
  // when it lifted.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"ForwardDown", "ForwardUp"}));
}

INSTANTIATE_TEST_SUITE_P(SteeringAndBrake, SecondFinger,
                         ::testing::Values(HeldWithForward{"SteerLeftBtn", {1, 0, -1}},
                                           HeldWithForward{"SteerRightBtn", {1, 0, 1}},
                                           HeldWithForward{"BrakeBtn", {1, 1, 0}}),
                         [](const auto& info) { return std::string(info.param.button); });

TEST_F(Touch, BothSteeringButtonsHeldCancelAndLiftingOneSteersTheOtherWay) {
  touch_once();
  down(4, left);
  down(5, right);
  // Left gives -1 and right 1, which add up to 0.
  EXPECT_EQ(map.drive(), DriveInput{});
  up(4, left);
  EXPECT_EQ(map.drive(), (DriveInput{0, 0, 1}));
}

TEST_F(Touch, AThumbSlidingFromOneSteeringButtonToTheOtherSteersTheOtherWay) {
  touch_once();
  down(1, left);
  // A move between the two steering buttons hands the finger's hold over to the other one, with no
  // lift in between.
  map.handle(finger(WindowEvent::Type::FingerMove, 1, centre(right)), engine, ui);
  EXPECT_EQ(map.drive(), (DriveInput{0, 0, 1}));
  map.handle(finger(WindowEvent::Type::FingerMove, 1, {640, 360}), engine, ui);  // off both
  EXPECT_EQ(map.drive(), (DriveInput{0, 0, 1})) << "held until lifted";
  map.handle(finger(WindowEvent::Type::FingerMove, 1, centre(forward)), engine, ui);
  EXPECT_EQ(map.drive(), (DriveInput{0, 0, 1})) << "only between the steering buttons";
  // The lift ends the steering hold even though the finger is over Forward by now, and it must not
  // count as a release of Forward.
  up(1, forward);
  EXPECT_EQ(map.drive(), DriveInput{});
  EXPECT_TRUE(g_calls.empty()) << "Forward was never pressed";
}

TEST_F(Touch, AFingerHoldsItsButtonUntilLiftedAndClicksOnlyWhenLiftedOverIt) {
  down(1, pause);
  up(1, Vec2{640, 360});  // slid off before lifting
  EXPECT_TRUE(g_calls.empty());
  down(1, pause);
  // The new finger must not take over or end finger 1's hold on the pause button.
  down(2, backward);  // a second finger meanwhile
  EXPECT_EQ(map.drive(), (DriveInput{-1, 0, 0}));
  up(1, pause);
  // PauseGame comes second because a click fires on the lift, not on the press. BackWardUp is
  // missing because finger 2 is still down.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"BackWardDown", "PauseGame"}));
}

TEST_F(Touch, TheFingerThatBringsTheHiddenControlsSteersAtOnce) {
  const Vec2 where = {80, 640};  // SteerLeftBtn's place
  ASSERT_EQ(ui.hit_test(where), nullptr) << "hidden before any touch";
  // A single event has to show the group first and hit-test afterwards; in the other order this
  // finger would find nothing and the player would have to touch again.
  map.handle(finger(WindowEvent::Type::FingerDown, 3, where), engine, ui);
  EXPECT_TRUE(group->active_self());
  EXPECT_EQ(map.drive(), (DriveInput{0, 0, -1}));
}

TEST_F(Touch, AKeyHidingTheControlsStopsTheSteeringAFingerStillHolds) {
  touch_once();
  down(1, left);
  down(2, forward);
  WindowEvent e;
  e.type = WindowEvent::Type::KeyDown;
  e.key = Key::Space;
  map.handle(e, engine, ui);
  // Hiding the group drops the held left steering, so steer is 0. The throttle of 1 is still
  // finger 2 on Forward, and the brake of 1 comes from Space.
  EXPECT_EQ(map.drive(), (DriveInput{1, 1, 0})) << "the brake key; Forward stays shown and held";
}

TEST_F(Touch, ReleasingEverythingLetsHeldButtonsGoWithoutAClick) {
  down(1, forward);
  down(2, pause);
  map.release_all(engine);
  EXPECT_EQ(map.drive(), DriveInput{});
  // Forward gets its release so that the script is not left driving, while Pause, also held, gets
  // no click.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"ForwardDown", "ForwardUp"}));
  up(2, pause);  // the finger lifting later changes nothing
  EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(Touch, LosingTheFocusLetsGoOfKeysAndFingersAndClicksThePauseButton) {
  map.handle(finger(WindowEvent::Type::FingerDown, 1, centre(forward)), engine, ui);
  WindowEvent e;
  e.type = WindowEvent::Type::KeyDown;
  e.key = Key::Left;
  map.handle(e, engine, ui);
  // The key hides the touch controls, but Forward is outside that group, so finger and key add up
  // here.
  ASSERT_EQ(map.drive(), (DriveInput{1, 0, -1}));
  e.type = WindowEvent::Type::FocusLost;
  map.handle(e, engine, ui);
  EXPECT_EQ(map.drive(), DriveInput{});
  // Forward is released before the pause. PauseGame runs although no finger touched that button:
  // losing the focus clicks it, which release_all alone does not do.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"ForwardDown", "ForwardUp", "PauseGame"}));
}

struct OtherInput {
  const char* what;
  WindowEvent event;
  bool hides;
};

// Builds an event in a single expression, so that the case table below can hold events directly.
// The callable fills in the fields that belong to the type.
WindowEvent make(WindowEvent::Type type, auto&& set) {
  WindowEvent e;
  e.type = type;
  set(e);
  return e;
}

/// "a resting stick's drift" -> "ARestingSticksDrift", for case names.
std::string camel_case(const std::string& words) {
  std::string name;
  bool upper = true;
  for (char c : words) {
    // Dropped without starting a new word, so "stick's" becomes "Sticks". Test names may hold only
    // letters, digits and underscores.
    if (c == '\'') continue;
    if (c == ' ') {
      upper = true;
      continue;
    }
    // toupper is undefined for negative values, which a plain char can have, hence the cast.
    name += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return name;
}

class AfterATouch : public Touch, public ::testing::WithParamInterface<OtherInput> {};

TEST_P(AfterATouch, TheTouchControlsHideOnlyWhenAKeyOrAGamepadIsUsed) {
  ASSERT_FALSE(group->active_self()) << "hidden until a touch";
  touch_once();
  ASSERT_TRUE(group->active_self());
  map.handle(GetParam().event, engine, ui);
  // The group is checked after the sync, so the test covers the state it settles into and not just
  // what handle() did.
  map.sync_touch_controls(engine);
  EXPECT_EQ(group->active_self(), !GetParam().hides) << GetParam().what;
  EXPECT_EQ(map.touch_last(), !GetParam().hides) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, AfterATouch,
    ::testing::Values(
        OtherInput{"a key", make(WindowEvent::Type::KeyDown, [](WindowEvent& e) { e.key = Key::Up; }), true},
        OtherInput{"a gamepad button",
                   make(WindowEvent::Type::ControllerButtonDown,
                        [](WindowEvent& e) { e.button = render::ControllerButton::B; }),
                   true},
        OtherInput{"a pushed stick",
                   make(WindowEvent::Type::ControllerAxisMotion,
                        [](WindowEvent& e) {
                          e.axis = render::ControllerAxis::LeftX;
                          // With the drift case of 0.05 below, this puts the limit for a used
                          // stick between 0.05 and 0.8. The minus sign shows that the size of the
                          // push counts, not its direction.
                          e.value = -0.8f;
                        }),
                   true},
        OtherInput{"a resting stick's drift",
                   make(WindowEvent::Type::ControllerAxisMotion,
                        [](WindowEvent& e) {
                          e.axis = render::ControllerAxis::LeftX;
                          e.value = 0.05f;
                        }),
                   false},
        OtherInput{"the mouse", make(WindowEvent::Type::MouseDown, [](WindowEvent& e) { e.x_px = e.y_px = 5; }),
                   false}),
    [](const auto& info) { return camel_case(info.param.what); });

}  // namespace
