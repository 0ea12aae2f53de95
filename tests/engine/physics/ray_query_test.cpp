// The exact ray-versus-box test and the broadphase walk around it, checked
// against geometry worked out by hand and against Bullet's own ray test.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/physics/ray_query.h"

namespace rw::detail {
namespace {

btTransform pose(btVector3 at, btQuaternion rot = btQuaternion::getIdentity()) { return btTransform(rot, at); }

struct BoxCase {
  const char* name;
  btVector3 half;
  btTransform box;
  btVector3 from, to;
  bool hit;
  float fraction;  // when hit
  btVector3 normal;
};

const btQuaternion kQuarterAboutZ(btVector3(0, 0, 1), SIMD_HALF_PI);
const btQuaternion kEighthAboutY(btVector3(0, 1, 0), SIMD_PI / 4);

const BoxCase kBoxCases[] = {
    // A 2 x 4 x 6 box at (10, 20, 30), met through each face from 10 m away.
    {"TopFace", {1, 2, 3}, pose({10, 20, 30}), {10.5f, 32, 30}, {10.5f, 12, 30}, true, 0.5f, {0, 1, 0}},
    {"BottomFace", {1, 2, 3}, pose({10, 20, 30}), {10, 8, 31}, {10, 28, 31}, true, 0.5f, {0, -1, 0}},
    {"RightFace", {1, 2, 3}, pose({10, 20, 30}), {21, 20, 30}, {1, 20, 30}, true, 0.5f, {1, 0, 0}},
    {"LeftFace", {1, 2, 3}, pose({10, 20, 30}), {-1, 21, 29}, {19, 21, 29}, true, 0.5f, {-1, 0, 0}},
    {"FrontFace", {1, 2, 3}, pose({10, 20, 30}), {10, 20, 43}, {10, 20, 23}, true, 0.5f, {0, 0, 1}},
    {"BackFace", {1, 2, 3}, pose({10, 20, 30}), {10, 20, 17}, {10, 20, 37}, true, 0.5f, {0, 0, -1}},
    // Turned a quarter about z, the long y side lies along x.
    {"TurnedQuarter", {1, 2, 3}, pose({0, 0, 0}, kQuarterAboutZ), {12, 0, 0}, {-8, 0, 0}, true, 0.5f, {1, 0, 0}},
    // Turned an eighth about y, a ray along x meets the vertical edge first.
    {"TurnedEighthAtTheEdge", {1, 1, 1}, pose({0, 0, 0}, kEighthAboutY), {10, 0.5f, 0}, {0, 0.5f, 0}, true,
     1 - float(M_SQRT2) / 10, {float(M_SQRT1_2), 0, float(M_SQRT1_2)}},
    {"SlantedOntoTheTop", {1, 1, 1}, pose({0, 0, 0}), {-2, 5, 0}, {2, -3, 0}, true, 0.5f, {0, 1, 0}},
    {"EndsOnTheFace", {1, 1, 1}, pose({0, 0, 0}), {0, 5, 0}, {0, 1, 0}, true, 1.0f, {0, 1, 0}},
    {"EndsShortOfTheFace", {1, 1, 1}, pose({0, 0, 0}), {0, 5, 0}, {0, 1.01f, 0}, false, 0, {}},
    {"StartsInside", {1, 1, 1}, pose({0, 0, 0}), {0, 0.5f, 0}, {0, -5, 0}, false, 0, {}},
    {"StartsOnTheFace", {1, 1, 1}, pose({0, 0, 0}), {0, 1, 0}, {0, -5, 0}, false, 0, {}},
    {"PointsAway", {1, 1, 1}, pose({0, 0, 0}), {0, 3, 0}, {0, 8, 0}, false, 0, {}},
    {"JustPastAnEdge", {1, 1, 1}, pose({0, 0, 0}), {1.001f, 5, 0}, {1.001f, -5, 0}, false, 0, {}},
    {"JustPastACorner", {1, 1, 1}, pose({0, 0, 0}), {-3.998f, -3.998f, 6.002f}, {6.002f, 6.002f, -3.998f}, false, 0,
     {}},
    {"ParallelOutside", {1, 1, 1}, pose({0, 0, 0}), {-5, 1.5f, 0}, {5, 1.5f, 0}, false, 0, {}},
    {"ParallelThrough", {1, 1, 1}, pose({0, 0, 0}), {-5, 0.5f, 0.5f}, {5, 0.5f, 0.5f}, true, 0.4f, {-1, 0, 0}},
    {"ZeroLengthOutside", {1, 1, 1}, pose({0, 0, 0}), {0, 3, 0}, {0, 3, 0}, false, 0, {}},
    {"ZeroLengthInside", {1, 1, 1}, pose({0, 0, 0}), {0, 0, 0}, {0, 0, 0}, false, 0, {}},
};

class RayBoxCases : public ::testing::TestWithParam<BoxCase> {};

TEST_P(RayBoxCases, FindsTheEntryPointAndFace) {
  const BoxCase& c = GetParam();
  btScalar fraction = -1;
  btVector3 normal(0, 0, 0);
  ASSERT_EQ(ray_box(c.half, c.box, c.from, c.to, fraction, normal), c.hit);
  if (!c.hit) return;
  EXPECT_NEAR(fraction, c.fraction, 1e-5f);
  EXPECT_NEAR(normal.x(), c.normal.x(), 1e-5f);
  EXPECT_NEAR(normal.y(), c.normal.y(), 1e-5f);
  EXPECT_NEAR(normal.z(), c.normal.z(), 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Faces, RayBoxCases, ::testing::ValuesIn(kBoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

/// A collision world of its own, with Bullet's broadphase, to compare against.
class RayWorld : public ::testing::Test {
 protected:
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::mt19937 rng{20261225};

  ~RayWorld() override {
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  btVector3 point(float r) { return {uniform(-r, r), uniform(-r, r), uniform(-r, r)}; }
  btQuaternion rotation() {
    btQuaternion q(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
    return q.length2() > 1e-4f ? q.normalized() : btQuaternion::getIdentity();
  }
  /// Boxes, spheres and capsules, a fifth of them in group 2; three in four at rest
  /// (in the broadphase's second tree), the others moving.
  void fill_with_mixed_shapes() {
    for (int i = 0; i < 60; ++i) {
      const btTransform at(rotation(), point(12));
      const int group = i % 5 == 4 ? 2 : 1;
      if (i % 3 == 0) add(std::make_unique<btSphereShape>(uniform(0.2f, 2)), at, group);
      else if (i % 7 == 1) add(std::make_unique<btCapsuleShape>(uniform(0.2f, 1), uniform(0.5f, 3)), at, group);
      else add(std::make_unique<btBoxShape>(btVector3(uniform(0.05f, 3), uniform(0.05f, 3), uniform(0.05f, 3))), at,
               group);
    }
    // Objects at rest move to the broadphase's second tree.
    world.setForceUpdateAllAabbs(false);
    for (size_t i = 0; i < objects.size(); ++i)
      if (i % 4) objects[i]->setActivationState(ISLAND_SLEEPING);
    for (int step = 0; step < 4; ++step) {
      for (size_t i = 0; i < objects.size(); i += 4)
        objects[i]->getWorldTransform().getOrigin() += btVector3(0.1f, 0, 0);
      world.performDiscreteCollisionDetection();
    }
  }
  btCollisionObject* add(std::unique_ptr<btCollisionShape> shape, const btTransform& at, int group = 1) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape.get());
    o->setWorldTransform(at);
    world.addCollisionObject(o.get(), group, -1);
    shapes.push_back(std::move(shape));
    objects.push_back(std::move(o));
    return objects.back().get();
  }
};

/// Distance from p to the box (0 inside).
float distance_to_box(const btVector3& half, const btTransform& box, const btVector3& p) {
  btVector3 local = box.invXform(p);
  btVector3 out(std::max(std::fabs(local.x()) - half.x(), 0.0f), std::max(std::fabs(local.y()) - half.y(), 0.0f),
                std::max(std::fabs(local.z()) - half.z(), 0.0f));
  return out.length();
}

/// Whether the ray passes within `gap` of the box (of the box grown by `gap`, a little more).
bool passes_within(btVector3 half, const btTransform& box, const btVector3& from, const btVector3& to, float gap) {
  btScalar f;
  btVector3 n;
  return distance_to_box(half, box, from) < gap || ray_box(half + btVector3(gap, gap, gap), box, from, to, f, n);
}

// Bullet's cast stops once the ray is within 1 cm of the box: its hits lie a
// little before the exact ones, it counts rays that pass within 1 cm and
// misses rays that start within 1 cm; and it gives up (with a hit) after a
// number of steps. Every difference must be one of these, and rare.
TEST_F(RayWorld, AgreesWithBulletsCastOnRandomBoxesToWithinItsTolerance) {
  constexpr float kGap = 0.0101f;
  int hits = 0, close = 0, same_face = 0, explained = 0;
  constexpr int kRays = 4000;
  for (int i = 0; i < kRays; ++i) {
    const btVector3 half(uniform(0.05f, 4), uniform(0.05f, 4), uniform(0.05f, 4));
    const btTransform box(rotation(), point(3));
    const btVector3 from = point(10), to = point(10);
    auto shape = std::make_unique<btBoxShape>(half);
    btCollisionObject object;
    object.setCollisionShape(shape.get());
    object.setWorldTransform(box);
    btCollisionWorld::ClosestRayResultCallback bullet(from, to);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), &object, shape.get(), box, bullet);
    btScalar fraction;
    btVector3 normal;
    const bool ours = ray_box(half, box, from, to, fraction, normal);
    SCOPED_TRACE(i);
    if (ours) {
      ++hits;
      EXPECT_LT(distance_to_box(half, box, from.lerp(to, fraction)), 1e-4f);
      EXPECT_GT(distance_to_box(half, box, from.lerp(to, fraction * 0.999f)), 0);
      EXPECT_NEAR(normal.length(), 1, 1e-5f);
      EXPECT_LT(normal.dot(to - from), 0);
    }
    if (bullet.hasHit() && distance_to_box(half, box, bullet.m_hitPointWorld) > kGap) {
      ++explained;  // Bullet gave up
    } else if (ours && bullet.hasHit()) {
      EXPECT_GE(fraction, bullet.m_closestHitFraction - 1e-5f);
      // Grazing rays stay within 1 cm of the box for a long way.
      if ((fraction - bullet.m_closestHitFraction) * (to - from).length() < 1e-3f) ++close;
      if (normal.dot(bullet.m_hitNormalWorld) > 0.999f) ++same_face;
    } else if (ours) {
      EXPECT_LT(distance_to_box(half, box, from), kGap);
      ++explained;
    } else if (bullet.hasHit()) {
      EXPECT_TRUE(passes_within(half, box, from, to, kGap));
      ++explained;
    }
  }
  EXPECT_GT(hits, 300);
  EXPECT_GT(close, hits * 90 / 100);
  EXPECT_GT(same_face, hits * 95 / 100);
  EXPECT_LT(explained, kRays / 100);
}

TEST_F(RayWorld, ABoxScaledAfterItWasMadeIsMetAtItsScaledSize) {
  auto shape = std::make_unique<btBoxShape>(btVector3(1, 1, 1));
  shape->setLocalScaling({3, 0.5f, 1});
  btCollisionObject* box = add(std::move(shape), pose({0, 0, 0}));
  for (const btVector3 from : {btVector3(10, 0, 0), btVector3(0, 10, 0)}) {
    btCollisionWorld::ClosestRayResultCallback cb(from, -from);
    ray_test(world, from, -from, cb);
    ASSERT_TRUE(cb.hasHit());
    EXPECT_EQ(cb.m_collisionObject, box);
    EXPECT_NEAR(cb.m_hitPointWorld.length(), from.x() ? 3 : 0.5f, 1e-5f);
  }
}

// Every object the filter lets through is met, the closest wins, and shapes
// other than boxes get exactly Bullet's answer; objects at rest and moving
// ones sit in the broadphase's two trees.
TEST_F(RayWorld, MeetsTheClosestAdmittedObjectInBothBroadphaseTrees) {
  fill_with_mixed_shapes();
  ASSERT_TRUE(broadphase.m_sets[0].m_root && broadphase.m_sets[1].m_root);

  int hits = 0, others = 0;
  for (int r = 0; r < 1000; ++r) {
    const btVector3 from = point(20), to = point(20);
    btCollisionWorld::ClosestRayResultCallback ours(from, to);
    ours.m_collisionFilterMask = 1;
    ray_test(world, from, to, ours);

    // Every admitted object on its own.
    const btCollisionObject* best = nullptr;
    btScalar best_fraction = 1;
    for (const auto& o : objects) {
      if (o->getBroadphaseHandle()->m_collisionFilterGroup != 1) continue;
      btScalar f;
      btVector3 n;
      const btCollisionShape* shape = o->getCollisionShape();
      if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        if (!ray_box(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), o->getWorldTransform(), from,
                     to, f, n))
          continue;
      } else {
        btCollisionWorld::ClosestRayResultCallback one(from, to);
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to), o.get(), shape,
                                        o->getWorldTransform(), one);
        if (!one.hasHit()) continue;
        f = one.m_closestHitFraction;
      }
      if (f < best_fraction) best_fraction = f, best = o.get();
    }
    SCOPED_TRACE(r);
    ASSERT_EQ(ours.m_collisionObject, best);
    if (!best) continue;
    ++hits;
    EXPECT_EQ(ours.m_closestHitFraction, best_fraction);
    if (best->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) {
      ++others;
      btCollisionWorld::ClosestRayResultCallback bullet(from, to);
      bullet.m_collisionFilterMask = 1;
      world.rayTest(from, to, bullet);
      EXPECT_EQ(bullet.m_collisionObject, best);
      EXPECT_EQ(bullet.m_closestHitFraction, ours.m_closestHitFraction);
      EXPECT_EQ(bullet.m_hitNormalWorld, ours.m_hitNormalWorld);
    }
  }
  EXPECT_GT(hits, 300);
  EXPECT_GT(others, 50);
}

// A vehicle's wheel rays are cast among the leaves gathered around them once.
TEST_F(RayWorld, RaysWithinAGatheredRegionMeetWhatTheFullWalkMeets) {
  fill_with_mixed_shapes();
  int compared = 0, hits = 0;
  for (int g = 0; g < 50; ++g) {
    const btVector3 centre = point(12), reach(uniform(0.5f, 4), uniform(0.5f, 4), uniform(0.5f, 4));
    RayNeighbourhood near;
    near.gather(world, centre - reach, centre + reach);
    for (int r = 0; r < 20; ++r) {
      const btVector3 from = centre + reach * btVector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
      const btVector3 to = centre + reach * btVector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
      btCollisionWorld::ClosestRayResultCallback walked(from, to), gathered(from, to);
      walked.m_collisionFilterMask = gathered.m_collisionFilterMask = 1;
      ray_test(world, from, to, walked);
      ASSERT_TRUE(near.ray_test(from, to, gathered));
      ++compared;
      ASSERT_EQ(gathered.m_collisionObject, walked.m_collisionObject);
      if (!walked.hasHit()) continue;
      ++hits;
      EXPECT_EQ(gathered.m_closestHitFraction, walked.m_closestHitFraction);
      EXPECT_EQ(gathered.m_hitNormalWorld, walked.m_hitNormalWorld);
    }
    // A ray that leaves the region is not cast.
    btCollisionWorld::ClosestRayResultCallback outside(centre, centre + reach * 1.5f);
    EXPECT_FALSE(near.ray_test(centre, centre + reach * 1.5f, outside));
    EXPECT_FALSE(outside.hasHit());
    near.clear();
    EXPECT_FALSE(near.ray_test(centre, centre, outside));
  }
  EXPECT_EQ(compared, 1000);
  EXPECT_GT(hits, 50);
}

}  // namespace
}  // namespace rw::detail
