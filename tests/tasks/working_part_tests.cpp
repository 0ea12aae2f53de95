// WorkingPart: a machine part eases into its work pose while its machine
// works (a shown object, or the vehicle driving), shakes while it works, and
// returns exactly to the scene's pose when the work stops.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "task_fixture.h"
#include "tasks/WorkingPart.h"

namespace {

// Rest is away from the origin, so a part that returned to zero instead of its scene pose would
// fail the exact comparisons.
const rw::Vec3 kRest{0, 0.42f, -2.95f};
const rw::Vec3 kOffset{0, -0.14f, -0.1f};

class Part : public TaskTest {
 protected:
  Part() {
    rw::GameObject* body = object("Body");
    spray = object("WaterSpray", {}, body);
    spray->set_active(false);
    rw::GameObject* rig = object("SprayRig", kRest, body);
    part = rig->add_component<WorkingPart>();
    part->workOffset = kOffset;
    part->workAngles = {-25, 0, 0};
    part->easeSeconds = 0.5f;
    frame();
  }
  rw::Vec3 position() const { return part->transform().local_position(); }
  // An unsigned angle from identity, so the -25 degree work pitch reads as 25.
  float turned_deg() const { return rw::angle_between(part->transform().local_rotation(), rw::Quat::identity()); }

  rw::GameObject* spray = nullptr;
  WorkingPart* part = nullptr;
};

TEST_F(Part, EasesIntoItsWorkPoseWhileTheObjectIsShownAndBackExactlyAfter) {
  part->whileShown = spray;
  run_s(1);
  EXPECT_EQ(part->work_fraction(), 0.0f);
  EXPECT_EQ(position(), kRest);

  spray->set_active(true);
  // Half of the 0.5 s ease; the wide 0.3 to 0.7 band leaves room for the easing curve and frame
  // steps. The next run brings the total to 0.75 s, past the end.
  run_s(0.25);
  EXPECT_GT(part->work_fraction(), 0.3f);
  EXPECT_LT(part->work_fraction(), 0.7f);
  run_s(0.5);
  EXPECT_EQ(part->work_fraction(), 1.0f);
  // Fully eased, y is 0.42 - 0.14 = 0.28 and z is -2.95 - 0.1 = -3.05.
  EXPECT_NEAR(position().y, kRest.y + kOffset.y, 1e-5f);
  EXPECT_NEAR(position().z, kRest.z + kOffset.z, 1e-5f);
  EXPECT_NEAR(turned_deg(), 25, 0.01f);

  spray->set_active(false);
  run_s(0.75);
  EXPECT_EQ(part->work_fraction(), 0.0f);
  EXPECT_EQ(position(), kRest);
  EXPECT_LT(turned_deg(), 1e-3f);
}

struct SpeedCase {
  const char* label;
  float km_h;
  bool works;
};
// GoogleTest finds this by argument-dependent lookup and prints the label instead of the struct's
// raw bytes.
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.label; }

class Driving : public Part, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(Driving, WorksFromItsSpeedOnEitherWayAndShakesOnlyThen) {
  part->whileMovingKmH = 2;
  part->shakeMetres = 0.015f;
  part->shakeHz = 12;
  gm().vehicleSpeed = GetParam().km_h;
  // Outlasts the 0.5 s ease, so the travel measured below comes from the shake and not from the
  // move into the work pose.
  run_s(1);
  EXPECT_EQ(part->working(), GetParam().works);
  // Inverted extremes let the first sampled frame set both.
  float low = 1e9f, high = -1e9f;
  for (int i = 0; i < 20; ++i) {
    frame();
    low = std::min(low, position().y);
    high = std::max(high, position().y);
  }
  if (GetParam().works) {
    EXPECT_GT(high - low, 0.01f) << "shaking";
  } else {
    EXPECT_EQ(high, low);
    EXPECT_EQ(position(), kRest);
  }
}

// Labels become test name suffixes, so they must be unique and alphanumeric. Reversing at -5 works
// because speed counts by magnitude against the threshold of 2.
INSTANTIATE_TEST_SUITE_P(Speeds, Driving,
                         ::testing::Values(SpeedCase{"Standing", 0, false}, SpeedCase{"Creeping", 1.5f, false},
                                           SpeedCase{"Driving", 12, true}, SpeedCase{"Reversing", -5, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Part, HoldsStillWhileTheGameIsPaused) {
  part->whileShown = spray;
  spray->set_active(true);
  // Stops mid-ease, 0.2 s into 0.5 s; at either end the fraction would hold still even without a
  // pause.
  run_s(0.2);
  const float held = part->work_fraction();
  engine().set_time_scale(0);
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_EQ(part->work_fraction(), held);
}

}  // namespace
