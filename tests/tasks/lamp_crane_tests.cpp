// LampCrane: the lamp truck's crane carries each lamp to its place while the
// placement sequence runs, and is back at rest once it is done.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "task_fixture.h"
#include "tasks/LampCrane.h"
#include "tasks/Level6.h"

namespace {

// Runs one lamp placement through Level6 and checks that LampCrane's movement fits its timing.
// Each LampSpot gives the place and turn of the street lamp, and the fixture builds truck, crane
// and level around it. A press starts the sequence; the crane then has 2 s to bring the hanging
// lamp to the spot, where the street lamp takes its place, and returnSeconds to swing back. The
// tests sample the pose just before and after those moments, and once across a pause.
struct LampSpot {
  const char* label;
  rw::Vec3 position;  // of the street lamp, world
  float yaw_deg;      // of the street lamp
};
// gtest picks up this overload to print the parameter; without it a failure would show the struct
// as raw bytes.
void PrintTo(const LampSpot& s, std::ostream* os) { *os << s.label; }

/// The truck stands at the origin facing +z; its crane sits behind the cab,
/// its boom folded back over the bed, as the scene builds it.
class Crane : public TaskTest, public ::testing::WithParamInterface<LampSpot> {
 protected:
  // Links the parts to LampCrane and Level6 by hand, as the scene would. With one lamp, one point
  // and one street lamp, a single press is the whole task. The closing frame lets the components
  // start before a test reads the rest pose.
  void SetUp() override {
    controller();
    rw::GameObject* truck = object("Truck", {0, 0, 0});
    rw::GameObject* turret = part("Crane", truck, {0, 0.9f, 0.85f});
    pivot = part("CraneBoomPivot", turret, {0, 1.45f, 0});
    pivot->transform().set_local_euler_angles({-25, 0, 0});
    // Saved before LampCrane is added, so the final comparison is with the scene's own rotation
    // and not with one the crane has set.
    rest_rotation = pivot->transform().local_rotation();
    // The offset of -1.3 is half the length of 2.6, which puts one end of the boom at the pivot it
    // turns about.
    part("CraneBoom", pivot, {0, 0, -1.3f})->transform().set_local_scale({0.24f, 0.24f, 2.6f});
    rw::GameObject* inner = part("CraneBoomExtension", pivot);
    inner->transform().set_local_scale({0.16f, 0.16f, 2.4f});
    rw::GameObject* cable = part("CraneCable", turret);
    cable->transform().set_local_scale({0.03f, 1, 0.03f});
    rw::GameObject* hook = part("CraneHook", turret);
    hook->transform().set_local_scale({0.14f, 0.16f, 0.1f});
    hanging = part("HangingLamp", turret);
    hanging->set_active(false);
    crane = turret->add_component<LampCrane>();
    crane->boomPivot = pivot;
    crane->boomExtension = inner;
    crane->cable = cable;
    crane->hook = hook;
    crane->hangingLamp = hanging;

    level = object("Level6")->add_component<Level6>();
    lamp_button = button("LampBtn");
    level->lampBtn = lamp_button;
    level->truckLampParent = object("TruckLamps", {}, truck);
    level->truckLamp.emplace_back(object("TruckLamp0", {}, level->truckLampParent.get()));
    level->parkingPoints.emplace_back(object("Point0"));
    street = object("StreetLamp0", GetParam().position);
    street->transform().set_local_euler_angles({0, GetParam().yaw_deg, 0});
    street->transform().set_local_scale({1.4f, 1.4f, 1.4f});
    street->set_active(false);
    level->streetLamps.emplace_back(street);
    level->lampCrane = crane;
    lamp_button->onClick.add_listener([this] { level->LampPlacement(); });
    frame();
  }
  rw::GameObject* part(const std::string& name, rw::GameObject* parent, rw::Vec3 local = {}) {
    rw::GameObject* o = object(name, {}, parent);
    o->transform().set_local_position(local);
    return o;
  }
  // A press hides the button, so it is shown before the click. The returned time is the zero point
  // for the 2 s to the placement.
  double press() {
    lamp_button->game_object().set_active(true);
    lamp_button->click();
    return engine().time_s();
  }
  // Leaves out the height, because the hook hangs above the spot it has to reach.
  static float flat_distance(rw::Vec3 a, rw::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

  rw::GameObject* pivot = nullptr;
  rw::GameObject* hanging = nullptr;
  rw::GameObject* street = nullptr;
  rw::Quat rest_rotation;
  LampCrane* crane = nullptr;
  Level6* level = nullptr;
  rw::Button* lamp_button = nullptr;
};

TEST_P(Crane, SwingsTheHangingLampOntoTheSpotWhereTheStreetLampAppearsAndReturnsToRest) {
  const LampCrane::Pose rest = crane->rest_pose();
  EXPECT_NEAR(rest.pitch_deg, -25, 1e-3) << "the rest pose is the scene's";
  EXPECT_FALSE(crane->moving());
  EXPECT_FALSE(hanging->active_self());

  const double pressed = press();
  run_until(pressed + 1.0);
  ASSERT_TRUE(crane->moving());
  EXPECT_TRUE(hanging->active_self()) << "a lamp hangs from the hook";
  EXPECT_GT(crane->pose().pitch_deg - rest.pitch_deg, 30) << "the boom rises";
  EXPECT_GT(crane->pose().extension_m, 0.5f) << "and reaches out";

  // Only 0.04 s before the swap at 2 s: the crane must have arrived, and the hanging lamp is still
  // there to compare with the street lamp that replaces it.
  run_until(pressed + 1.96);
  EXPECT_FALSE(street->active_self());
  EXPECT_LT(flat_distance(crane->hook_position(), street->transform().position()), 0.3f)
      << "the hook hangs over the lamp's place";
  const rw::Vec3 base = hanging->transform().position();
  EXPECT_LT(flat_distance(base, street->transform().position()), 0.3f);
  EXPECT_NEAR(base.y, street->transform().position().y, 0.15f) << "lowered onto its base";
  EXPECT_LT(rw::angle_between(hanging->transform().rotation(), street->transform().rotation()), 0.5f)
      << "turned as the lamp it becomes";

  run_until(pressed + 2.1);
  EXPECT_TRUE(street->active_self());
  EXPECT_FALSE(hanging->active_self()) << "let go as the street lamp stands";
  EXPECT_TRUE(crane->moving()) << "still swinging back";

  // The way back starts at 2 s and takes returnSeconds, with 0.1 s as margin. The pose is compared
  // exactly, so the crane has to end on its rest values and not merely near them.
  run_until(pressed + 2.0 + crane->returnSeconds + 0.1);
  EXPECT_FALSE(crane->moving());
  EXPECT_EQ(crane->pose().pitch_deg, rest.pitch_deg);
  EXPECT_EQ(crane->pose().slew_deg, rest.slew_deg);
  EXPECT_EQ(crane->pose().extension_m, 0.0f);
  EXPECT_LT(rw::angle_between(pivot->transform().local_rotation(), rest_rotation), 1e-3f);
}

TEST_P(Crane, StandsStillWhileTheGameIsPausedAndFinishesAfter) {
  const double pressed = press();
  run_until(pressed + 0.8);
  // Caught in mid-swing, 0.8 s into the 2 s carry, so any movement in the 30 paused frames would
  // alter the pose.
  const LampCrane::Pose held = crane->pose();
  engine().set_time_scale(0);
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_EQ(crane->pose().pitch_deg, held.pitch_deg);
  EXPECT_EQ(crane->pose().slew_deg, held.slew_deg);
  engine().set_time_scale(1);
  // 0.8 s had passed before the pause, which leaves 1.2 s to the placement, then the return and
  // 0.2 s of margin.
  run_s(1.2 + crane->returnSeconds + 0.2);
  EXPECT_FALSE(crane->moving());
  EXPECT_TRUE(street->active_self());
}

// The crane stands at z = 0.85, so these spots are about 6.0, 7.1 and 7.2 m away in three
// different directions. The yaws differ as well, so the lamp's own turn can't match by chance.
const LampSpot kSpots[] = {
    {"RightOfTheTruck", {6, 0, 0.5f}, -90},
    {"BehindOnTheLeft", {-4, 0, -5}, 30},
    {"AheadOnTheRight", {5, 0, 6}, 180},
};
// The label becomes part of the test's name, where gtest accepts no spaces, so it has to be one
// word.
INSTANTIATE_TEST_SUITE_P(LampPlaces, Crane, ::testing::ValuesIn(kSpots),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
