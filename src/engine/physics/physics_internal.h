// physics_internal: the Bullet side of the physics world, shared by the
// physics .cpp files only (never included by game code).
//
// Ownership: the world owns one slot per registered collider, body and
// vehicle; components point at their slot and the slot back at the component.
// Bullet objects are rebuilt lazily (sync) when colliders or bodies come and go.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <memory>
#include <vector>

#include "engine/physics/physics.h"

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

enum class ShapeKind : uint8_t { Box, Sphere, Capsule, Mesh };

/// The collider fields a shape is built from; a change rebuilds the shape.
struct ShapeKey {
  float v[7] = {0, 0, 0, 0, 0, 0, 0};
  uint32_t extra = 0;
  bool trigger = false;
  friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
};

struct BodySlot;

struct ColliderSlot {
  Collider* collider = nullptr;
  uint64_t id = 0;
  ShapeKind kind = ShapeKind::Box;
  BodySlot* owner = nullptr;  // body it belongs to (compound child or body trigger)
  bool attached = false;
  bool in_compound = false;
  int child_index = -1;
  ShapeKey key;
  Vec3 scale_built{1, 1, 1};
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;  // triangle meshes: Bullet reads these arrays
  std::vector<btScalar> mesh_vertices;
  std::vector<int> mesh_indices;
  std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
  Vec3 pushed_pos;
  Quat pushed_rot;
};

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
  VehicleSlot* vehicle = nullptr;
};

/// Wheel rays that skip triggers and the vehicle's own body.
class WheelRaycaster : public btVehicleRaycaster {
 public:
  WheelRaycaster(btDynamicsWorld& world, const btCollisionObject* self) : world_(world), self_(self) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

 private:
  btDynamicsWorld& world_;
  const btCollisionObject* self_;
};

struct VehicleSlot {
  VehicleController* vc = nullptr;
  BodySlot* body = nullptr;
  btRaycastVehicle::btVehicleTuning tuning;
  std::unique_ptr<WheelRaycaster> caster;
  std::unique_ptr<btRaycastVehicle> vehicle;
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
  void resolve();
  void attach(ColliderSlot& s, BodySlot* owner);
  void detach(ColliderSlot& s);
  void rebuild_body(BodySlot& b);
  void take_body_out(BodySlot& b);
  bool build_shape(ColliderSlot& s, Vec3 scale, bool on_body);
  ShapeKey key_of(const ColliderSlot& s) const;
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
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btEmptyShape empty_shape;

  std::vector<std::unique_ptr<ColliderSlot>> colliders;  // sorted by id
  std::vector<std::unique_ptr<BodySlot>> bodies;        // enable order
  std::vector<std::unique_ptr<VehicleSlot>> vehicles;   // enable order
  bool topology_dirty = false;
  std::vector<Pair> contacts, scratch;
  std::vector<TriggerEvent> pending_exits, events;
  long long steps = 0;
};

}  // namespace detail
}  // namespace rw
