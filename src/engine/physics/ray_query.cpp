#include "engine/physics/ray_query.h"

#include <limits>

#include <LinearMath/btAabbUtil2.h>

namespace rw::detail {

bool ray_box(const btVector3& half, const btTransform& box, const btVector3& from, const btVector3& to,
             btScalar& fraction, btVector3& normal) {
  // In the box's frame (v * basis is the basis transposed times v).
  const btMatrix3x3& basis = box.getBasis();
  const btVector3 f = (from - box.getOrigin()) * basis;
  const btVector3 d = (to - from) * basis;
  btScalar enter = -std::numeric_limits<btScalar>::infinity();
  btScalar leave = std::numeric_limits<btScalar>::infinity();
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) {
      if (f[i] < -half[i] || f[i] > half[i]) return false;
      continue;
    }
    btScalar t0 = (-half[i] - f[i]) / d[i];
    btScalar t1 = (half[i] - f[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) enter = t0, axis = i;
    if (t1 < leave) leave = t1;
  }
  if (axis < 0 || !(enter > 0) || enter > leave || enter > 1) return false;
  fraction = enter;
  normal = d[axis] > 0 ? -basis.getColumn(axis) : basis.getColumn(axis);
  return true;
}

namespace {

/// One ray's set-up, as Bullet's own ray callback makes it, so that the tree
/// walk accepts exactly the nodes Bullet's would.
struct Ray {
  btVector3 from, to;
  btVector3 inverse;
  unsigned signs[3];
  btScalar lambda_max;
  btTransform from_t, to_t;

  Ray(const btVector3& f, const btVector3& t) : from(f), to(t) {
    from_t.setIdentity();
    from_t.setOrigin(f);
    to_t.setIdentity();
    to_t.setOrigin(t);
    btVector3 dir = t - f;
    dir.normalize();
    for (int i = 0; i < 3; ++i) {
      inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      signs[i] = inverse[i] < btScalar(0);
    }
    lambda_max = dir.dot(t - f);
  }
};

void meet(const Ray& ray, btCollisionObject* o, btCollisionWorld::RayResultCallback& result) {
  if (result.m_closestHitFraction == btScalar(0)) return;
  if (!result.needsCollision(o->getBroadphaseHandle())) return;
  const btCollisionShape* shape = o->getCollisionShape();
  if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) {
    btCollisionWorld::rayTestSingle(ray.from_t, ray.to_t, o, shape, o->getWorldTransform(), result);
    return;
  }
  const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
  btScalar fraction;
  btVector3 normal;
  if (!ray_box(half, o->getWorldTransform(), ray.from, ray.to, fraction, normal)) return;
  if (!(fraction < result.m_closestHitFraction)) return;
  btCollisionWorld::LocalRayResult hit(o, nullptr, normal, fraction);
  result.addSingleResult(hit, true);
}

/// Bullet's walk of one broadphase tree: depth first, second child first.
void walk(const Ray& ray, const btDbvtNode* root, btCollisionWorld::RayResultCallback& result) {
  if (!root) return;
  thread_local std::vector<const btDbvtNode*> stack(128);
  size_t depth = 0;
  stack[depth++] = root;
  btVector3 bounds[2];
  do {
    const btDbvtNode* node = stack[--depth];
    bounds[0] = node->volume.Mins();
    bounds[1] = node->volume.Maxs();
    btScalar tmin = 1;
    if (!btRayAabb2(ray.from, ray.inverse, ray.signs, bounds, tmin, 0, ray.lambda_max)) continue;
    if (node->isinternal()) {
      if (depth + 2 > stack.size()) stack.resize(stack.size() * 2);
      stack[depth++] = node->childs[0];
      stack[depth++] = node->childs[1];
    } else {
      auto* proxy = static_cast<btBroadphaseProxy*>(node->data);
      meet(ray, static_cast<btCollisionObject*>(proxy->m_clientObject), result);
    }
  } while (depth);
}

}  // namespace

void ray_test(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
              btCollisionWorld::RayResultCallback& result) {
  // The physics world always builds on a btDbvtBroadphase.
  const auto& broadphase = static_cast<const btDbvtBroadphase&>(*world.getBroadphase());
  const Ray ray(from, to);
  walk(ray, broadphase.m_sets[0].m_root, result);  // moving proxies, then resting ones, as Bullet
  walk(ray, broadphase.m_sets[1].m_root, result);
}

}  // namespace rw::detail
