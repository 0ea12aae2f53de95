// Input as the window hands it over, for tests of the input map: key events,
// a key tapped through the map, and a panel covering the screen that takes
// every pointer (as the pause menu and the settings panel do).
#pragma once

#include <string>

#include "app/input_map.h"
#include "engine/engine.h"
#include "engine/render/window.h"
#include "engine/ui/ui.h"

inline rw::render::WindowEvent key_down(rw::render::Key key) {
  rw::render::WindowEvent e;
  e.type = rw::render::WindowEvent::Type::KeyDown;
  e.key = key;
  return e;
}

inline rw::render::WindowEvent key_up(rw::render::Key key) {
  rw::render::WindowEvent e = key_down(key);
  e.type = rw::render::WindowEvent::Type::KeyUp;
  return e;
}

/// The repeats the platform sends while a key is held down.
inline rw::render::WindowEvent key_repeat(rw::render::Key key) {
  rw::render::WindowEvent e = key_down(key);
  e.repeat = true;
  return e;
}

/// `key` pressed and let go between two frames.
inline void tap(rw::InputMap& map, rw::render::Key key, rw::Engine& engine, rw::UiSystem& ui) {
  map.handle(key_down(key), engine, ui);
  map.handle(key_up(key), engine, ui);
}

/// An object `name` whose panel covers the whole screen and takes the pointer.
inline rw::GameObject* add_screen_cover(rw::Engine& engine, const std::string& name,
                                        rw::GameObject* parent = nullptr) {
  rw::GameObject* o = engine.create_object(name, parent);
  auto* panel = o->add_component<rw::Panel>();
  panel->rect.anchor_min = {0, 0};
  panel->rect.anchor_max = {1, 1};
  panel->rect.size = {0, 0};
  panel->raycast_target = true;
  return o;
}
