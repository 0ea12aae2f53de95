// ZEPDemo: button entries that forward to GameManager, for scenes that wire them.
#pragma once

#include "engine/object.h"
#include "engine/registry.h"

class ZEPDemo : public rw::Component {
 public:
  void TaskComplete();
  void GameLoose();
  void PauseTimer();
  void ResumeTimer();
  static void reflect(rw::ClassBuilder<ZEPDemo>& c);
};
