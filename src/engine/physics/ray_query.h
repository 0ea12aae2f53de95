// ray_query: ray casts through the world's broadphase, with boxes met by an
// exact slab test instead of Bullet's iterative convex cast (most of what the
// wheel and camera rays meet are the thin road and kerb boxes). Every other
// shape goes to Bullet's own single-object ray test, so the filtering, the
// closest-hit rule and the order objects are met in stay Bullet's.
#pragma once

#include "engine/physics/physics_internal.h"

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

}  // namespace rw::detail
