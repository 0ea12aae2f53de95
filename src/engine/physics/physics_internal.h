// physics_internal: the Bullet side of the physics world, shared by the
// physics .cpp files only (never included by game code).
//
// Ownership: the world owns one slot per registered collider, body and
// vehicle; components point at their slot and the slot back at the component.
// Bullet objects are rebuilt lazily (sync) when colliders or bodies come and go.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/physics/ray_query.h"

namespace rw {
namespace detail {

// Collision filter groups: triggers never meet triggers, static never meets
// static, rays (vehicle wheels, ray casts) see only solid colliders.
constexpr int kGroupBody = 1;
constexpr int kGroupStatic = 2;
constexpr int kGroupStaticTrigger = 16;
constexpr int kGroupBodyTrigger = 32;
constexpr int kGroupRay = 64;
constexpr int kMaskDynamic = kGroupBody | kGroupStatic | kGroupStaticTrigger | kGroupBodyTrigger | kGroupRay;
constexpr int kMaskKinematic = kGroupBody | kGroupStaticTrigger | kGroupBodyTrigger | kGroupRay;
constexpr int kMaskStatic = kGroupBody | kGroupBodyTrigger | kGroupRay;
constexpr int kMaskStaticTrigger = kGroupBody;
constexpr int kMaskBodyTrigger = kGroupBody | kGroupStatic;
constexpr int kMaskRay = kGroupBody | kGroupStatic;

// btCollisionObject user index: what the user pointer points at.
constexpr int kUserCollider = 1;
constexpr int kUserBody = 2;

inline btVector3 to_bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion to_bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 from_bt(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline Quat from_bt(const btQuaternion& q) { return {float(q.x()), float(q.y()), float(q.z()), float(q.w())}; }

struct WorldPose {
  Vec3 pos;
  Quat rot;
  Vec3 scale{1, 1, 1};
};
/// Pose of an object in one walk up the hierarchy (same composition as Transform).
WorldPose world_pose(const GameObject& o);

enum class ShapeKind : uint8_t { Box, Sphere, Capsule, Mesh, Heightfield };

/// The collider fields a shape is built from; a change rebuilds the shape.
struct ShapeKey {
  float v[7] = {0, 0, 0, 0, 0, 0, 0};
  uint32_t extra = 0;
  uint32_t trigger = 0;  // no padding: keys compare bitwise
  bool same_as(const ShapeKey& k) const { return std::memcmp(this, &k, sizeof(ShapeKey)) == 0; }
};

struct BodySlot;
struct WorldImpl;

/// One object's local transform as last seen, up the collider's hierarchy:
/// comparing these bitwise is much cheaper than recomputing world poses
/// every step.
struct LocalBits {
  Vec3 position;
  Quat rotation;
  Vec3 scale;
};
struct ChainLink {
  const GameObject* object;
  LocalBits local;
};

struct ColliderSlot {
  // Read every step (kept together):
  Collider* collider = nullptr;
  const GameObject* game_object = nullptr;  // the collider's object
  ShapeKind kind = ShapeKind::Box;
  bool attached = false;
  bool in_compound = false;
  bool due = false;  // on this sync's list of colliders to check in full
  ShapeKey key;  // the fields the shape was built from
  btCollisionObject* standalone = nullptr;  // = object.get()
  size_t chain_length = 0;
  // The transforms' change stamp when the chain was last found as
  // remembered (0: never): no transform on the way up changed since, no
  // need to compare it again.
  uint64_t chain_checked_at = 0;
  // Standalone objects: the hierarchy they were posed from, inline for the
  // usual shallow scenes.
  static constexpr size_t kInlineChain = 3;
  ChainLink chain[kInlineChain];

  uint64_t id = 0;
  BodySlot* owner = nullptr;  // body it belongs to (compound child or body trigger)
  int child_index = -1;
  Vec3 scale_built{1, 1, 1};
  Vec3 pushed_pos;
  Quat pushed_rot;
  std::vector<ChainLink> deep_chain;  // used instead of `chain` when deeper
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;  // triangle meshes: Bullet reads these arrays
  std::vector<btScalar> mesh_vertices;
  std::vector<int> mesh_indices;
  std::vector<float> heights;  // heightfields: Bullet reads this array
  std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
};

/// The version of the Heightmap a HeightfieldCollider's shape comes from
/// (0 without one), so that a changed grid rebuilds the shape.
uint32_t heightfield_version(const Collider& c);

/// The shape fields of the collider now (runs for every collider every step).
inline ShapeKey key_of(const ColliderSlot& s) {
  ShapeKey k;
  const Collider& c = *s.collider;
  k.trigger = c.is_trigger ? 1u : 0u;
  k.v[0] = c.center.x;
  k.v[1] = c.center.y;
  k.v[2] = c.center.z;
  switch (s.kind) {
    case ShapeKind::Box: {
      const auto& b = static_cast<const BoxCollider&>(c);
      k.v[3] = b.size.x;
      k.v[4] = b.size.y;
      k.v[5] = b.size.z;
      break;
    }
    case ShapeKind::Sphere:
      k.v[3] = static_cast<const SphereCollider&>(c).radius;
      break;
    case ShapeKind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      k.v[3] = cap.radius;
      k.v[4] = cap.height;
      k.extra = uint32_t(cap.direction);
      break;
    }
    case ShapeKind::Mesh: {
      const auto& m = static_cast<const MeshCollider&>(c);
      k.extra = m.mesh_version() * 2u + (m.convex ? 1u : 0u);
      k.v[3] = float(m.points.size());
      k.v[4] = float(m.triangles.size());
      break;
    }
    case ShapeKind::Heightfield:
      // The grid's own version, and whether there is one.
      k.extra = heightfield_version(c);
      break;
  }
  return k;
}


/// key_of(s) bitwise equal to s.key, without building the key for the common
/// shapes (runs for every collider every sync).
/// The words of a box collider's shape fields, compared bitwise in one
/// expression: most colliders are boxes, checked every sync.
struct BoxWords {
  uint64_t center_xy = 0, size_xy = 0;
  uint32_t center_z = 0, size_z = 0, trigger = 0;
};
inline BoxWords box_words(const BoxCollider& b) {
  BoxWords w;
  std::memcpy(&w.center_xy, &b.center.x, 8);
  std::memcpy(&w.center_z, &b.center.z, 4);
  std::memcpy(&w.size_xy, &b.size.x, 8);
  std::memcpy(&w.size_z, &b.size.z, 4);
  w.trigger = b.is_trigger ? 1u : 0u;
  return w;
}
inline BoxWords box_words(const ShapeKey& k) {
  BoxWords w;
  std::memcpy(&w.center_xy, &k.v[0], 8);
  std::memcpy(&w.center_z, &k.v[2], 4);
  std::memcpy(&w.size_xy, &k.v[3], 8);
  std::memcpy(&w.size_z, &k.v[5], 4);
  w.trigger = k.trigger;
  return w;
}
inline bool same_words(const BoxWords& a, const BoxWords& b) {
  const uint32_t low = (a.center_z ^ b.center_z) | (a.size_z ^ b.size_z) | (a.trigger ^ b.trigger);
  return ((a.center_xy ^ b.center_xy) | (a.size_xy ^ b.size_xy) | low) == 0;
}

inline bool shape_unchanged(const ColliderSlot& s) {
  const Collider& c = *s.collider;
  if (s.kind == ShapeKind::Box) return same_words(box_words(static_cast<const BoxCollider&>(c)), box_words(s.key));
  if ((c.is_trigger ? 1u : 0u) != s.key.trigger || std::memcmp(&c.center, &s.key.v[0], sizeof(Vec3)) != 0)
    return false;
  if (s.kind == ShapeKind::Sphere)
    return std::memcmp(&static_cast<const SphereCollider&>(c).radius, &s.key.v[3], sizeof(float)) == 0;
  return key_of(s).same_as(s.key);
}

/// An attached box collider with the words its shape was built from, side by
/// side in one array for the every-sync check.
struct BoxWatch {
  const BoxCollider* box;
  ColliderSlot* slot;
  BoxWords built;
};

/// Whether no transform from the collider's object up to its root changed.
bool chain_unchanged(const ColliderSlot& s);
/// Takes the chain as it is now; returns whether its objects (not only their
/// transforms) differ from the ones remembered before.
bool remember_chain(ColliderSlot& s);

struct VehicleSlot;

struct BodySlot {
  Rigidbody* rb = nullptr;
  std::unique_ptr<btRigidBody> body;  // created once; the pointer stays for the slot's life
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderSlot*> children;  // compound order = id order
  std::vector<ColliderSlot*> triggers;
  bool dirty = true;
  bool in_world = false;
  float built_mass = -1;
  Vec3 written_pos;  // object pose as written after the last step (teleport check)
  Quat written_rot;
  // The transforms' change stamp when written_pos/rot were worked out (0: not
  // to be trusted): while no transform up the body's chain changed since,
  // the pose is the same and need not be worked out again.
  uint64_t written_at = 0;
  VehicleSlot* vehicle = nullptr;
};

/// The ground a wheel ray met: grip factor, rolling resistance (m/s²) and dust (0..1).
struct WheelSurface {
  float grip = 1;
  float rolling_resistance = 0;
  float dust = 0;
};

/// Wheel rays that skip triggers and the vehicle's own body. The vehicle casts
/// one ray per wheel, in wheel order, each update: `surfaces` holds what they met.
class WheelRaycaster : public btVehicleRaycaster {
 public:
  WheelRaycaster(btDynamicsWorld& world, const btCollisionObject* self) : world_(world), self_(self) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;
  std::vector<WheelSurface> surfaces;
  RayNeighbourhood near;  // around the wheels, during an update
  const btCollisionWorld& world() const { return world_; }

 private:
  btDynamicsWorld& world_;
  const btCollisionObject* self_;
};

/// What the controls ask of the wheels this step (set before the update).
struct DriveCommand {
  bool driving = false;   // throttle in the direction of travel (else brake and rolling resistance)
  float accel = 0;        // m/s² along the vehicle's forward axis, before the surface's rolling resistance
  float brake_accel = 0;  // m/s² of brake, on top of the rolling resistance
  float mass = 1;         // kg
  float own_rolling_resistance = 0;  // m/s²
  float friction_slip = 1;
};

/// Bullet's raycast vehicle, with tyre grip, engine force and brake set per
/// wheel from the surface its ray met in this same update.
class DrivenVehicle : public btRaycastVehicle {
 public:
  DrivenVehicle(const btVehicleTuning& tuning, btRigidBody* chassis, WheelRaycaster* caster)
      : btRaycastVehicle(tuning, chassis, caster), caster_(caster) {}
  void updateVehicle(btScalar step) override;
  void updateFriction(btScalar step) override;
  DriveCommand command;

 private:
  WheelRaycaster* caster_;
};

struct VehicleSlot {
  VehicleController* vc = nullptr;
  BodySlot* body = nullptr;
  btRaycastVehicle::btVehicleTuning tuning;
  std::unique_ptr<WheelRaycaster> caster;
  std::unique_ptr<DrivenVehicle> vehicle;
  float wheelbase_m = 1;  // front to rear axle, for the speed-dependent lock
};

struct Pair {
  uint64_t trigger_id, other_id;
  ColliderSlot* trigger;
  ColliderSlot* other;
  bool operator<(const Pair& p) const {
    return trigger_id != p.trigger_id ? trigger_id < p.trigger_id : other_id < p.other_id;
  }
  bool operator==(const Pair& p) const { return trigger_id == p.trigger_id && other_id == p.other_id; }
};

struct TriggerEvent {
  bool enter;
  Ref<GameObject> trigger_object, other_object, trigger_body, other_body;
};

class StepWorld;

/// Bullet's islands, worked out over the objects that can move: Bullet's own
/// passes visit every object twice a step, and leave each parked static
/// collider with the same marks (no island, no solver body) every time.
class MoverIslands : public btSimulationIslandManager {
 public:
  explicit MoverIslands(StepWorld& world) : world_(world) {}
  void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;
  void storeIslandActivationState(btCollisionWorld* world) override;

 private:
  StepWorld& world_;
  bool by_movers_ = false;  // this step's passes go by the movers
};

/// Bullet's world with its per-step passes over every collision object cut
/// down to the objects that can move: static colliders are parked asleep for
/// good (nothing wakes a static object), so those passes do nothing for them.
class StepWorld : public btDiscreteDynamicsWorld {
 public:
  StepWorld(WorldImpl& owner, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
            btCollisionConfiguration* c);
  void updateAabbs() override;
  void saveKinematicState(btScalar dt_s) override;
  /// A static collider just parked: its island marks are set at the next step.
  void park(btCollisionObject* o) { fresh_.push_back(o); }
  void unpark(btCollisionObject* o);
  /// Notes an object added to or removed from the world.
  void edited() { ++edits_; }

 private:
  friend class MoverIslands;
  /// The objects in the world that are not parked static colliders, in the
  /// world's order; false when they do not add up to the whole world.
  bool collect_movers();
  WorldImpl& owner_;
  MoverIslands islands_{*this};
  std::vector<btCollisionObject*> movers_;
  uint64_t edits_ = 0, movers_at_ = ~uint64_t(0);
  int movers_of_ = -1;  // the world's object count when movers_ was taken
  bool movers_whole_ = false;
  std::vector<btCollisionObject*> fresh_;  // parked since the last island pass
};

struct WorldImpl {
  explicit WorldImpl(Engine& e);
  ~WorldImpl();

  // registration (component callbacks)
  void add_collider(Collider& c);
  void remove_collider(Collider& c);
  void add_body(Rigidbody& rb);
  void remove_body(Rigidbody& rb);
  void add_vehicle(VehicleController& vc);
  void remove_vehicle(VehicleController& vc);
  void apply_kinematic(BodySlot& b);

  // keeping Bullet in line with the scene
  void sync();
  /// Puts on `due` the standalone colliders at or below an object the
  /// engine's change log says moved since the last sync; false when the log
  /// no longer holds all of those changes.
  bool take_moves();
  void index_followers();
  void index_watch();
  void check_collider(ColliderSlot& s, bool& rebuilt);
  void make_due(ColliderSlot& s) {
    if (s.due) return;
    s.due = true;
    due.push_back(&s);
  }
  void note_written(BodySlot& b, const WorldPose& p);
  void resolve();
  void attach(ColliderSlot& s, BodySlot* owner);
  void detach(ColliderSlot& s);
  void rebuild_body(BodySlot& b);
  void take_body_out(BodySlot& b);
  bool build_shape(ColliderSlot& s, Vec3 scale, bool on_body);
  bool build_heightfield(ColliderSlot& s, Vec3 scale, bool on_body);
  BodySlot* owner_for(const Collider& c) const;
  btTransform collider_world(const ColliderSlot& s, const WorldPose& p) const;
  btTransform body_world(const BodySlot& b, const WorldPose& p) const;

  // vehicles (vehicle.cpp)
  void build_vehicle(VehicleSlot& v);
  void destroy_vehicle(VehicleSlot& v);
  void vehicle_before_step(VehicleSlot& v, float dt_s);
  void vehicle_after_step(VehicleSlot& v);

  // the step
  void step(float dt_s);
  void pull_bodies();
  void derive_contacts();
  /// Each body's largest solid contact impulse of the step just taken.
  void measure_contact_impulses();
  void deliver_events();
  ColliderSlot* slot_for(const btCollisionObject* o, int child_index) const;
  TriggerEvent make_event(bool enter, const ColliderSlot& t, const ColliderSlot& o) const;
  bool leaving(const ColliderSlot& s) const;
  void end_contacts_of(ColliderSlot& s);
  size_t rank_of(uint64_t collider_id) const;

  Engine& engine;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  StepWorld world{*this, &dispatcher, &broadphase, &solver, &config};
  size_t parked = 0;  // static colliders in the world (standalone, no body)
  btEmptyShape empty_shape;

  std::vector<std::unique_ptr<ColliderSlot>> colliders;  // sorted by id
  std::vector<std::unique_ptr<BodySlot>> bodies;        // enable order
  std::vector<std::unique_ptr<VehicleSlot>> vehicles;   // enable order
  bool topology_dirty = false;
  // Following moves through the change log: each object on the way up from a
  // standalone collider leads to it (`followers`, grouped by object).
  uint64_t changes_read = 0;  // the log's position at the last sync
  bool followers_stale = true;
  std::vector<ColliderSlot*> followers;
  std::unordered_map<const GameObject*, std::pair<uint32_t, uint32_t>> follower_range;
  std::vector<std::pair<const GameObject*, ColliderSlot*>> follower_links;
  std::vector<ColliderSlot*> due;
  // The attached colliders for the shape check: boxes, and the rest.
  bool watch_stale = true;
  std::vector<BoxWatch> box_watch;
  std::vector<ColliderSlot*> other_watch;
  std::vector<Pair> contacts, scratch;
  std::vector<TriggerEvent> pending_exits, events;
  long long steps = 0;
  std::function<void(float km_h)> vehicle_speed_hook;
};

}  // namespace detail
}  // namespace rw
