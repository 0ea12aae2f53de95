// Small helpers shared by the UI tests: an engine with the UI installed and
// widgets placed in code.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/platform/platform.h"
#include "engine/ui/ui.h"

namespace rw::test {

/// Anchored at the parent's top-left; `x, y` is the rect's top-left corner.
inline RectLayout place(float x, float y, float w, float h) {
  RectLayout r;
  r.anchor_min = r.anchor_max = {0, 0};
  r.pivot = {0, 0};
  r.position = {x, y};
  r.size = {w, h};
  return r;
}

/// Fills the parent, `inset_px` in from every edge.
inline RectLayout stretch(float inset_px = 0) {
  RectLayout r;
  r.anchor_min = {0, 0};
  r.anchor_max = {1, 1};
  r.size = {-2 * inset_px, -2 * inset_px};
  return r;
}

class UiFixture : public ::testing::Test {
 protected:
  template <class W>
  W* add(const std::string& name, RectLayout layout, GameObject* parent = nullptr) {
    GameObject* o = engine.create_object(name, parent);
    W* w = o->add_component<W>();
    w->rect = layout;
    return w;
  }
  /// A button that records "name" in `clicks` when clicked.
  Button* button(const std::string& name, RectLayout layout, GameObject* parent = nullptr) {
    Button* b = add<Button>(name, layout, parent);
    b->onClick.add_listener([this, name] { clicks.push_back(name); });
    return b;
  }

  Engine engine;
  UiSystem& ui = install_ui(engine);
  RecordingPlatform platform = install_recording_platform(engine);
  std::vector<std::string> clicks;
};

}  // namespace rw::test
