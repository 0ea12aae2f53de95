// vehicle: VehicleController on Bullet's raycast vehicle.
//
// Driving model for heavy, slow vehicles: engine force on every wheel, tapered
// to nothing at the top speed (so constant throttle does not accelerate without
// bound); throttle against the motion brakes first; releasing the throttle
// applies the idle brake so the vehicle stops on flat ground. Suspension force
// limits scale with the body mass (Bullet's default of 6000 N per wheel cannot
// hold an 8 t truck). Side forces act near the centre of mass (roll influence)
// so that the vehicle does not flip on flat ground.
#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/physics/physics_internal.h"

namespace rw {

using namespace detail;

namespace {
std::function<void(float)>& speed_hook() {
  static std::function<void(float)> hook;
  return hook;
}
constexpr float kGravity_m_s2 = 9.81f;
constexpr float kTaper = 0.15f;  // engine force fades over the last 15 % below top speed
constexpr float kLooseMassRatio = 50;  // wheels roll through bodies under 1/50 of their vehicle's mass
}  // namespace

void VehicleController::set_speed_hook(std::function<void(float km_h)> hook) { speed_hook() = std::move(hook); }

void VehicleController::set_input(float throttle, float brake, float steer) {
  throttle_ = std::isfinite(throttle) ? clampf(throttle, -1, 1) : 0;
  brake_ = std::isfinite(brake) ? clampf(brake, 0, 1) : 0;
  steer_ = std::isfinite(steer) ? clampf(steer, -1, 1) : 0;
}

int VehicleController::wheel_count() const {
  return slot_ && slot_->vehicle ? slot_->vehicle->getNumWheels() : 0;
}

void VehicleController::on_enable() {
  if (auto* w = engine().service<PhysicsWorld>()) w->impl().add_vehicle(*this);
  else {
    static bool warned = false;  // once: tests of game code may run without physics
    if (!warned) log_warning("physics: VehicleController enabled without a physics world; skipped");
    warned = true;
  }
}

void VehicleController::on_disable() {
  if (!slot_) return;
  if (auto* w = engine().service<PhysicsWorld>()) w->impl().remove_vehicle(*this);
}

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
  struct Callback : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    const btCollisionObject* self = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o == self || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
      // A wheel does not ride on a loose thing far lighter than its vehicle (a
      // knocked-over cone): the ray cannot push it, so the wheel would climb it.
      const btRigidBody* loose = btRigidBody::upcast(o);
      const btRigidBody* own = btRigidBody::upcast(self);
      if (loose && own && loose->getInvMass() > 0 && loose->getInvMass() > kLooseMassRatio * own->getInvMass())
        return false;
      return ClosestRayResultCallback::needsCollision(proxy);
    }
  };
  Callback cb(from, to);
  cb.self = self_;
  cb.m_collisionFilterGroup = kGroupRay;
  cb.m_collisionFilterMask = kMaskRay;
  world_.rayTest(from, to, cb);
  if (!cb.hasHit()) return nullptr;
  result.m_hitPointInWorld = cb.m_hitPointWorld;
  result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
  result.m_distFraction = cb.m_closestHitFraction;
  // The vehicle only needs a non-null ground; it uses a fixed body for friction.
  return const_cast<btCollisionObject*>(cb.m_collisionObject);
}

void WorldImpl::add_vehicle(VehicleController& vc) {
  if (vc.slot_) return;
  auto v = std::make_unique<VehicleSlot>();
  v->vc = &vc;
  vc.slot_ = v.get();
  vehicles.push_back(std::move(v));
  topology_dirty = true;
}

void WorldImpl::remove_vehicle(VehicleController& vc) {
  VehicleSlot* v = vc.slot_;
  if (!v) return;
  destroy_vehicle(*v);
  if (v->body) v->body->vehicle = nullptr;
  vc.slot_ = nullptr;
  vc.speed_km_h_ = vc.forward_speed_km_h_ = 0;
  vc.wheels_in_contact_ = 0;
  vehicles.erase(std::find_if(vehicles.begin(), vehicles.end(), [v](const auto& p) { return p.get() == v; }));
}

void WorldImpl::destroy_vehicle(VehicleSlot& v) {
  if (!v.vehicle) return;
  v.vehicle.reset();
  v.caster.reset();
}

namespace {
/// Four wheels under the corners of the first solid box of the vehicle.
std::vector<Vec3> derived_wheels(const VehicleController& vc) {
  const GameObject& root = vc.game_object();
  std::vector<const GameObject*> stack{&root};
  while (!stack.empty()) {
    const GameObject* o = stack.back();
    stack.pop_back();
    for (auto* box : o->get_components<BoxCollider>()) {
      if (box->is_trigger || !box->is_active_and_enabled()) continue;
      WorldPose rp = world_pose(root), bp = world_pose(*o);
      Vec3 c = rp.rot.conjugate() * (bp.pos + bp.rot * scale(bp.scale, box->center) - rp.pos);
      Vec3 half = scale(box->size, bp.scale) * 0.5f;
      float x = std::max(half.x - vc.wheel_radius * 0.3f, 0.1f);
      float z = std::max(half.z - vc.wheel_radius * 1.2f, 0.1f);
      float y = c.y - half.y;
      return {{c.x - x, y, c.z + z}, {c.x + x, y, c.z + z}, {c.x - x, y, c.z - z}, {c.x + x, y, c.z - z}};
    }
    for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
  }
  return {};
}
}  // namespace

void WorldImpl::build_vehicle(VehicleSlot& v) {
  BodySlot& b = *v.body;
  VehicleController& vc = *v.vc;
  std::vector<Vec3> wheels = vc.wheel_positions.empty() ? derived_wheels(vc) : vc.wheel_positions;
  if (wheels.empty()) {
    log_warning("physics: VehicleController on \"" + vc.game_object().name() +
                "\" has no wheel positions and no box collider; not driven");
    return;
  }
  float mid_z = 0;
  for (Vec3 w : wheels) mid_z += w.z;
  mid_z /= float(wheels.size());

  v.caster = std::make_unique<WheelRaycaster>(world, b.body.get());
  v.vehicle = std::make_unique<btRaycastVehicle>(v.tuning, b.body.get(), v.caster.get());
  v.vehicle->setCoordinateSystem(0, 1, 2);  // x right, y up, z forward
  for (Vec3 w : wheels) {
    Vec3 cs = w - b.rb->center_of_mass;
    v.vehicle->addWheel(to_bt(cs), btVector3(0, -1, 0), btVector3(-1, 0, 0), vc.suspension_rest_length,
                        vc.wheel_radius, v.tuning, w.z > mid_z + 1e-4f);
  }
  b.body->forceActivationState(DISABLE_DEACTIVATION);
  // Not a world action: actions run after integration, which leaves the
  // suspension's impulse in the velocity read after the step (g × dt, about
  // 0.7 km/h, on a vehicle standing still). Updated before the step instead.
}

void WorldImpl::vehicle_before_step(VehicleSlot& v, float dt_s) {
  if (!v.vehicle || !v.body || !v.body->in_world) return;
  VehicleController& vc = *v.vc;
  btRaycastVehicle& veh = *v.vehicle;
  btRigidBody& body = *v.body->body;
  const int n = veh.getNumWheels();
  const float mass = std::max(v.body->rb->mass, 0.001f);
  if (v.body->rb->is_kinematic()) return;  // parked: physics does not move it
  // Tuning may change at run time; wheel limits grow with the mass.
  for (int i = 0; i < n; ++i) {
    btWheelInfo& w = veh.getWheelInfo(i);
    w.m_suspensionStiffness = vc.suspension_stiffness;
    w.m_wheelsDampingCompression = vc.suspension_damping;
    w.m_wheelsDampingRelaxation = vc.suspension_relaxation;
    w.m_frictionSlip = vc.friction_slip;
    w.m_rollInfluence = vc.roll_influence;
    w.m_suspensionRestLength1 = vc.suspension_rest_length;
    w.m_wheelsRadius = vc.wheel_radius;
    w.m_maxSuspensionForce = mass * kGravity_m_s2 * 4.0f;
    w.m_maxSuspensionTravelCm = vc.suspension_rest_length * 100.0f;
  }
  const btVector3 forward = body.getWorldTransform().getBasis().getColumn(2);
  const float v_fwd = float(body.getLinearVelocity().dot(forward));  // m/s
  const float t = vc.throttle_;
  float force = 0;
  float brake = vc.brake_;
  if (t > 0.01f) {
    if (v_fwd < -0.5f) brake = std::max(brake, t);  // rolling backwards: brake first
    else {
      float top = std::max(vc.top_speed_km_h, 0.1f) / 3.6f;
      force = vc.engine_force * t * clampf((top - v_fwd) / (kTaper * top), 0, 1);
    }
  } else if (t < -0.01f) {
    if (v_fwd > 0.5f) brake = std::max(brake, -t);
    else {
      float top = std::max(vc.reverse_speed_km_h, 0.1f) / 3.6f;
      force = vc.engine_force * t * clampf((top + v_fwd) / (kTaper * top), 0, 1);
    }
  } else {
    brake = std::max(brake, vc.idle_brake);
  }
  // Bullet's brake is the rolling-friction impulse per wheel and step.
  const float brake_impulse = brake * std::max(vc.brake_force, 0.0f) * dt_s / float(n);
  const float steer_rad = vc.steer_ * vc.max_steer_angle * kDegToRad;
  for (int i = 0; i < n; ++i) {
    bool braking = brake > 0.001f && force == 0;
    veh.applyEngineForce(braking ? 0 : force / float(n), i);
    veh.setBrake(braking ? brake_impulse : 0, i);
    veh.setSteeringValue(veh.getWheelInfo(i).m_bIsFrontWheel ? steer_rad : 0, i);
  }
  veh.updateVehicle(dt_s);
}

void WorldImpl::vehicle_after_step(VehicleSlot& v) {
  VehicleController& vc = *v.vc;
  if (v.body && v.body->in_world && !v.body->rb->is_kinematic()) {
    const btRigidBody& body = *v.body->body;
    vc.speed_km_h_ = float(body.getLinearVelocity().length()) * 3.6f;
    vc.forward_speed_km_h_ =
        float(body.getLinearVelocity().dot(body.getWorldTransform().getBasis().getColumn(2))) * 3.6f;
  } else {
    vc.speed_km_h_ = vc.forward_speed_km_h_ = 0;
  }
  vc.wheels_in_contact_ = 0;
  if (v.vehicle) {
    for (int i = 0; i < v.vehicle->getNumWheels(); ++i) {
      if (v.vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact) ++vc.wheels_in_contact_;
      if (size_t(i) >= vc.wheel_transforms.size()) continue;
      GameObject* wheel = vc.wheel_transforms[size_t(i)].get();
      if (!wheel) continue;
      v.vehicle->updateWheelTransform(i, true);
      const btTransform& t = v.vehicle->getWheelInfo(i).m_worldTransform;
      wheel->transform().set_position(from_bt(t.getOrigin()));
      wheel->transform().set_rotation(from_bt(t.getRotation()));
    }
  }
  if (auto& hook = speed_hook()) hook(vc.speed_km_h_);
}

}  // namespace rw
