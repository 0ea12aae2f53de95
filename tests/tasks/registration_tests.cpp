// register_tasks_classes: the names and operations scene data and buttons use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/registry.h"
#include "task_fixture.h"
#include "tasks/GameTutorial.h"

namespace {

struct ClassOps {
  const char* name;
  std::vector<std::pair<const char*, rw::ArgKind>> operations;
};

TEST(TaskRegistration, EveryTaskClassIsRegisteredWithItsButtonOperations) {
  register_tasks_classes();
  const std::vector<ClassOps> classes = {
      {"Player", {{"EnableArrow", rw::ArgKind::None}}},
      {"ParkingPoint", {}},
      {"DirectionalArrow", {}},
      {"CollideWithRoadPatch", {}},
      {"ContructionArea", {{"WaterSplitterMethod", rw::ArgKind::None}}},
      {"Level2", {{"UnloadTruck", rw::ArgKind::None}}},
      {"Testing", {{"ReverseAnimattion", rw::ArgKind::None}}},
      {"Level6", {{"LampPlacement", rw::ArgKind::None}}},
      {"VehicleChainRotation",
       {{"ForwardDown", rw::ArgKind::None},
        {"ForwardUp", rw::ArgKind::None},
        {"BackWardDown", rw::ArgKind::None},
        {"BackWardUp", rw::ArgKind::None}}},
      {"MoveTextureUV", {}},
      {"VehicleCamera", {{"CameraSwitch", rw::ArgKind::None}, {"CamSwitch", rw::ArgKind::None}}},
      {"MainCamera", {}},
      {"GameTutorial", {{"ShowInstruction", rw::ArgKind::Int}}},
      {"ObjectRotator", {}},
      {"RotatableObject", {}},
  };
  for (const auto& c : classes) {
    const rw::ClassInfo* info = rw::Registry::global().find(c.name);
    ASSERT_NE(info, nullptr) << c.name;
    EXPECT_EQ(info->operations.size(), c.operations.size()) << c.name;
    for (const auto& [op, kind] : c.operations) {
      const rw::OperationInfo* found = info->operation(op);
      ASSERT_NE(found, nullptr) << c.name << "." << op;
      EXPECT_EQ(found->arg, kind) << c.name << "." << op;
      EXPECT_FALSE(found->host_callable) << c.name << "." << op;
    }
  }
  EXPECT_EQ(rw::Registry::global().find("ContructionArea")->operation("ButtonCase"), nullptr) << "code-only";
}

TEST_F(TaskTest, AWiredButtonReachesATaskOperationWithItsArgument) {
  auto* tutorial_object = object("Tutorial");
  tutorial_object->add_component<GameTutorial>();
  frame();
  EXPECT_TRUE(tutorial_object->send_message("ShowInstruction", rw::Arg(int32_t(1))));
  EXPECT_EQ(tutorial_object->get_component<GameTutorial>()->x, 2);
}

}  // namespace
