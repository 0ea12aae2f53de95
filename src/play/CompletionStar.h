// CompletionStar: a star of the level-complete panel that pops in whenever its
// object is shown: its width and height shrink from 6 back to its own scale in
// 0.1 s of game time (the tween layer does the animating).
// Depends on: engine core, rw_components (tween).
#pragma once

#include "engine/object.h"
#include "engine/registry.h"

class CompletionStar : public rw::Component {
 public:
  void on_enable() override;
  static void reflect(rw::ClassBuilder<CompletionStar>& c);
};
