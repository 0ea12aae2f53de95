#include "engine/physics/ray_query.h"

#include <algorithm>
#include <limits>
#include <vector>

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

/// btRayAabb2 on a tree node's box, step for step (so it rounds alike).
inline bool crosses(const Ray& ray, const btDbvtVolume& v) {
  const btVector3& lo = v.Mins();
  const btVector3& hi = v.Maxs();
  btScalar tmin = ((ray.signs[0] ? hi : lo).getX() - ray.from.getX()) * ray.inverse.getX();
  btScalar tmax = ((ray.signs[0] ? lo : hi).getX() - ray.from.getX()) * ray.inverse.getX();
  const btScalar tymin = ((ray.signs[1] ? hi : lo).getY() - ray.from.getY()) * ray.inverse.getY();
  const btScalar tymax = ((ray.signs[1] ? lo : hi).getY() - ray.from.getY()) * ray.inverse.getY();
  if (tmin > tymax || tymin > tmax) return false;
  if (tymin > tmin) tmin = tymin;
  if (tymax < tmax) tmax = tymax;
  const btScalar tzmin = ((ray.signs[2] ? hi : lo).getZ() - ray.from.getZ()) * ray.inverse.getZ();
  const btScalar tzmax = ((ray.signs[2] ? lo : hi).getZ() - ray.from.getZ()) * ray.inverse.getZ();
  if (tmin > tzmax || tzmin > tmax) return false;
  if (tzmin > tmin) tmin = tzmin;
  if (tzmax < tmax) tmax = tzmax;
  return tmin < ray.lambda_max && tmax > btScalar(0);
}

/// A tree walk's stack of nodes still to visit: on the walker's own stack
/// for the usual depths (walks run for every ray and every wheel update),
/// on the heap only for a badly balanced tree.
class NodeStack {
 public:
  explicit NodeStack(const btDbvtNode* root) { nodes_[depth_++] = root; }
  bool empty() const { return depth_ == 0; }
  const btDbvtNode* pop() { return nodes_[--depth_]; }
  /// Room for the two children of the node just popped.
  void make_room() {
    if (depth_ + 2 <= capacity_) return;
    if (nodes_ == inline_) deep_.assign(nodes_, nodes_ + depth_);
    capacity_ *= 2;
    deep_.resize(capacity_);
    nodes_ = deep_.data();
  }
  void push(const btDbvtNode* node) { nodes_[depth_++] = node; }

 private:
  static constexpr size_t kInline = 64;
  const btDbvtNode* inline_[kInline];
  std::vector<const btDbvtNode*> deep_;
  const btDbvtNode** nodes_ = inline_;
  size_t capacity_ = kInline, depth_ = 0;
};

/// Bullet's walk of one broadphase tree: depth first, second child first,
/// into the nodes whose boxes the ray crosses. Children are tested before
/// they go on the stack; the nodes met, and their order, are the same.
void walk(const Ray& ray, const btDbvtNode* root, btCollisionWorld::RayResultCallback& result) {
  if (!root || !crosses(ray, root->volume)) return;
  NodeStack stack(root);
  do {
    const btDbvtNode* node = stack.pop();
    if (node->isleaf()) {
      auto* proxy = static_cast<btBroadphaseProxy*>(node->data);
      meet(ray, static_cast<btCollisionObject*>(proxy->m_clientObject), result);
      continue;
    }
    stack.make_room();
    if (crosses(ray, node->childs[0]->volume)) stack.push(node->childs[0]);
    if (crosses(ray, node->childs[1]->volume)) stack.push(node->childs[1]);
  } while (!stack.empty());
}

/// Whether a tree node's box meets the box lo..hi.
inline bool overlaps(const btDbvtVolume& v, const btVector3& lo, const btVector3& hi) {
  return v.Mins().x() <= hi.x() && v.Maxs().x() >= lo.x() && v.Mins().y() <= hi.y() && v.Maxs().y() >= lo.y() &&
         v.Mins().z() <= hi.z() && v.Maxs().z() >= lo.z();
}

/// The leaves meeting lo..hi, in the ray walk's order.
void gather_leaves(const btDbvtNode* root, const btVector3& lo, const btVector3& hi,
                   std::vector<const btDbvtNode*>& leaves) {
  if (!root || !overlaps(root->volume, lo, hi)) return;
  NodeStack stack(root);
  do {
    const btDbvtNode* node = stack.pop();
    if (node->isleaf()) {
      leaves.push_back(node);
      continue;
    }
    stack.make_room();
    if (overlaps(node->childs[0]->volume, lo, hi)) stack.push(node->childs[0]);
    if (overlaps(node->childs[1]->volume, lo, hi)) stack.push(node->childs[1]);
  } while (!stack.empty());
}

// Rays kept this far inside the gathered region: a leaf the slab test lets
// through, rounding and all, is well within it.
constexpr btScalar kRegionSlack = 0.1f;

}  // namespace

void RayNeighbourhood::gather(const btCollisionWorld& world, const btVector3& lo, const btVector3& hi) {
  const auto& broadphase = static_cast<const btDbvtBroadphase&>(*world.getBroadphase());
  const btVector3 slack(kRegionSlack, kRegionSlack, kRegionSlack);
  lo_ = lo - slack * 0.5f;  // rays may stray this far
  hi_ = hi + slack * 0.5f;
  leaves_.clear();
  gather_leaves(broadphase.m_sets[0].m_root, lo - slack, hi + slack, leaves_);
  gather_leaves(broadphase.m_sets[1].m_root, lo - slack, hi + slack, leaves_);
  valid_ = true;
}

bool RayNeighbourhood::ray_test(const btVector3& from, const btVector3& to,
                                btCollisionWorld::RayResultCallback& result) const {
  if (!valid_) return false;
  for (int i = 0; i < 3; ++i)
    if (!(std::min(from[i], to[i]) >= lo_[i] && std::max(from[i], to[i]) <= hi_[i])) return false;
  const Ray ray(from, to);
  for (const btDbvtNode* leaf : leaves_) {
    if (!crosses(ray, leaf->volume)) continue;
    auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
    meet(ray, static_cast<btCollisionObject*>(proxy->m_clientObject), result);
  }
  return true;
}

void ray_test(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
              btCollisionWorld::RayResultCallback& result) {
  // The physics world always builds on a btDbvtBroadphase.
  const auto& broadphase = static_cast<const btDbvtBroadphase&>(*world.getBroadphase());
  const Ray ray(from, to);
  walk(ray, broadphase.m_sets[0].m_root, result);  // moving proxies, then resting ones, as Bullet
  walk(ray, broadphase.m_sets[1].m_root, result);
}

}  // namespace rw::detail
