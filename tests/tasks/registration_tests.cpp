// register_tasks_classes: the names and operations scene data and buttons use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/registry.h"
#include "engine/scene_data.h"
#include "task_fixture.h"
#include "tasks/CollideWithRoadPatch.h"
#include "tasks/GameTutorial.h"
#include "tasks/ObjectRotator.h"
#include "tasks/Player.h"
#include "tasks/VehicleCamera.h"

namespace {

// Checks the names through which scene data and buttons reach the task classes. One test compares
// the global registry with a table of ClassOps rows, one sends an operation by name as a wired
// button would, and one builds a scene from JSON and reads the component fields back. A renamed
// class, operation or field fails here, although code that uses the C++ members directly would
// still compile after a matching rename.
struct ClassOps {
  const char* name;
  std::vector<std::pair<const char*, rw::ArgKind>> operations;
};

TEST(TaskRegistration, EveryTaskClassIsRegisteredWithItsButtonOperations) {
  // This is a plain TEST without the fixture, so it has to register the classes itself.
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
    // Stops the test on a missing class, because info is dereferenced on the next line.
    ASSERT_NE(info, nullptr) << c.name;
    // Comparing the counts also catches an operation that is registered but absent from the table;
    // the loop below finds only missing ones.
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
  // The int32_t argument matches the Int kind registered for ShowInstruction. Accepting message 1
  // moves x from 1 to 2, which proves that the number arrived.
  EXPECT_TRUE(tutorial_object->send_message("ShowInstruction", rw::Arg(int32_t(1))));
  EXPECT_EQ(tutorial_object->get_component<GameTutorial>()->x, 2);
}

}  // namespace

namespace {

TEST_F(TaskTest, SceneDataSetsTheTaskFieldsByTheirNames) {
  // References use ids, not names: m0 and m1 share the name ParkingPoint, yet arrowPointing must
  // receive both. The field keys are spelled exactly like the C++ members.
  const nlohmann::json doc = nlohmann::json::parse(R"({
    "name": "Level",
    "assets": {"materials": {"road": {"texture": "Asphalt"}}},
    "objects": [
      {"id": "m0", "name": "ParkingPoint"},
      {"id": "m1", "name": "ParkingPoint"},
      {"id": "arrow", "name": "Arrow"},
      {"id": "truck", "name": "Truck1", "tag": "Player", "active": false,
       "components": [{"class": "Player", "fields": {"distance": 8, "height": 2.5, "cameraAngle": 15,
                                                      "arrowPointing": ["m0", "m1"], "arrow": "arrow"}},
                      {"class": "CollideWithRoadPatch", "fields": {"patchParent": "arrow", "newRoadMaterial": "road"}}]},
      {"id": "cam", "name": "Camera",
       "components": [{"class": "VehicleCamera", "fields": {"lineOfSightMask": [8, 9], "smooth": 0.5,
                                                             "cameraSwitchView": ["m0"]}}]},
      {"id": "fan", "name": "Fan",
       "components": [{"class": "ObjectRotator", "fields": {"RotateAxis": "Z", "RotarSpeed": -45}}]}
    ]})");
  rw::SceneEntry entry;
  entry.name = "Level";
  // The lambda captures doc by value, so the entry keeps its own copy of the data for whenever the
  // scene is built.
  entry.build = [doc](rw::Engine& e) {
    std::string error;
    const bool built = rw::build_scene(e, doc, "level.json", error);
    EXPECT_TRUE(built) << error;
    return built;
  };
  engine().add_scene(entry);
  // Index 0 is the scene just added, the first one in this fresh engine.
  ASSERT_TRUE(engine().load_scene_now(0));

  // The truck is marked inactive in the data, hence find_any here, while the active camera and fan
  // are looked up with find.
  rw::GameObject* truck = engine().find_any("Truck1");
  auto* player = truck->get_component<Player>();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->distance, 8.0f);
  EXPECT_EQ(player->cameraAngle, 15.0f);
  ASSERT_EQ(player->arrowPointing.size(), 2u);
  EXPECT_EQ(player->arrow->name(), "Arrow");
  EXPECT_EQ(truck->get_component<CollideWithRoadPatch>()->newRoadMaterial->texture, "Asphalt");
  auto* follower = engine().find("Camera")->get_component<VehicleCamera>();
  // The list of layer numbers becomes a bit mask: [8, 9] gives 256 + 512 = 768.
  EXPECT_EQ(follower->lineOfSightMask, (1u << 8) | (1u << 9));
  EXPECT_EQ(follower->smooth, 0.5f);
  EXPECT_EQ(follower->cameraSwitchView.size(), 1u);
  auto* fan = engine().find("Fan")->get_component<ObjectRotator>();
  // The axis is written as text in the data and arrives as the enum value.
  EXPECT_EQ(fan->RotateAxis, Axis::Z);
  EXPECT_EQ(fan->RotarSpeed, -45.0f);
}

}  // namespace
