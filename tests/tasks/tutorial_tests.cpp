// GameTutorial: one message at a time, three seconds between them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "task_fixture.h"
#include "tasks/GameTutorial.h"

namespace {

// Plays the tutorial as a player would and watches the messages and the level check. build sets up
// a controller double, a hidden panel and the numbered messages, then runs the frame that shows
// message 1. ShowInstruction(n) hides the panel and message n; three seconds of game time later
// the next message appears, or after the last one the controller gets its level check. Message
// numbers start at 1, while Instruction is indexed from 0.
class Tutorial : public TaskTest {
 protected:
  void build(int messages) {
    checks = controller();
    tutorial = object("Tutorial")->add_component<GameTutorial>();
    panel = object("MsgPanel");
    panel->set_active(false);
    tutorial->MsgPanel = panel;
    for (int i = 0; i < messages; ++i) {
      rw::GameObject* m = object("Message" + std::to_string(i + 1), {}, panel);
      m->set_active(false);
      tutorial->Instruction.emplace_back(m);
    }
    frame();
  }
  bool message(int number) { return tutorial->Instruction[size_t(number - 1)]->active_self(); }

  ControllerDouble* checks = nullptr;
  GameTutorial* tutorial = nullptr;
  rw::GameObject* panel = nullptr;
};

TEST_F(Tutorial, ThreeMessagesComeThreeSecondsApartAndTheLastReportsTheTask) {
  build(3);
  EXPECT_TRUE(panel->active_self());
  EXPECT_TRUE(message(1));
  EXPECT_TRUE(tutorial->nextMsg);
  EXPECT_EQ(tutorial->x, 1);

  for (int number = 1; number <= 3; ++number) {
    tutorial->ShowInstruction(number);
    const double dismissed = engine().time_s();
    EXPECT_FALSE(panel->active_self());
    EXPECT_FALSE(message(number));
    EXPECT_FALSE(tutorial->nextMsg);
    // The checks at 2.9 s and 3.1 s bracket the three-second pause without depending on the exact
    // frame.
    run_until(dismissed + 2.9);
    EXPECT_FALSE(panel->active_self());
    // After the third message there is no message 4, and message(4) would index past the end of
    // Instruction.
    if (number < 3) {
      EXPECT_FALSE(message(number + 1));
    }
    EXPECT_EQ(checks->checks(), 0);
    run_until(dismissed + 3.1);
    if (number < 3) {
      EXPECT_TRUE(panel->active_self());
      EXPECT_TRUE(message(number + 1));
      EXPECT_TRUE(tutorial->nextMsg);
      EXPECT_EQ(checks->checks(), 0);
    } else {
      EXPECT_FALSE(panel->active_self()) << "nothing more is shown";
      EXPECT_EQ(checks->checks(), 1);
    }
  }
  // More time passes to show that the level check is not reported again.
  run_s(5);
  EXPECT_EQ(checks->checks(), 1);
}

TEST_F(Tutorial, ASingleMessageReportsThreeSecondsAfterItIsDismissed) {
  build(1);
  tutorial->ShowInstruction(1);
  run_s(2.9);
  EXPECT_EQ(checks->checks(), 0);
  run_s(0.2);
  EXPECT_EQ(checks->checks(), 1);
}

struct PressCase {
  const char* name;
  std::vector<int> presses;  // in one frame, before the pause ends
  int dismissed;             // how many messages end up hidden
};

class Presses : public Tutorial, public ::testing::WithParamInterface<PressCase> {};

TEST_P(Presses, UnexpectedPressesAreIgnored) {
  build(3);
  for (int p : GetParam().presses) tutorial->ShowInstruction(p);
  // x is the number of the message expected next. With presses {1, 2} the first moves x to 2; the
  // second names message 2 during the pause and is ignored, so x stays 2 and one message is
  // dismissed.
  EXPECT_EQ(tutorial->x, GetParam().dismissed + 1);
  EXPECT_EQ(message(1), GetParam().dismissed == 0);
  // After the pause message 2 is visible only if message 1 was dismissed and the early press did
  // not hide it.
  run_s(3.1);
  EXPECT_EQ(message(2), GetParam().dismissed == 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, Presses,
                         ::testing::Values(PressCase{"SameButtonTwice", {1, 1}, 1},
                                           PressCase{"NextButtonDuringThePause", {1, 2}, 1},
                                           PressCase{"WrongNumber", {2}, 0}, PressCase{"Zero", {0}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tutorial, DismissingInAPausedGameRestoresNormalSpeedAndTheNextMessageStillComes) {
  build(2);
  engine().set_time_scale(0);
  tutorial->ShowInstruction(1);
  // run_s below needs this: at time scale 0 run_until reports a failure and returns at once.
  EXPECT_EQ(engine().time_scale(), 1.0f);
  run_s(3.1);
  EXPECT_TRUE(message(2));
}

TEST_F(Tutorial, NoMessagesWarnsInsteadOfReadingOutside) {
  build(0);
  tutorial->ShowInstruction(1);
  run_s(3.1);
  EXPECT_EQ(checks->checks(), 0);
  // The count covers the whole test: the first frame, the press and the wait together.
  EXPECT_EQ(warnings_with("GameTutorial.Instruction"), 3);
}

}  // namespace
