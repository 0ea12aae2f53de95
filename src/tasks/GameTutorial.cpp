/*
 * Runs the tutorial as a chain of button presses and timed waits. ShowInstruction() closes the
 * open message and starts ShowNextMsg(), which opens the next one or reports the task; nextMsg and
 * x decide which press is accepted.
 */
#include "tasks/GameTutorial.h"

#include "engine/engine.h"
#include "engine/field_readers.h"
#include "state/GameManager.h"
#include "tasks/task_support.h"

namespace {
constexpr double kPauseBetweenMessages_s = 3;
}

void GameTutorial::start() {
  tasks::SetShown(MsgPanel, true, "GameTutorial.MsgPanel");
  tasks::SetShownAt(Instruction, 0, true, "GameTutorial.Instruction");
  nextMsg = true;
  x += 1;
}

void GameTutorial::ShowInstruction(std::int32_t count) {
  // Ignores a second press during the pause and presses meant for another message.
  if (!nextMsg || count != x) return;
  x = count + 1;
  // A paused game must not hold the next message back.
  engine().set_time_scale(1);
  tasks::SetShown(MsgPanel, false, "GameTutorial.MsgPanel");
  tasks::SetShownAt(Instruction, std::int64_t(count) - 1, false, "GameTutorial.Instruction");
  nextMsg = false;
  start_routine(ShowNextMsg(count));
}

rw::Routine GameTutorial::ShowNextMsg(std::int32_t dismissed) {
  co_await rw::wait_seconds(kPauseBetweenMessages_s);
  // Messages count from 1 and the list from 0, so the dismissed number is the next index. With
  // three messages, dismissing 2 shows Instruction[2], and dismissing 3 ends the tutorial.
  if (dismissed == std::int32_t(Instruction.size())) {
    GameManager::Instance().TaskComplete(engine());
    co_return;
  }
  tasks::SetShown(MsgPanel, true, "GameTutorial.MsgPanel");
  tasks::SetShownAt(Instruction, dismissed, true, "GameTutorial.Instruction");
  nextMsg = true;
}

void GameTutorial::reflect(rw::ClassBuilder<GameTutorial>& c) {
  c.field("Instruction", &GameTutorial::Instruction)
      .field("MsgPanel", &GameTutorial::MsgPanel)
      .op("ShowInstruction", &GameTutorial::ShowInstruction);
}
