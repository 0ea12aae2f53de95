// input_map: the player's keyboard, mouse, touch and game controller turned
// into the game's own inputs.
//
// Driving (arrows/WASD, Space, stick or triggers) becomes throttle, brake and
// steer for the player's vehicle; starting and stopping to drive forward or
// backward presses and releases the on-screen drive buttons' handlers, as a
// finger on those buttons would, so the game hears one kind of drive input.
// Keys follow the player's bindings (KeyBindings; the defaults below). Keys
// that stand for a button (C camera, R recovery,
// Escape/P pause or resume; the gamepad's Y, X and Start) click that button through the UI's
// hit-testing at its centre, and only when it is shown, interactable and not
// covered, so they can do nothing a click could not. Buttons are recognised by
// the operation their scene data wires to them (PauseGame, ResumeGame,
// CameraSwitch, Recover, ForwardDown, BackWardDown), whatever their object
// names.
// Pointers: the mouse and every finger are followed on their own, so one
// finger can hold Forward while another steers. Each presses the button under
// it through the UI's hit-testing, holds it until lifted and clicks it when
// lifted over it; holding an on-screen drive, steering or brake button drives
// that way, and a finger sliding from one steering button onto the other steers
// the other way. While an alert shows, pointers go to the UI's own press_at /
// release_at (the alert is modal). The steering and brake buttons carry no
// game operation (steering is the vehicle's input, not a game rule): they are
// known by their object names SteerLeftBtn, SteerRightBtn and BrakeBtn. The
// object named TouchControls (those buttons) is shown after a finger touches
// the screen and hidden once a key or a gamepad is used; the mouse changes
// nothing.
// Losing the window's focus (or being minimised) releases everything held and
// clicks the pause button as a player would; nothing resumes by itself.
// Depends on rw_ui and window.h's plain event structs (no SDL here).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/handle.h"
#include "engine/render/window.h"

namespace rw {

class Button;
class UiSystem;

struct DriveInput {
  float throttle = 0;  // -1 reverse .. 1 forward
  float brake = 0;     // 0..1
  float steer = 0;     // -1 left .. 1 right
  friend bool operator==(const DriveInput&, const DriveInput&) = default;
};

/// Stick travel below this counts as centred.
inline constexpr float kStickDeadZone = 0.15f;
/// Throttle beyond this (either way) counts as driving in that direction.
inline constexpr float kDriveThreshold = 0.2f;

/// The first shown, enabled button whose `event` ("onClick" or "onPress") has a
/// wired listener calling `operation`, or null.
Button* find_button_wired_to(Engine& engine, std::string_view event, std::string_view operation);

/// Clicks `button` as a player would: at its centre, when it is shown,
/// interactable and the topmost thing there. True when the click ran.
bool click_button(UiSystem& ui, Button& button);

/// The vehicle the player drives: the first enabled V on an active object
/// tagged "Player" (a template so tests can stand in a vehicle of their own).
template <class V>
V* find_player_vehicle(Engine& engine) {
  for (GameObject* o : engine.with_tag("Player"))
    if (V* v = o->template get_component<V>(); v && v->enabled()) return v;
  return nullptr;
}

/// The window's name of a key ("Up", "W", "F1"), as the player's settings
/// store it; "Unknown" for Key::Unknown.
std::string_view name_of_key(render::Key key);
/// The key of that name; nullopt for a name the window does not give.
std::optional<render::Key> key_from_name(std::string_view name);

/// The keyboard's key for each control, as the player's settings bind them.
/// W, S, A, D and P stay second keys of Forward, Reverse, Left, Right and
/// Pause while no control has them as its own.
class KeyBindings {
 public:
  enum class Control : uint8_t { None, Forward, Reverse, Left, Right, Brake, Camera, Pause, Ok, Recover };

  /// Up, Down, Left, Right, Space, C, Escape, Return, R.
  KeyBindings();
  /// From control names to key names ("Forward" -> "Up"); a control that is
  /// missing or names no key has none.
  static KeyBindings from_names(const std::map<std::string, std::string, std::less<>>& keys);
  /// The control a key stands for, or None.
  Control control_of(render::Key key) const;
  /// Key::Unknown when the control has none.
  render::Key key_of(Control control) const { return keys_[static_cast<size_t>(control)]; }
  /// The control's name in the settings ("Forward"); "" for None.
  static std::string_view name_of(Control control);

 private:
  std::array<render::Key, 10> keys_{};
};

class InputMap {
 public:
  /// Takes new key bindings; whatever was held by the old ones is let go.
  void set_bindings(const KeyBindings& bindings);
  const KeyBindings& bindings() const { return bindings_; }

  /// Takes one window event. Button keys and pointer events act on the UI at once.
  void handle(const render::WindowEvent& event, Engine& engine, UiSystem& ui);

  /// What the held keys and the controllers ask of the vehicle now.
  DriveInput drive() const;

  /// Once per frame: presses or releases the forward and backward drive
  /// buttons' handlers when the sign of `throttle` (the vehicle's, whoever
  /// drives it) changes, beyond kDriveThreshold.
  void update_drive_buttons(Engine& engine, float throttle);

  /// Releases everything held (window focus lost, scene change).
  void release_all(Engine& engine);

  /// Once per frame: shows or hides the scene's touch controls after the
  /// kind of input last used.
  void sync_touch_controls(Engine& engine);
  /// A finger was the last input used (not a key or a gamepad).
  bool touch_last() const { return touch_last_; }

  /// -1 backward, 0 none, 1 forward: the drive button currently held.
  int held_direction() const { return held_direction_; }

 private:
  struct Pad {
    float left_x = 0, left_y = 0, trigger_left = 0, trigger_right = 0;
    bool brake = false;
  };
  void set_key(render::Key key, bool down);
  void act_on_key(render::Key key, Engine& engine, UiSystem& ui);
  void press_drive(Engine& engine, int direction);
  /// What holding an on-screen button does to driving.
  enum class Hold : uint8_t { None, Forward, Reverse, Left, Right, Brake };
  struct Pointer {
    Ref<Button> button;    // pressed by this pointer, held until it lifts
    Hold hold = Hold::None;
    bool through_ui = false;  // went to the UI's own pointer (an alert showed)
    Hold holding() const;
  };
  static constexpr int64_t kMousePointer = -1;  // finger ids are never negative
  void pointer_down(int64_t id, Vec2 at, UiSystem& ui);
  void pointer_up(int64_t id, Vec2 at, UiSystem& ui);
  void finger_moved(int64_t id, Vec2 at, UiSystem& ui);
  /// -1 / 0 / 1: the drive button a pointer holds (forward wins over reverse).
  int pointer_drive() const;
  void set_touch_last(bool touch, Engine& engine);
  void focus_lost(Engine& engine, UiSystem& ui);

  KeyBindings bindings_;
  bool up_ = false, down_ = false, left_ = false, right_ = false, brake_ = false;
  std::map<int, Pad> pads_;
  int held_direction_ = 0;
  std::map<int64_t, Pointer> pointers_;  // by finger id, or kMousePointer
  Ref<Button> held_button_;
  bool touch_last_ = false;
  int touch_scan_load_ = -1;  // the scene load the touch controls were looked up in
  Ref<GameObject> touch_controls_;
};

/// Presses Escape or P stand for: close the settings panel when its close
/// button can be clicked, else resume when a resume button can, else pause.
/// True when a button was clicked.
bool click_pause_or_resume(Engine& engine, UiSystem& ui);
/// Clicks a usable pause button (never a resume one). True when one was clicked.
bool click_pause(Engine& engine, UiSystem& ui);
/// The recovery key (R, gamepad X): clicks the button wired to "Recover". True when it was clicked.
bool click_recover(Engine& engine, UiSystem& ui);
/// The camera key. True when a button was clicked.
bool click_camera(Engine& engine, UiSystem& ui);

}  // namespace rw
