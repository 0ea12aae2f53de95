// The six machines as scene data: each is built from parts that read as its
// real counterpart (cab, glass, lights, mirrors, its working parts), its
// wheels or drums are round children that roll on the ground, and its parts
// differ in material.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/components/mesh_renderer.h"
#include "engine/physics/steered_wheel.h"
#include "level_fixture.h"
#include "play/ZEP_GameController.h"

namespace {

using levels_test::LevelFixture;

// One row of the table that drives the suite. The rolling count must match exactly, while the
// parts are a minimum: a machine may have more.
struct MachineCase {
  size_t player;  // index in the controller's Players
  // Also becomes the test name's suffix, so it must be unique and hold only letters and digits.
  const char* label;
  int rolling;  // wheels or drums
  std::vector<std::string> parts;
};

// Must stay above kMachines, whose initialiser copies this list through truck_and; within one file
// such objects are built in order of definition.
const std::vector<std::string> kTruckParts = {"Cab",     "Windscreen", "SideWindow", "Mirror",  "Headlight",
                                              "TailLight", "Bumper",   "Arch",       "WheelFL", "WheelFR"};

// GoogleTest finds this by argument lookup, so it has to stay in the same namespace as
// MachineCase.
void PrintTo(const MachineCase& c, std::ostream* os) { *os << c.label; }

// Works on a copy, leaving the shared list as it is: two extras on the ten common names give
// twelve.
std::vector<std::string> truck_and(std::vector<std::string> extra) {
  std::vector<std::string> out = kTruckParts;
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

const MachineCase kMachines[] = {
    {0, "Pickup", 4, truck_and({"BedWall", "Tailgate"})},
    {1, "Tanker", 6, truck_and({"Tank", "SprayBar", "SprayNozzle"})},
    {2, "Paver", 0, {"Cab", "Windscreen", "Mirror", "Headlight", "TailLight", "Hopper", "Screed", "TrackL", "TrackR"}},
    {3, "Roller", 2, {"Cab", "Windscreen", "Mirror", "Headlight", "TailLight", "DrumFront", "DrumRear"}},
    {4, "MarkingTruck", 4, truck_and({"PaintTank", "Nozzle"})},
    {5, "LampTruck", 4, truck_and({"Crane", "CraneBoom", "CraneHook", "LoadedLamp"})},
};

// SetUp finds the machine's root and body. Its fatal checks keep a test body from running after a
// failure, so the tests use both pointers without checking them again.
class Machine : public LevelFixture, public ::testing::WithParamInterface<MachineCase> {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    start_level(1);
    rw::GameObject* gc = engine().find_with_tag("GameController");
    ASSERT_NE(gc, nullptr);
    auto* controller = gc->get_component<ZEP_GameController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_GT(controller->Players.size(), GetParam().player);
    root_ = controller->Players[GetParam().player].get();
    ASSERT_NE(root_, nullptr);
    body_ = nullptr;
    // Looks at direct children only, for the root's own name with "Body" added.
    for (auto* c : root_->children())
      if (c->name() == root_->name() + "Body") body_ = c;
    ASSERT_NE(body_, nullptr) << root_->name();
  }
  // Walks the tree with an explicit stack and includes the starting object itself.
  static std::vector<rw::GameObject*> below(rw::GameObject* o) {
    std::vector<rw::GameObject*> out, stack{o};
    while (!stack.empty()) {
      rw::GameObject* x = stack.back();
      stack.pop_back();
      out.push_back(x);
      for (auto* c : x->children()) stack.push_back(c);
    }
    return out;
  }
  // Goes by prefix, so "WheelFL" and "DrumRear" count but "TrackL" does not, which is why the
  // paver's row expects 0.
  static bool rolls(const std::string& name) { return name.starts_with("Wheel") || name.starts_with("Drum"); }
  rw::GameObject* root_ = nullptr;
  rw::GameObject* body_ = nullptr;
};

TEST_P(Machine, HasEveryNamedPartOfItsKind) {
  // A set, because parts such as mirrors may repeat and only their presence matters. The walk
  // starts at the root, so parts outside the body count too.
  std::set<std::string> names;
  for (auto* o : below(root_)) names.insert(o->name());
  for (const std::string& p : GetParam().parts) EXPECT_TRUE(names.count(p)) << GetParam().label << " lacks " << p;
}

TEST_P(Machine, WheelsAreRoundRollingChildrenOfTheBodyStandingOnTheGround) {
  int rolling = 0;
  for (auto* o : below(body_)) {
    if (!rolls(o->name())) continue;
    ++rolling;
    // A wheel nested deeper would also take on the scale of whatever part lies between it and the
    // body.
    EXPECT_EQ(o->parent(), body_) << o->name();
    auto* mesh = o->get_component<rw::MeshRenderer>();
    ASSERT_NE(mesh, nullptr) << o->name();
    // Only the Wheel shape turns with the distance covered.
    EXPECT_EQ(mesh->shape(), "Wheel") << o->name();
    const rw::Vec3 s = o->transform().local_scale();
    // x is the width and may differ; y and z are the diameter.
    EXPECT_FLOAT_EQ(s.y, s.z) << o->name() << " is not round";
    // The centre must sit half a diameter above the body's origin: a wheel 0.8 across needs a
    // local height of 0.4.
    EXPECT_NEAR(o->transform().local_position().y - s.y / 2, 0.0f, 1e-4f) << o->name() << " floats or sinks";
    // Front wheels steer; rear wheels and drums do not.
    EXPECT_EQ(o->get_component<rw::SteeredWheel>() != nullptr, o->name().starts_with("WheelF")) << o->name();
  }
  // Catches missing rear wheels, which the part lists do not name, and a loop that matched
  // nothing.
  EXPECT_EQ(rolling, GetParam().rolling) << GetParam().label;
  // The body itself stays unscaled so that its wheels stay round.
  const rw::Vec3 bs = body_->transform().local_scale();
  EXPECT_EQ(bs.x, 1.0f);
  EXPECT_EQ(bs.y, 1.0f);
  EXPECT_EQ(bs.z, 1.0f);
}

TEST_P(Machine, PartsDifferInMaterialWithGlassAndLitLamps) {
  // Compared by address, so two separate materials of the same colour count as two.
  std::set<const rw::Material*> materials;
  bool glass = false, lit_headlight = false, lit_taillight = false;
  for (auto* o : below(body_)) {
    auto* mesh = o->get_component<rw::MeshRenderer>();
    if (!mesh || !mesh->material()) continue;
    materials.insert(mesh->material().get());
    if (mesh->secondary_material()) materials.insert(mesh->secondary_material().get());
    if (o->name() == "Windscreen") {
      // The three channels are summed: 0.3, 0.35 and 0.4 make 1.05 and pass. The flag starts
      // false, so a machine without a windscreen fails.
      const rw::Color c = mesh->material()->color;
      // Glass reads darker than the bright paint and lamps around it.
      glass = c.r + c.g + c.b < 1.2f && !mesh->material()->emissive;
    }
    if (o->name() == "Headlight") lit_headlight = mesh->material()->emissive;
    // A tail light must both glow and have a strong red channel.
    if (o->name() == "TailLight") lit_taillight = mesh->material()->emissive && mesh->material()->color.r > 0.6f;
  }
  EXPECT_GE(materials.size(), 5u) << GetParam().label;
  EXPECT_TRUE(glass) << GetParam().label;
  EXPECT_TRUE(lit_headlight) << GetParam().label;
  EXPECT_TRUE(lit_taillight) << GetParam().label;
}

INSTANTIATE_TEST_SUITE_P(EveryMachine, Machine, ::testing::ValuesIn(kMachines),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
