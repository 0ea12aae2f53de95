// physics: rigid bodies, colliders, trigger contacts, ray casts and a raycast
// vehicle on Bullet (Debian's libbullet-dev), behind engine components.
//
// Depends on: engine core (object.h, engine.h), Bullet (only in the .cpp files;
// no Bullet type appears here). Units: metres, kilograms, seconds, newtons.
//
// Setup: `rw::install_physics(engine)` once per engine (creates the world,
// registers it as the engine's PhysicsStepper and as service PhysicsWorld);
// `rw::register_physics_classes()` once per process for scene data.
//
// Bodies and colliders:
// - A collider with no enabled Rigidbody on its object or an ancestor is static.
//   With one, it is part of that body's compound shape (the nearest one up the
//   hierarchy); trigger colliders on a body move with it but never push.
//   Disabling a Rigidbody leaves its colliders static where they are.
// - Static and kinematic colliders follow their objects' transforms (pushed into
//   the world before each step); dynamic bodies write their pose into their
//   object's transform after each step. Moving a dynamic body's transform by
//   hand teleports it (velocity kept). Kinematic bodies report zero velocity.
// - Shapes are (re)built lazily at the next step or ray cast, so fields may be
//   set right after add_component. Shape fields (size, radius, height, center,
//   is_trigger) are compared every step, and so is the scale of static
//   colliders and triggers; a change rebuilds the shape. The pose and scale of
//   a body's solid child collider relative to the body are taken when the
//   compound is built (when colliders or bodies are added or removed under it).
//   MeshCollider points: call mesh_changed() after changing them.
// - Enabling a collider (set_enabled, object activation) adds it; disabling or
//   destroying it removes it. A collider or object pending destruction stops
//   touching triggers at the next step, before it is destroyed at frame end.
// - Layers: the collider's object's layer (0..31). Ray casts and vehicle wheel
//   rays skip triggers.
// - Vehicles: updated (wheel rays, suspension, tyre forces) just before each
//   step, so a vehicle standing still reads zero speed after the step. Each
//   wheel takes the grip and rolling resistance of the collider its ray hits;
//   the dust of what the rear wheels hit is reported (ground_dust) and acts on nothing.
//
// Trigger contacts (the rule the game relies on):
// - A contact is a pair (trigger collider, non-trigger collider) whose shapes
//   overlap; trigger-trigger pairs and static-static pairs produce nothing
//   (one side must belong to a Rigidbody, or be a trigger on one). Colliders of
//   the same body never touch each other.
// - Lifecycle position: each fixed step runs fixed_update() on every component,
//   then the physics step, then that step's contact events (engine.h phase 3).
// - After each step this step's overlap set, sorted by the colliders' stable
//   ids (creation order), is compared with the previous step's: pairs gone
//   produce on_trigger_exit, new pairs on_trigger_enter; exits first, then
//   enters, each in pair order.
// - An event goes to every component (enabled or not) of the trigger collider's
//   object, of the other collider's object, and, where either collider sits on a
//   child of a Rigidbody's object, of that body's object too; each object hears
//   an event once. `other` is always the other collider's object (the body's
//   object hears the other collider's object, too).
// - A contact whose collider is disabled or destroyed ends once: its exit is
//   delivered after the next step if both colliders' objects still live, and
//   never to or about a destroyed object.
// - Delivery works on a snapshot: handlers may disable, destroy or add colliders
//   and components; removed colliders' contacts end as above, new ones begin at
//   the next step.
//
// Determinism: fixed step, no wall clock, colliders kept in creation order and
// pairs sorted by stable ids, so the same inputs give the same run step for step
// on the same build.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"

namespace rw {

template <class T>
class ClassBuilder;

class PhysicsWorld;
class VehicleController;
namespace detail {
struct ColliderSlot;
struct BodySlot;
struct VehicleSlot;
struct WorldImpl;
}  // namespace detail

class Rigidbody : public Component {
 public:
  float mass = 1;                 // kg
  Vec3 center_of_mass{0, 0, 0};   // in the object's frame, m
  float drag = 0;                 // linear damping, 1/s fraction (0..1)
  float angular_drag = 0.05f;     // angular damping (0..1)
  bool use_gravity = true;

  bool is_kinematic() const { return kinematic_; }
  /// Kinematic bodies stop at once and move only with their transform.
  void set_kinematic(bool kinematic);
  /// World velocity, m/s.
  Vec3 velocity() const;
  void set_velocity(Vec3 velocity_m_s);
  Vec3 angular_velocity() const;  // rad/s
  void set_angular_velocity(Vec3 rad_s);
  /// Force applied for the next step, N, through the centre of mass.
  void add_force(Vec3 force_n);
  /// The largest impulse one solid contact pair (this body and one other
  /// collider) gave this body in the last step, N·s, 0 without any: bumps
  /// and collisions, for the game's feedback.
  float contact_impulse_ns() const { return contact_impulse_ns_; }

  void on_enable() override;
  void on_disable() override;
  static void reflect(ClassBuilder<Rigidbody>& c);

 private:
  friend class PhysicsWorld;
  friend struct detail::WorldImpl;
  bool kinematic_ = false;
  Vec3 velocity_{};          // kept while no Bullet body exists yet
  Vec3 angular_velocity_{};
  float contact_impulse_ns_ = 0;
  detail::BodySlot* slot_ = nullptr;
};

class Collider : public Component {
 public:
  bool is_trigger = false;
  Vec3 center{0, 0, 0};  // in the object's frame, m (scaled with the object)
  // What vehicle wheels rolling on this collider meet:
  float surface_grip = 1;                // times the tyre grip
  float surface_rolling_resistance = 0;  // m/s², added to the vehicle's own
  float surface_dust = 0;                // 0..1: how much dust wheels raise here (felt by nothing)

  /// The Rigidbody this collider belongs to, or null when static.
  Rigidbody* attached_rigidbody() const;
  /// Creation serial, the stable id contacts are sorted by.
  uint64_t id() const { return id_; }

  void on_enable() override;
  void on_disable() override;

 protected:
  Collider();

 private:
  friend class PhysicsWorld;
  friend struct detail::WorldImpl;
  uint64_t id_;
  detail::ColliderSlot* slot_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};  // m, before the object's scale
  static void reflect(ClassBuilder<BoxCollider>& c);
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  // m
  static void reflect(ClassBuilder<SphereCollider>& c);
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;  // m
  float height = 2;     // m, end to end including the caps
  int direction = 1;    // axis: 0 x, 1 y, 2 z
  static void reflect(ClassBuilder<CapsuleCollider>& c);
};

/// Convex hull of `points`, or (convex = false) the triangle mesh of `points`
/// and `triangles` (three indices per triangle). Triangle meshes are static or
/// triggers only; on a body the convex hull is used instead (with a warning).
class MeshCollider : public Collider {
 public:
  std::vector<Vec3> points;     // m, in the object's frame
  std::vector<int> triangles;   // indices into points
  bool convex = true;
  /// Call after changing points or triangles at run time.
  void mesh_changed() { ++mesh_version_; }
  unsigned mesh_version() const { return mesh_version_; }
  static void reflect(ClassBuilder<MeshCollider>& c);

 private:
  unsigned mesh_version_ = 0;
};

/// The ground of the object's Heightmap (engine/heightmap.h): the same
/// triangles the Heightmap mesh shows, over the object's unit square in x and z
/// scaled by the object. Static only (on a body it is skipped with a warning);
/// call the Heightmap's changed() after changing its heights at run time.
class HeightfieldCollider : public Collider {
 public:
  static void reflect(ClassBuilder<HeightfieldCollider>& c);
};

struct RaycastHit {
  Vec3 point;
  float distance = 0;  // m from the origin
  GameObject* object = nullptr;
  Vec3 normal;
  Collider* collider = nullptr;
};

/// Nearest non-trigger collider whose object's layer bit is in `layer_mask`
/// along the ray (direction need not be unit length). False without physics.
bool raycast(Engine& e, Vec3 origin, Vec3 direction, float max_distance, uint32_t layer_mask, RaycastHit& hit);

/// A raycast vehicle on the Rigidbody of its own object. Wheels are rays from
/// the wheel positions (vehicle frame) downwards; with no positions given, four
/// wheels are placed under the corners of the first non-trigger BoxCollider on
/// the vehicle (its object or children).
class VehicleController : public Component {
 public:
  std::vector<Vec3> wheel_positions;  // suspension tops, vehicle frame, m; front wheels first (z > 0 steer)
  std::vector<Ref<GameObject>> wheel_transforms;  // optional visuals, posed every step
  float wheel_radius = 0.5f;           // m
  float suspension_rest_length = 0.35f;  // m
  float suspension_stiffness = 30;     // per unit of body mass (N/m per kg)
  float suspension_damping = 4.5f;     // compression, per kg
  float suspension_relaxation = 3.5f;  // per kg
  float friction_slip = 1.2f;          // tyre grip: side and brake impulse limit per unit of wheel load
  float roll_influence = 0.05f;        // 0: side forces at the centre of mass (no roll)
  // Drive, brake and rolling resistance are accelerations, so they feel alike
  // whatever the mass; the forces are these times the body mass.
  float engine_accel = 3.0f;           // m/s² at full throttle below the top speed, on a neutral surface
  float brake_accel = 6.5f;            // m/s² at full brake, on top of the rolling resistance
  float rolling_resistance = 0.8f;     // m/s² slowing the vehicle while it coasts (and holding it at rest)
  float max_steer_angle = 30;          // degrees at steer = ±1, at walking pace
  float steer_lateral_accel = 6.0f;    // m/s²: the lock falls with speed so that full lock pulls about this
  float steer_time_s = 0.2f;           // from straight ahead to full lock
  float top_speed_km_h = 40;
  float reverse_speed_km_h = 12;
  float mass = 0;                      // kg; 0 keeps the Rigidbody's mass

  /// Public speed, |body velocity| × 3.6, set every physics step.
  float speed_km_h() const { return speed_km_h_; }
  /// Speed along the vehicle's forward axis, km/h (negative when reversing).
  float forward_speed_km_h() const { return forward_speed_km_h_; }
  void set_input(float throttle /*-1..1*/, float brake /*0..1*/, float steer /*-1..1*/);
  float throttle() const { return throttle_; }
  /// Front-wheel angle applied in the last step, degrees (eased and speed-limited steer).
  float steer_angle_deg() const { return steer_angle_deg_; }
  float brake() const { return brake_; }
  float steer() const { return steer_; }
  /// Wheels whose ray touched ground in the last step.
  int wheels_in_contact() const { return wheels_in_contact_; }
  /// The mean surface_dust (0..1) under the rear wheels in the last step, a
  /// wheel off the ground counting 0; all wheels when none is a rear one.
  float ground_dust() const { return ground_dust_; }
  int wheel_count() const;

  void on_enable() override;
  void on_disable() override;
  static void reflect(ClassBuilder<VehicleController>& c);

 private:
  friend class PhysicsWorld;
  friend struct detail::WorldImpl;
  float throttle_ = 0, brake_ = 0, steer_ = 0;
  float steer_eased_ = 0, steer_angle_deg_ = 0;
  float speed_km_h_ = 0, forward_speed_km_h_ = 0;
  int wheels_in_contact_ = 0;
  float ground_dust_ = 0;
  detail::VehicleSlot* slot_ = nullptr;
};

/// The physics world: an engine service and the engine's PhysicsStepper.
class PhysicsWorld : public PhysicsStepper {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void physics_step(Engine& engine, float dt_s) override;
  bool raycast(Vec3 origin, Vec3 direction, float max_distance, uint32_t layer_mask, RaycastHit& hit);

  Vec3 gravity() const;
  void set_gravity(Vec3 m_s2);
  /// Called after every step by every vehicle with its speed_km_h(); none by default.
  void set_vehicle_speed_hook(std::function<void(float km_h)> hook);
  size_t collider_count() const;
  /// Trigger contacts current after the last step.
  size_t contact_count() const;
  long long step_count() const;
  /// Hash of every body's pose and velocity bits and the contact set (determinism checks).
  uint64_t state_hash() const;

  /// The Bullet side (physics .cpp files only).
  detail::WorldImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<detail::WorldImpl> impl_;
};

/// Creates the world for `engine` (once; later calls return the existing one).
PhysicsWorld* install_physics(Engine& engine);
/// Registers Rigidbody, BoxCollider, SphereCollider, CapsuleCollider,
/// MeshCollider, HeightfieldCollider and VehicleController with the class registry.
void register_physics_classes();

}  // namespace rw
