// physics_classes: scene-data names and fields of the physics components.
#include "engine/field_readers.h"
#include "engine/physics/physics.h"
#include "engine/physics/steered_wheel.h"
#include "engine/registry.h"

namespace rw {

namespace {
// Registers the physics components with the scene loader: each reflect binds data names to member
// fields, and register_physics_classes ties class names to types. Collider types call
// collider_fields first for the fields they share, then add their own. Most values are plain
// members that physics code compares or reads later. The kinematic flag is the exception and goes
// through its setter.
template <class T>
void collider_fields(ClassBuilder<T>& c) {
  // Naming a member through Collider gives a pointer of type bool Collider::*. The casts turn each
  // one into a member pointer of T, the class this builder describes.
  c.field("isTrigger", static_cast<bool T::*>(&Collider::is_trigger))
      .field("center", static_cast<Vec3 T::*>(&Collider::center))
      .field("surfaceGrip", static_cast<float T::*>(&Collider::surface_grip))
      .field("surfaceRollingResistance", static_cast<float T::*>(&Collider::surface_rolling_resistance))
      .field("surfaceDust", static_cast<float T::*>(&Collider::surface_dust), editor_range(0, 1));
}
}  // namespace

void Rigidbody::reflect(ClassBuilder<Rigidbody>& c) {
  c.field("mass", &Rigidbody::mass)
      .field("centerOfMass", &Rigidbody::center_of_mass)
      .field("drag", &Rigidbody::drag)
      .field("angularDrag", &Rigidbody::angular_drag)
      .field("useGravity", &Rigidbody::use_gravity)
      .field_fn("isKinematic", [](Rigidbody& rb, const nlohmann::json& j, LoadContext& ctx) {
        // Stays false if reading leaves it untouched. The value goes through set_kinematic rather
        // than into the field, because the setter also clears velocities and rebuilds a body that
        // is already in the world.
        bool k = false;
        read_value(k, j, ctx);
        rb.set_kinematic(k);
      });
}

void BoxCollider::reflect(ClassBuilder<BoxCollider>& c) {
  collider_fields(c);
  c.field("size", &BoxCollider::size);
}

void SphereCollider::reflect(ClassBuilder<SphereCollider>& c) {
  collider_fields(c);
  c.field("radius", &SphereCollider::radius);
}

// Direction picks the long axis: 0 is x, 1 is y, 2 is z. The shape builder treats other values as
// y.
void CapsuleCollider::reflect(ClassBuilder<CapsuleCollider>& c) {
  collider_fields(c);
  c.field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("direction", &CapsuleCollider::direction);
}

// Triangles holds three point indices per face and matters only when convex is false. An index
// list that fails validation makes the shape fall back to the hull of the points.
void MeshCollider::reflect(ClassBuilder<MeshCollider>& c) {
  collider_fields(c);
  c.field("points", &MeshCollider::points)
      .field("triangles", &MeshCollider::triangles)
      .field("convex", &MeshCollider::convex);
}

void HeightfieldCollider::reflect(ClassBuilder<HeightfieldCollider>& c) { collider_fields(c); }

// A mass above zero here overrides the mass of the Rigidbody on the same object when the world
// resolves vehicles.
void VehicleController::reflect(ClassBuilder<VehicleController>& c) {
  c.field("wheelPositions", &VehicleController::wheel_positions)
      .field("wheelTransforms", &VehicleController::wheel_transforms)
      .field("wheelRadius", &VehicleController::wheel_radius)
      .field("suspensionRestLength", &VehicleController::suspension_rest_length)
      .field("suspensionStiffness", &VehicleController::suspension_stiffness)
      .field("suspensionDamping", &VehicleController::suspension_damping)
      .field("suspensionRelaxation", &VehicleController::suspension_relaxation)
      .field("frictionSlip", &VehicleController::friction_slip)
      .field("rollInfluence", &VehicleController::roll_influence)
      .field("engineAccel", &VehicleController::engine_accel)
      .field("brakeAccel", &VehicleController::brake_accel)
      .field("rollingResistance", &VehicleController::rolling_resistance)
      .field("maxSteerAngle", &VehicleController::max_steer_angle)
      .field("steerLateralAccel", &VehicleController::steer_lateral_accel)
      .field("steerTime", &VehicleController::steer_time_s)
      .field("topSpeedKmH", &VehicleController::top_speed_km_h)
      .field("reverseSpeedKmH", &VehicleController::reverse_speed_km_h)
      .field("mass", &VehicleController::mass);
}

void register_physics_classes() {
  register_class<Rigidbody>("Rigidbody");
  register_class<BoxCollider>("BoxCollider");
  register_class<SphereCollider>("SphereCollider");
  register_class<CapsuleCollider>("CapsuleCollider");
  register_class<MeshCollider>("MeshCollider");
  register_class<HeightfieldCollider>("HeightfieldCollider");
  register_class<VehicleController>("VehicleController");
  register_class<SteeredWheel>("SteeredWheel");
}

}  // namespace rw
