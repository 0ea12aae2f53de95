// ray_query: ray casts through the world's broadphase, with boxes met by an
// exact slab test instead of Bullet's iterative convex cast (most of what the
// wheel and camera rays meet are the thin road and kerb boxes). Every other
// shape goes to Bullet's own single-object ray test, so the filtering, the
// closest-hit rule and the order objects are met in stay Bullet's.
#pragma once

#include <btBulletCollisionCommon.h>

#include <vector>

namespace rw::detail {

/// The ray from `from` to `to` against a box of half extents `half` centred on
/// `box`'s frame: the first point where the ray enters it, as a fraction of the
/// way, and the world normal of the face it enters through. A ray that starts
/// inside or on the box, or enters only past `to`, does not hit (as with
/// Bullet's cast).
bool ray_box(const btVector3& half, const btTransform& box, const btVector3& from, const btVector3& to,
             btScalar& fraction, btVector3& normal);

/// btCollisionWorld::rayTest on a world whose broadphase is a btDbvtBroadphase.
void ray_test(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
              btCollisionWorld::RayResultCallback& result);

/// The broadphase leaves whose boxes meet a region, in the order the walk of
/// ray_test meets them, so that several rays within the region (a vehicle's
/// wheels) are cast without walking the trees for each. A ray crosses a leaf
/// only if it crosses the leaf's ancestors too, so the leaves it is tested
/// against, and their order, are the walk's. Valid only while the broadphase
/// stays as it was at `gather`.
class RayNeighbourhood {
 public:
  void gather(const btCollisionWorld& world, const btVector3& lo, const btVector3& hi);
  void clear() { valid_ = false; }
  /// ray_test for a ray within the gathered region; false, with nothing
  /// done, for any other ray.
  bool ray_test(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result) const;

 private:
  btVector3 lo_, hi_;
  std::vector<const btDbvtNode*> leaves_;
  bool valid_ = false;
};

}  // namespace rw::detail
