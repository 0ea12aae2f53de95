// GameTutorial: shows the tutorial's messages one at a time on a panel; a
// dismissed message is followed 3 s later by the next, and 3 s after the
// last the tutorial is reported as a finished task.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "engine/routine.h"

class GameTutorial : public rw::Component {
 public:
  std::vector<rw::Ref<rw::GameObject>> Instruction;
  rw::Ref<rw::GameObject> MsgPanel;
  /// A message is shown and waits to be dismissed.
  bool nextMsg = false;
  /// Number (from 1) of the message that may be dismissed next.
  std::int32_t x = 0;

  void start() override;
  /// Dismiss button of message number `count` (from 1).
  void ShowInstruction(std::int32_t count);
  rw::Routine ShowNextMsg(std::int32_t dismissed);

  static void reflect(rw::ClassBuilder<GameTutorial>& c);
};
