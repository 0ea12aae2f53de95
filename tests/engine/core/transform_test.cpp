/*
 * Checks rotations, angle smoothing and the world poses of objects under a parent. The first tests
 * compare with values worked out by hand, within a tolerance. The later ones ask for exact
 * equality, since a world pose can be had in several ways (separate getters, world_pose,
 * world_pose_under and poses_under) and these have to agree to the last digit. Their expected
 * values are built with the plain vector and quaternion operators or recomputed from the root
 * down.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
  // Pitch alone turns forward into (0, -0.5, 0.866); the yaw of 90 then carries the z part over to
  // x, giving (0.866, -0.5, 0).
  expect_near(f, {std::cos(30 * kDegToRad), -std::sin(30 * kDegToRad), 0});
}

TEST(Transform, EulerAnglesReadBackAsTheyWereSet) {
  // Angles are expected back between 0 and 360, so 300 must not be read as -60. Every pitch here
  // is within 90 degrees of level. A pitch of 120 would be the same rotation as (60, 180, 180),
  // and that set could be the one read back.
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
  // The child's (0, 0, 1) is scaled to (0, 0, 2), turned by the yaw to (2, 0, 0) and moved by the
  // parent's 10.
  expect_near(c->transform().position(), {12, 0, 0});
  c->transform().set_position({10, 5, 0});
  expect_near(c->transform().position(), {10, 5, 0});
  // Worked backwards: 5 above the parent, untouched by the yaw and halved by the parent's scale.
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
    // The angle crosses 0 on its way, so progress is measured from the start with delta_angle,
    // which runs from 0 to 90 here. Turning the long way would make it negative and fail the first
    // check.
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

TEST(Transform, AKeptWorldPoseFollowsEveryChangeOnItsWayUp) {
  // Each change is made after the leaf's world pose was taken (and so kept);
  // the next one must match the separate world values, worked out afresh.
  struct Change {
    const char* what;
    void (*apply)(GameObject& root, GameObject& mid, GameObject& leaf, GameObject& other);
  };
  // The rows run in order on the same objects and build on each other: moving the new parent
  // matters only because the row before put the middle under it, and the last row takes the leaf
  // out of the chain. A row added or moved changes the state that later rows start from.
  const Change changes[] = {
      {"root moved", [](GameObject& r, GameObject&, GameObject&, GameObject&) { r.transform().set_local_position({4, 0, 1}); }},
      {"root turned", [](GameObject& r, GameObject&, GameObject&, GameObject&) { r.transform().set_local_euler_angles({0, 130, 15}); }},
      {"root scaled", [](GameObject& r, GameObject&, GameObject&, GameObject&) { r.transform().set_local_scale({3, 1, 0.5f}); }},
      {"middle turned by a local quaternion",
       [](GameObject&, GameObject& m, GameObject&, GameObject&) { m.transform().set_local_rotation(Quat::euler(20, 0, 70)); }},
      {"middle rotated about its own axis",
       [](GameObject&, GameObject& m, GameObject&, GameObject&) { m.transform().rotate_local({0, 1, 0}, 33); }},
      {"middle placed in world space",
       [](GameObject&, GameObject& m, GameObject&, GameObject&) { m.transform().set_position({-7, 2, 9}); }},
      {"middle turned in world space",
       [](GameObject&, GameObject& m, GameObject&, GameObject&) { m.transform().set_rotation(Quat::euler(0, -45, 0)); }},
      {"leaf looks at a point", [](GameObject&, GameObject&, GameObject& l, GameObject&) { l.transform().look_at({10, 10, 10}); }},
      {"middle moved under another parent",
       [](GameObject&, GameObject& m, GameObject&, GameObject& o) { m.set_parent(&o, false); }},
      {"the new parent moved", [](GameObject&, GameObject&, GameObject&, GameObject& o) { o.transform().set_local_position({0, 5, 0}); }},
      {"leaf taken out to the top", [](GameObject&, GameObject&, GameObject& l, GameObject&) { l.set_parent(nullptr, true); }},
  };
  Engine e;
  GameObject* root = e.create_object("Root");
  GameObject* other = e.create_object("Other");
  other->transform().set_local_euler_angles({0, 90, 0});
  other->transform().set_local_scale({2, 2, 2});
  GameObject* mid = e.create_object("Mid", root);
  mid->transform().set_local_position({0.5f, 0, -4});
  GameObject* leaf = e.create_object("Leaf", mid);
  leaf->transform().set_local_position({3, 1, 0.25f});
  // Worked out afresh from the root down, nothing kept.
  std::function<Transform::Pose(const GameObject&)> afresh = [&](const GameObject& o) -> Transform::Pose {
    const Transform& t = o.transform();
    if (!o.parent()) return {t.local_position(), t.local_rotation(), t.local_scale()};
    return t.world_pose_under(afresh(*o.parent()));
  };
  for (const Change& c : changes) {
    (void)leaf->transform().world_pose();
    (void)mid->transform().world_pose();
    // Both poses were read just before, so a change that fails to mark a kept pose as out of date
    // gets the old pose returned below.
    c.apply(*root, *mid, *leaf, *other);
    // Read leaf first, then the middle, and the other way round in turn.
    const bool leaf_first = (&c - changes) % 2 == 0;
    // Reading the leaf first has to take in a change to the middle that nobody has read yet;
    // reading the middle first must not leave an old leaf pose looking current. Rows 0, 2, 4 and
    // so on start with the leaf.
    for (const GameObject* o : leaf_first ? std::vector<const GameObject*>{leaf, mid} : std::vector<const GameObject*>{mid, leaf}) {
      const Transform::Pose pose = o->transform().world_pose(), want = afresh(*o);
      EXPECT_EQ(pose.position, want.position) << c.what << ": " << o->name();
      EXPECT_EQ(pose.rotation, want.rotation) << c.what << ": " << o->name();
      EXPECT_EQ(pose.scale, want.scale) << c.what << ": " << o->name();
      EXPECT_EQ(pose.position, o->transform().position()) << c.what << ": " << o->name();
      EXPECT_EQ(pose.rotation, o->transform().rotation()) << c.what << ": " << o->name();
      EXPECT_EQ(pose.scale, o->transform().lossy_scale()) << c.what << ": " << o->name();
    }
  }
}

TEST(Transform, AChildsWorldPoseHasExactlyTheBitsOfTheVectorAndQuaternionOperators) {
  // Parent poses and child values of many sizes and turns, with a few edges:
  // a zero scale, a parent rotation of zero length (the product normalises to
  // identity), huge and tiny values.
  struct Case {
    Transform::Pose up;
    Vec3 position, euler, scale;
  };
  std::vector<Case> cases = {
      {{{0, 0, 0}, Quat::identity(), {1, 1, 1}}, {1, 2, 3}, {0, 0, 0}, {1, 1, 1}},
      {{{5, -2, 7}, Quat::euler(10, 250, -30), {0, 2, 1}}, {1, 2, 3}, {45, 0, 90}, {2, 0.5f, 1}},
      {{{1, 1, 1}, Quat{0, 0, 0, 0}, {1, 1, 1}}, {4, 5, 6}, {0, 90, 0}, {1, 1, 1}},
      {{{1e30f, -1e-30f, 3}, Quat::euler(89.9f, 0, 0), {1e-20f, 1e20f, -1}}, {-7, 1e-8f, 1e8f}, {0, 0, 179}, {3, 3, 3}},
  };
  std::uint32_t seed = 12345;
  auto next = [&seed](float range) {
    // Unsigned arithmetic wraps, so the sequence is well defined and repeats from the fixed seed.
    // The upper 24 bits fit a float exactly and are spread over -range to range: 0 gives -range
    // and 2^23 gives 0.
    seed = seed * 1664525u + 1013904223u;
    return (float(seed >> 8) / float(1u << 24) - 0.5f) * 2 * range;
  };
  for (int i = 0; i < 200; ++i)
    cases.push_back({{{next(500), next(50), next(500)}, Quat::euler(next(360), next(360), next(360)), {next(4), next(4), next(4)}},
                     {next(20), next(20), next(20)},
                     {next(360), next(360), next(360)},
                     {next(3), next(3), next(3)}});
  // Comparing bits is stricter than ==, which takes 0 and -0 as equal, and it also works for a
  // NaN, which is not equal to itself.
  auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  auto expect_bits = [&](const Transform::Pose& got, Vec3 p, Quat q, Vec3 s, const std::string& what) {
    EXPECT_EQ(bits(got.position.x), bits(p.x)) << what;
    EXPECT_EQ(bits(got.position.y), bits(p.y)) << what;
    EXPECT_EQ(bits(got.position.z), bits(p.z)) << what;
    EXPECT_EQ(bits(got.rotation.x), bits(q.x)) << what;
    EXPECT_EQ(bits(got.rotation.y), bits(q.y)) << what;
    EXPECT_EQ(bits(got.rotation.z), bits(q.z)) << what;
    EXPECT_EQ(bits(got.rotation.w), bits(q.w)) << what;
    EXPECT_EQ(bits(got.scale.x), bits(s.x)) << what;
    EXPECT_EQ(bits(got.scale.y), bits(s.y)) << what;
    EXPECT_EQ(bits(got.scale.z), bits(s.z)) << what;
  };
  Engine e;
  // Its own pose is never set: the parent pose comes in as `c.up`, and this object is there only
  // so that the children are not roots.
  GameObject* parent = e.create_object("Parent");
  GameObject* child = e.create_object("Child", parent);
  // The same values on a second child, and a root among them: poses_under
  // works each out as world_pose_under does.
  GameObject* twin = e.create_object("Twin", parent);
  GameObject* root = e.create_object("Root");
  root->transform().set_local_position({3, -4, 5});
  root->transform().set_local_euler_angles({10, 20, 30});
  root->transform().set_local_scale({2, 3, 4});
  for (const Case& c : cases) {
    for (GameObject* o : {child, twin}) {
      Transform& t = o->transform();
      t.set_local_position(c.position);
      t.set_local_euler_angles(c.euler);
      t.set_local_scale(c.scale);
    }
    const Transform& t = child->transform();
    // The local position is scaled by the parent, then turned, then moved. Another order would
    // give other values wherever the parent's scale is uneven.
    const Vec3 p = c.up.position + c.up.rotation * scale(c.up.scale, t.local_position());
    // local_rotation() is read back from the transform, so the conversion from Euler angles has no
    // part in this comparison.
    const Quat q = (c.up.rotation * t.local_rotation()).normalized();
    const Vec3 s = scale(c.up.scale, t.local_scale());
    const std::string n = std::to_string(&c - cases.data());
    expect_bits(t.world_pose_under(c.up), p, q, s, n);
    // The root sits between the two children to show that it ignores `c.up` and keeps its local
    // values, and that it neither shifts nor spoils the result after it.
    const Transform* batch[] = {&child->transform(), &root->transform(), &twin->transform()};
    Transform::Pose out[3];
    Transform::poses_under(c.up, batch, 3, out);
    expect_bits(out[0], p, q, s, n + " first of the batch");
    const Transform& r = root->transform();
    expect_bits(out[1], r.local_position(), r.local_rotation(), r.local_scale(), n + " the root in the batch");
    expect_bits(out[2], p, q, s, n + " last of the batch");
  }
}

TEST(Transform, EulerRotationsHaveExactlyTheBitsOfTurnsAboutTheThreeAxes) {
  // Both zeros, quarter and half turns and angles beyond a full turn, where a difference in a sign
  // or in the last bit shows most easily.
  const float angles[] = {0, -0.0f, 1e-6f, -15, 30, 90, -90, 179.99f, 180, -270, 359, 720.5f, -12345.6f};
  auto bits = [](Quat q) {
    return std::array<std::uint32_t, 4>{std::bit_cast<std::uint32_t>(q.x), std::bit_cast<std::uint32_t>(q.y),
                                        std::bit_cast<std::uint32_t>(q.z), std::bit_cast<std::uint32_t>(q.w)};
  };
  for (float pitch : angles)
    for (float yaw : angles)
      for (float roll : {angles[0], angles[1], angles[3], angles[8], angles[12]}) {
        // Products apply from the right: roll first, then pitch, then yaw. Quat::euler has to
        // round just as this product does, so a rearranged formula that is equal on paper can
        // still fail.
        const Quat want = Quat::angle_axis(yaw, Vec3::up()) * Quat::angle_axis(pitch, Vec3::right()) *
                          Quat::angle_axis(roll, Vec3::forward());
        EXPECT_EQ(bits(Quat::euler(pitch, yaw, roll)), bits(want)) << pitch << " " << yaw << " " << roll;
      }
}
