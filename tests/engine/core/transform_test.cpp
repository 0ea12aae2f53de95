#include <gtest/gtest.h>

#include "engine/engine.h"

using namespace rw;

namespace {
void expect_near(Vec3 a, Vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST(Transform, YawTurnsForwardTowardsRightAndPitchLooksDown) {
  expect_near(Quat::euler(0, 90, 0) * Vec3::forward(), {1, 0, 0});
  expect_near(Quat::euler(90, 0, 0) * Vec3::forward(), {0, -1, 0});
  // (pitch, yaw, 0): yaw about world up, then pitch about the turned right axis.
  Vec3 f = Quat::euler(30, 90, 0) * Vec3::forward();
  expect_near(f, {std::cos(30 * kDegToRad), -std::sin(30 * kDegToRad), 0});
}

TEST(Transform, EulerAnglesReadBackAsTheyWereSet) {
  const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {0, 359, 0}, {45, 180, 0}, {300, 10, 5}, {0, 0, 270}};
  for (Vec3 c : cases) {
    Vec3 back = Quat::euler(c).euler_angles();
    expect_near(back, c, 2e-3f);
  }
}

TEST(Transform, ChildWorldPoseFollowsTheParent) {
  Engine e;
  GameObject* p = e.create_object("P");
  GameObject* c = e.create_object("C", p);
  p->transform().set_local_position({10, 0, 0});
  p->transform().set_local_rotation(Quat::euler(0, 90, 0));
  p->transform().set_local_scale({2, 2, 2});
  c->transform().set_local_position({0, 0, 1});
  expect_near(c->transform().position(), {12, 0, 0});
  c->transform().set_position({10, 5, 0});
  expect_near(c->transform().position(), {10, 5, 0});
  expect_near(c->transform().local_position(), {0, 2.5f, 0});
}

TEST(Transform, LookAtPointsForwardAtTheTargetWithWorldUp) {
  Engine e;
  GameObject* o = e.create_object("Arrow");
  o->transform().set_position({1, 2, 3});
  o->transform().look_at({1, 2, 13});
  expect_near(o->transform().forward(), {0, 0, 1});
  o->transform().look_at({-9, 2, 3});
  expect_near(o->transform().forward(), {-1, 0, 0});
  expect_near(o->transform().up(), {0, 1, 0});
}

TEST(SmoothDampAngle, TurnsThroughTheSmallerAngleWithoutOvershoot) {
  float angle = 350, velocity = 0;
  float target = 80;  // 90 degrees to the right through 0
  float prev = angle;
  for (int i = 0; i < 600; ++i) {
    angle = smooth_damp_angle(angle, target, velocity, 0.3f, 1.0f / 60.0f);
    float progressed = delta_angle(350, angle);
    EXPECT_GE(progressed + 1e-3f, delta_angle(350, prev));
    EXPECT_LE(progressed, 90.0f + 1e-3f);
    prev = angle;
  }
  EXPECT_NEAR(delta_angle(angle, target), 0, 1e-2);
}

TEST(Transform, WorldPoseGivesExactlyTheSeparateWorldValues) {
  Engine e;
  GameObject* root = e.create_object("Root");
  root->transform().set_local_position({1, 2, 3});
  root->transform().set_local_euler_angles({10, 40, 0});
  root->transform().set_local_scale({2, 2, 2});
  GameObject* mid = e.create_object("Mid", root);
  mid->transform().set_local_position({0.5f, 0, -4});
  mid->transform().set_local_euler_angles({0, -75, 20});
  mid->transform().set_local_scale({1, 0.5f, 3});
  GameObject* leaf = e.create_object("Leaf", mid);
  leaf->transform().set_local_position({3, 1, 0.25f});
  leaf->transform().set_local_euler_angles({5, 0, 90});
  for (const GameObject* o : {root, mid, leaf}) {
    const Transform& t = o->transform();
    const Transform::Pose pose = t.world_pose();
    const Vec3 p = t.position(), s = t.lossy_scale();
    const Quat q = t.rotation();
    EXPECT_EQ(pose.position.x, p.x);
    EXPECT_EQ(pose.position.y, p.y);
    EXPECT_EQ(pose.position.z, p.z);
    EXPECT_EQ(pose.rotation.x, q.x);
    EXPECT_EQ(pose.rotation.y, q.y);
    EXPECT_EQ(pose.rotation.z, q.z);
    EXPECT_EQ(pose.rotation.w, q.w);
    EXPECT_EQ(pose.scale.x, s.x);
    EXPECT_EQ(pose.scale.y, s.y);
    EXPECT_EQ(pose.scale.z, s.z);
  }
}
