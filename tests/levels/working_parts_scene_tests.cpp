// The machines' working parts in the game-play scene: each rests while its
// machine stands idle and moves while it works, driving or spraying.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/physics/physics.h"
#include "level_fixture.h"
#include "tasks/WorkingPart.h"

namespace {

using levels_test::kFrame_s;
using levels_test::LevelFixture;

struct WorkCase {
  const char* part;  // object name of the working part
  int level;         // whose vehicle carries it
  bool sprinkler;    // works while spraying; otherwise while driving
};
void PrintTo(const WorkCase& c, std::ostream* os) { *os << c.part; }

class WorkingParts : public LevelFixture, public ::testing::WithParamInterface<WorkCase> {
 protected:
  void frames_for(float seconds, bool throttle) {
    auto* controls = engine().find_all_with_tag("Player").at(0)->get_component<rw::VehicleController>();
    for (int i = 0; i < int(seconds / kFrame_s); ++i) {
      if (throttle) controls->set_input(1, 0, 0);
      game_->step(kFrame_s);
    }
  }
  WorkingPart* part() {
    rw::GameObject* vehicle = engine().find_all_with_tag("Player").at(0);
    std::vector<rw::GameObject*> stack{vehicle};
    while (!stack.empty()) {
      rw::GameObject* o = stack.back();
      stack.pop_back();
      if (o->name() == GetParam().part) return o->get_component<WorkingPart>();
      for (auto* c : o->children()) stack.push_back(c);
    }
    return nullptr;
  }
};

TEST_P(WorkingParts, RestWhileTheMachineStandsAndMoveWhileItWorks) {
  start_level(GetParam().level);
  WorkingPart* p = part();
  ASSERT_NE(p, nullptr) << GetParam().part << " is no working part of the level's vehicle";
  frames_for(1, false);
  EXPECT_EQ(p->work_fraction(), 0.0f) << "at rest while standing";
  if (GetParam().sprinkler) {
    rw::GameObject* spray = engine().find("WaterSpray");
    ASSERT_EQ(spray, nullptr) << "the spray is off at the start";
    ASSERT_NE(p->whileShown.get(), nullptr) << "wired to the tanker's spray";
    p->whileShown->set_active(true);  // as the sprinkler button shows it
    frames_for(1, false);
  } else {
    frames_for(2, true);
  }
  EXPECT_EQ(p->work_fraction(), 1.0f) << "in its work pose while working";
}

INSTANTIATE_TEST_SUITE_P(EveryMachine, WorkingParts,
                         ::testing::Values(WorkCase{"SprayRig", 2, true}, WorkCase{"ScreedRig", 3, false},
                                           WorkCase{"DrumFront", 4, false}, WorkCase{"NozzleCarriage", 5, false}),
                         [](const auto& info) { return std::string(info.param.part); });

}  // namespace
