#include "app/input_map.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/ui/ui.h"

namespace rw {

using render::Key;
using render::WindowEvent;

namespace {

const ClickEvent& event_named(const Button& b, std::string_view event) {
  return event == "onPress" ? b.onPress : event == "onRelease" ? b.onRelease : b.onClick;
}

bool wired_to(const ClickEvent& event, std::string_view operation) {
  for (const WiredListener& l : event.wired())
    if (l.action == WiredListener::Action::Operation && l.operation == operation) return true;
  return false;
}

/// Shown, interactable and the topmost thing at its centre: a finger could use it.
std::optional<Vec2> usable_at(UiSystem& ui, Button& b) {
  if (!b.shown() || !b.interactable) return std::nullopt;
  auto at = ui.center_of(b);
  if (!at || ui.hit_test(*at) != &b) return std::nullopt;
  return at;
}

float dead_zone(float v) { return std::fabs(v) < kStickDeadZone ? 0.0f : v; }

// The camera button's operation goes by two names.
constexpr std::string_view kCameraOps[] = {"CameraSwitch", "CamSwitch"};

}  // namespace

// --- key bindings ------------------------------------------------------------

namespace {
// In the order of render::Key, as the window names its keys.
constexpr std::string_view kKeyNames[] = {
    "Unknown", "Up", "Down", "Left", "Right", "Space", "Escape", "Return", "Backspace", "Tab", "LeftShift",
    "RightShift", "LeftCtrl", "RightCtrl", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7",
    "8", "9", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
static_assert(std::size(kKeyNames) == size_t(Key::F12) + 1, "a name for every key");

using Control = KeyBindings::Control;
constexpr std::string_view kControlNames[] = {"", "Forward", "Reverse", "Left", "Right", "Brake", "Camera",
                                              "Pause", "Ok", "Recover"};
// Second keys, kept while no control has them.
constexpr std::pair<Key, Control> kSecondKeys[] = {
    {Key::W, Control::Forward}, {Key::S, Control::Reverse}, {Key::A, Control::Left},
    {Key::D, Control::Right},   {Key::P, Control::Pause}};
}  // namespace

std::string_view name_of_key(Key key) {
  const auto i = static_cast<size_t>(key);
  return i < std::size(kKeyNames) ? kKeyNames[i] : kKeyNames[0];
}

std::optional<Key> key_from_name(std::string_view name) {
  for (size_t i = 1; i < std::size(kKeyNames); ++i)
    if (kKeyNames[i] == name) return static_cast<Key>(i);
  return std::nullopt;
}

KeyBindings::KeyBindings()
    : keys_{Key::Unknown, Key::Up,     Key::Down,   Key::Left,   Key::Right,
            Key::Space,   Key::C,      Key::Escape, Key::Return, Key::R} {}

KeyBindings KeyBindings::from_names(const std::map<std::string, std::string, std::less<>>& keys) {
  KeyBindings b;
  b.keys_.fill(Key::Unknown);
  for (size_t c = 1; c < std::size(kControlNames); ++c) {
    auto it = keys.find(kControlNames[c]);
    if (it == keys.end()) continue;
    if (auto key = key_from_name(it->second)) b.keys_[c] = *key;
  }
  return b;
}

std::string_view KeyBindings::name_of(Control control) { return kControlNames[static_cast<size_t>(control)]; }

KeyBindings::Control KeyBindings::control_of(Key key) const {
  if (key == Key::Unknown) return Control::None;
  for (size_t c = 1; c < keys_.size(); ++c)
    if (keys_[c] == key) return static_cast<Control>(c);
  for (const auto& [second, control] : kSecondKeys)
    if (second == key) return control;
  return Control::None;
}

void InputMap::set_bindings(const KeyBindings& bindings) {
  bindings_ = bindings;
  up_ = down_ = left_ = right_ = brake_ = false;
}

// --- buttons ---------------------------------------------------------------------

Button* find_button_wired_to(Engine& engine, std::string_view event, std::string_view operation) {
  for (Button* b : engine.find_objects_of_type<Button>())
    if (wired_to(event_named(*b, event), operation)) return b;
  return nullptr;
}

bool click_button(UiSystem& ui, Button& button) {
  auto at = usable_at(ui, button);
  return at && ui.click_at(*at);
}

bool click_pause_or_resume(Engine& engine, UiSystem& ui) {
  // Several panels may carry a resume or pause button; the first usable one
  // counts. The settings panel, over the pause panel, closes first.
  for (std::string_view op : {"CloseSetting", "ResumeGame", "PauseGame"})
    for (Button* b : engine.find_objects_of_type<Button>())
      if (wired_to(b->onClick, op) && click_button(ui, *b)) return true;
  return false;
}

bool click_pause(Engine& engine, UiSystem& ui) {
  for (Button* b : engine.find_objects_of_type<Button>())
    if (wired_to(b->onClick, "PauseGame") && click_button(ui, *b)) return true;
  return false;
}

bool click_recover(Engine& engine, UiSystem& ui) {
  for (Button* b : engine.find_objects_of_type<Button>())
    if (wired_to(b->onClick, "Recover") && click_button(ui, *b)) return true;
  return false;
}

bool click_camera(Engine& engine, UiSystem& ui) {
  for (std::string_view op : kCameraOps)
    for (Button* b : engine.find_objects_of_type<Button>())
      if (wired_to(b->onClick, op) && click_button(ui, *b)) return true;
  return false;
}

void InputMap::set_key(Key key, bool down) {
  switch (bindings_.control_of(key)) {
    case Control::Forward: up_ = down; break;
    case Control::Reverse: down_ = down; break;
    case Control::Left: left_ = down; break;
    case Control::Right: right_ = down; break;
    case Control::Brake: brake_ = down; break;
    default: break;
  }
}

void InputMap::act_on_key(Key key, Engine& engine, UiSystem& ui) {
  switch (bindings_.control_of(key)) {
    case Control::Camera: click_camera(engine, ui); break;
    case Control::Pause: click_pause_or_resume(engine, ui); break;
    case Control::Recover: click_recover(engine, ui); break;
    case Control::Ok: {
      // Return dismisses an alert, as its only button would.
      if (auto at = ui.alert_button_center()) ui.click_at(*at);
      break;
    }
    default: break;
  }
}

void InputMap::handle(const WindowEvent& e, Engine& engine, UiSystem& ui) {
  switch (e.type) {
    case WindowEvent::Type::KeyDown:
      set_touch_last(false, engine);
      set_key(e.key, true);
      if (!e.repeat) act_on_key(e.key, engine, ui);
      break;
    case WindowEvent::Type::KeyUp:
      set_key(e.key, false);
      break;
    case WindowEvent::Type::MouseDown:
      if (e.mouse_button == render::MouseButton::Left) pointer_down(kMousePointer, {e.x_px, e.y_px}, ui);
      break;
    case WindowEvent::Type::MouseUp:
      if (e.mouse_button == render::MouseButton::Left) pointer_up(kMousePointer, {e.x_px, e.y_px}, ui);
      break;
    case WindowEvent::Type::FingerDown:
      // The touch controls show first, so the finger that brought them can use them.
      set_touch_last(true, engine);
      pointer_down(e.finger_id, {e.x_px, e.y_px}, ui);
      break;
    case WindowEvent::Type::FingerUp:
      pointer_up(e.finger_id, {e.x_px, e.y_px}, ui);
      break;
    case WindowEvent::Type::FingerMove:
      finger_moved(e.finger_id, {e.x_px, e.y_px}, ui);
      break;
    case WindowEvent::Type::FocusLost:
      focus_lost(engine, ui);
      break;
    case WindowEvent::Type::ControllerAxisMotion: {
      // A resting stick drifts a little; only a deliberate push counts as using it.
      if (std::fabs(e.value) >= kStickDeadZone) set_touch_last(false, engine);
      Pad& p = pads_[e.controller_id];
      switch (e.axis) {
        case render::ControllerAxis::LeftX: p.left_x = e.value; break;
        case render::ControllerAxis::LeftY: p.left_y = e.value; break;
        case render::ControllerAxis::TriggerLeft: p.trigger_left = e.value; break;
        case render::ControllerAxis::TriggerRight: p.trigger_right = e.value; break;
        default: break;
      }
      break;
    }
    case WindowEvent::Type::ControllerButtonDown:
    case WindowEvent::Type::ControllerButtonUp: {
      const bool down = e.type == WindowEvent::Type::ControllerButtonDown;
      if (down) set_touch_last(false, engine);
      Pad& p = pads_[e.controller_id];
      switch (e.button) {
        case render::ControllerButton::B: p.brake = down; break;
        case render::ControllerButton::Start: if (down) click_pause_or_resume(engine, ui); break;
        case render::ControllerButton::Y: if (down) click_camera(engine, ui); break;
        case render::ControllerButton::X: if (down) click_recover(engine, ui); break;
        case render::ControllerButton::A: if (down) if (auto at = ui.alert_button_center()) ui.click_at(*at); break;
        default: break;
      }
      break;
    }
    case WindowEvent::Type::ControllerRemoved:
      pads_.erase(e.controller_id);
      break;
    default:
      break;
  }
}

void InputMap::pointer_down(int64_t id, Vec2 at, UiSystem& ui) {
  pointer_up(id, at, ui);  // a down without its up (a lost event) starts afresh
  Pointer p;
  if (ui.alert_button_center()) {
    // The alert is modal: the UI's own pointer handles its button.
    p.through_ui = true;
    ui.press_at(at);
    pointers_[id] = p;
    return;
  }
  auto* b = dynamic_cast<Button*>(ui.hit_test(at));
  if (b && b->interactable) {
    // Holding an on-screen drive, steering or brake button drives that way, as the keys do.
    const std::string& name = b->game_object().name();
    if (wired_to(b->onPress, "ForwardDown")) p.hold = Hold::Forward;
    else if (wired_to(b->onPress, "BackWardDown")) p.hold = Hold::Reverse;
    else if (name == "SteerLeftBtn") p.hold = Hold::Left;
    else if (name == "SteerRightBtn") p.hold = Hold::Right;
    else if (name == "BrakeBtn") p.hold = Hold::Brake;
    p.button = b;
    pointers_[id] = p;
    b->onPress.invoke();
    return;
  }
  pointers_[id] = p;  // on nothing: followed all the same, so its lift is its own
}

void InputMap::pointer_up(int64_t id, Vec2 at, UiSystem& ui) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  const Pointer p = it->second;
  pointers_.erase(it);
  if (p.through_ui) {
    ui.release_at(at);
    return;
  }
  Button* b = p.button.get();
  if (!b) return;
  b->onRelease.invoke();
  // As the UI's own release: a click when still over the button, unless the
  // release opened an alert (modal at once) or took the button away.
  if (!p.button || ui.alert_button_center()) return;
  if (ui.hit_test(at) == b && b->interactable) b->onClick.invoke();
}

void InputMap::finger_moved(int64_t id, Vec2 at, UiSystem& ui) {
  // A thumb rocks from one steering button to the other without lifting.
  auto it = pointers_.find(id);
  if (it == pointers_.end() || (it->second.hold != Hold::Left && it->second.hold != Hold::Right)) return;
  auto* b = dynamic_cast<Button*>(ui.hit_test(at));
  if (!b || !b->interactable || b == it->second.button.get()) return;
  const std::string& name = b->game_object().name();
  const Hold other = name == "SteerLeftBtn" ? Hold::Left : name == "SteerRightBtn" ? Hold::Right : Hold::None;
  if (other == Hold::None) return;
  if (Button* held = it->second.button.get()) held->onRelease.invoke();
  it = pointers_.find(id);  // the release may have changed what is held
  if (it == pointers_.end()) return;
  it->second.button = b;
  it->second.hold = other;
  b->onPress.invoke();
}

InputMap::Hold InputMap::Pointer::holding() const {
  // A button hidden meanwhile (the touch controls after a key) holds nothing.
  const Button* b = button.get();
  return b && b->shown() ? hold : Hold::None;
}

int InputMap::pointer_drive() const {
  int drive = 0;
  for (const auto& [id, p] : pointers_) {
    if (p.holding() == Hold::Forward) return 1;
    if (p.holding() == Hold::Reverse) drive = -1;
  }
  return drive;
}

void InputMap::set_touch_last(bool touch, Engine& engine) {
  if (touch_last_ == touch) return;
  touch_last_ = touch;
  sync_touch_controls(engine);
}

void InputMap::sync_touch_controls(Engine& engine) {
  if (touch_scan_load_ != engine.scene_loads()) {
    // Looked up once per scene: it starts hidden, where find() cannot see it.
    touch_scan_load_ = engine.scene_loads();
    touch_controls_.reset();
    for (GameObject* o : engine.objects())
      if (o->name() == "TouchControls") {
        touch_controls_ = o;
        break;
      }
  }
  if (GameObject* group = touch_controls_.get(); group && group->active_self() != touch_last_)
    group->set_active(touch_last_);
}

void InputMap::focus_lost(Engine& engine, UiSystem& ui) {
  release_all(engine);
  click_pause(engine, ui);
}

DriveInput InputMap::drive() const {
  float throttle = (up_ ? 1.0f : 0.0f) - (down_ ? 1.0f : 0.0f) + float(pointer_drive());
  float steer = (right_ ? 1.0f : 0.0f) - (left_ ? 1.0f : 0.0f);
  float brake = brake_ ? 1.0f : 0.0f;
  bool pointer_left = false, pointer_right = false;
  for (const auto& [id, p] : pointers_) {
    const Hold h = p.holding();
    pointer_left |= h == Hold::Left;
    pointer_right |= h == Hold::Right;
    if (h == Hold::Brake) brake = 1;
  }
  steer += (pointer_right ? 1.0f : 0.0f) - (pointer_left ? 1.0f : 0.0f);
  for (const auto& [id, p] : pads_) {
    // Triggers drive when pulled; otherwise the stick's up and down do.
    const float triggers = p.trigger_right - p.trigger_left;
    throttle += std::fabs(triggers) >= kStickDeadZone ? triggers : -dead_zone(p.left_y);
    steer += dead_zone(p.left_x);
    if (p.brake) brake = 1;
  }
  return {std::clamp(throttle, -1.0f, 1.0f), brake, std::clamp(steer, -1.0f, 1.0f)};
}

void InputMap::press_drive(Engine& engine, int direction) {
  if (Button* held = held_button_.get()) held->onRelease.invoke();
  held_button_.reset();
  held_direction_ = 0;
  if (direction == 0) return;
  Button* b = find_button_wired_to(engine, "onPress", direction > 0 ? "ForwardDown" : "BackWardDown");
  UiSystem* ui = engine.service<UiSystem>();
  if (!b || !ui || !usable_at(*ui, *b)) return;  // tried again next frame
  b->onPress.invoke();
  held_button_ = b;
  held_direction_ = direction;
}

void InputMap::update_drive_buttons(Engine& engine, float throttle) {
  const int direction = throttle > kDriveThreshold ? 1 : throttle < -kDriveThreshold ? -1 : 0;
  // A held button that went away (scene change) is simply forgotten.
  if (held_direction_ != 0 && !held_button_) held_direction_ = 0;
  if (pointer_drive() != 0) {
    // The pointer on a drive button presses and releases it itself.
    held_button_.reset();
    held_direction_ = 0;
    return;
  }
  if (direction != held_direction_) press_drive(engine, direction);
}

void InputMap::release_all(Engine& engine) {
  up_ = down_ = left_ = right_ = brake_ = false;
  for (auto& [id, p] : pads_) p = Pad{};
  // Held on-screen buttons are let go as a lifted finger would, without a click.
  const std::map<int64_t, Pointer> held = std::move(pointers_);
  pointers_.clear();
  for (const auto& [id, p] : held)
    if (Button* b = p.button.get()) b->onRelease.invoke();
  if (UiSystem* ui = engine.service<UiSystem>()) ui->release_at({-1, -1});
  press_drive(engine, 0);
}

}  // namespace rw
