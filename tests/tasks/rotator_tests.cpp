// ObjectRotator and RotatableObject: decorative props turning every frame.
#include <gtest/gtest.h>

#include "engine/math.h"
#include "task_fixture.h"
#include "tasks/ObjectRotator.h"
#include "tasks/RotatableObject.h"

namespace {

// Steps two kinds of turning props and compares their rotation with rate times game time.
// ObjectRotator keeps a running angle in rotateDegree and applies it to one Euler axis, while
// RotatableObject multiplies small turns onto the current rotation each frame. The tests set the
// rates before the first frame and then read the angle or the transform back.
TEST_F(TaskTest, AnObjectRotatorOnYMakesOneTurnInFourSecondsAndKeepsXAndZ) {
  rw::GameObject* sign = object("Sign");
  sign->transform().set_local_euler_angles({10, 30, 5});
  auto* rotator = sign->add_component<ObjectRotator>();
  rotator->RotateAxis = Axis::Y;
  rotator->RotarSpeed = 90;
  frame();  // start takes the angles; its first update turns by one frame
  EXPECT_NEAR(rotator->OriginalRotate.x, 10, 1e-3f);
  EXPECT_NEAR(rotator->OriginalRotate.y, 30, 1e-3f);
  EXPECT_NEAR(rotator->OriginalRotate.z, 5, 1e-3f);
  for (int i = 0; i < 50; ++i) {
    frame();
    const rw::Vec3 e = sign->transform().local_euler_angles();
    EXPECT_NEAR(e.x, 10, 1e-2f);
    EXPECT_NEAR(e.z, 5, 1e-2f);
    // The two angles may differ by whole turns, so their shortest difference is compared rather
    // than the raw values.
    EXPECT_NEAR(rw::delta_angle(e.y, rotator->rotateDegree), 0, 1e-2f);
  }
  // 90 degrees per second for 4 s is 360. The angle counts from 0, not from the sign's original 30
  // on Y.
  run_until(4.0);
  EXPECT_NEAR(rw::delta_angle(0, rotator->rotateDegree), 0, 0.1f) << "one full turn back near the start";
}

TEST_F(TaskTest, ANegativeRotatorSpeedRunsTowardsMinus360AndWrapsThere) {
  auto* rotator = object("Fan")->add_component<ObjectRotator>();
  rotator->RotateAxis = Axis::Z;
  rotator->RotarSpeed = -180;
  frame();
  run_until(1.0);
  EXPECT_NEAR(rotator->rotateDegree, -180, 0.1f);
  float lowest = 0;
  // At 1.9 s the angle is about -180 * 1.9 = -342, still short of the wrap.
  run_until(1.9);
  lowest = rotator->rotateDegree;
  EXPECT_LT(lowest, -300);
  // At 2.1 s the unwrapped angle would be -378; adding 360 leaves about -18, inside the range
  // checked below.
  run_until(2.1);
  EXPECT_LE(rotator->rotateDegree, 0);
  EXPECT_GT(rotator->rotateDegree, -60) << "wrapped past -360 back towards 0";
}

TEST_F(TaskTest, AnUnknownRotatorAxisValueSpinsAboutX) {
  rw::GameObject* prop = object("Prop");
  auto* rotator = prop->add_component<ObjectRotator>();
  rotator->RotateAxis = static_cast<Axis>(7);
  rotator->RotarSpeed = 45;
  frame();
  run_until(1.0);
  EXPECT_NEAR(prop->transform().local_euler_angles().x, 45, 0.5f);
}

TEST_F(TaskTest, ARotatableObjectWithOnlyNegativeRatesDoesNotTurn) {
  rw::GameObject* prop = object("Prop");
  auto* turner = prop->add_component<RotatableObject>();
  // A negative rate alone does not start the turning; the next test adds a positive angleY, and
  // then this same negative rate takes effect.
  turner->angleX = -10;
  run_s(1);
  EXPECT_EQ(turner->thistransform, &prop->transform());
  EXPECT_EQ(prop->transform().local_rotation(), rw::Quat::identity());
}

TEST_F(TaskTest, ARotatableObjectTurnsAboutUpThenForwardThenRightWithNegativeRatesBackwards) {
  rw::GameObject* prop = object("Prop");
  auto* turner = prop->add_component<RotatableObject>();
  turner->angleX = -10;
  turner->angleY = 5;
  frame();
  const rw::Quat start = prop->transform().local_rotation();
  frame();
  const float dt = kFrame_s;
  // Quaternion products depend on their order, so the factors must stand as the component applies
  // them. One frame turns 5 * 0.02 = 0.1 degrees about up and -0.2 about forward; angleX belongs
  // to the forward axis.
  const rw::Quat expected = start * rw::Quat::angle_axis(5 * dt, rw::Vec3::up()) *
                            rw::Quat::angle_axis(-10 * dt, rw::Vec3::forward()) *
                            rw::Quat::angle_axis(0, rw::Vec3::right());
  EXPECT_NEAR(rw::angle_between(prop->transform().local_rotation(), expected), 0, 1e-3f);
  run_s(2);
  const rw::Vec3 up = prop->transform().up();
  EXPECT_GT(up.x, 0.05f) << "rolled about the forward axis, backwards";
  EXPECT_GT(std::abs(prop->transform().forward().x), 0.05f) << "turned about the up axis";
}

TEST_F(TaskTest, RotatorsStandStillAtTimeScaleZero) {
  auto* rotator = object("Sign")->add_component<ObjectRotator>();
  rotator->RotarSpeed = 90;
  rw::GameObject* prop = object("Prop");
  prop->add_component<RotatableObject>()->angleY = 30;
  run_s(0.5);
  engine().set_time_scale(0);
  const float degree = rotator->rotateDegree;
  const rw::Quat held = prop->transform().local_rotation();
  // Frames are stepped directly because run_s waits for game time, which stands still at scale 0.
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(rotator->rotateDegree, degree);
  EXPECT_EQ(prop->transform().local_rotation(), held);
}

}  // namespace
