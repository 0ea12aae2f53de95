// input_map: the player's keyboard, mouse, touch and game controller turned
// into the game's own inputs.
//
// Driving (arrows/WASD, Space, stick or triggers) becomes throttle, brake and
// steer for the player's vehicle; starting and stopping to drive forward or
// backward presses and releases the on-screen drive buttons' handlers, as a
// finger on those buttons would, so the game hears one kind of drive input.
// Keys follow the player's bindings (KeyBindings; the defaults below). Keys
// that stand for a button (C camera, Escape/P pause or resume) click that
// button through the UI's hit-testing at its centre, and only when it is shown,
// interactable and not covered, so they can do nothing a click could not.
// Buttons are recognised by the operation their scene data wires to them
// (PauseGame, ResumeGame, CameraSwitch, ForwardDown, BackWardDown), whatever
// their object names. Mouse buttons and fingers go to press_at/release_at;
// holding an on-screen drive button also drives that way.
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
  for (GameObject* o : engine.find_all_with_tag("Player"))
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
  enum class Control : uint8_t { None, Forward, Reverse, Left, Right, Brake, Camera, Pause, Ok };

  /// Up, Down, Left, Right, Space, C, Escape, Return.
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
  std::array<render::Key, 9> keys_{};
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
  void pointer_down(Vec2 at, UiSystem& ui);
  void pointer_up(Vec2 at, UiSystem& ui);

  KeyBindings bindings_;
  bool up_ = false, down_ = false, left_ = false, right_ = false, brake_ = false;
  std::map<int, Pad> pads_;
  int held_direction_ = 0;
  int64_t finger_ = -1;  // the finger the UI follows, -1 none
  int pointer_drive_ = 0;  // -1 / 1 while the pointer holds a drive button
  Ref<Button> held_button_;
};

/// Presses Escape or P stand for: close the settings panel when its close
/// button can be clicked, else resume when a resume button can, else pause.
/// True when a button was clicked.
bool click_pause_or_resume(Engine& engine, UiSystem& ui);
/// The camera key. True when a button was clicked.
bool click_camera(Engine& engine, UiSystem& ui);

}  // namespace rw
