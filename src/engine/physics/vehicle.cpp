// vehicle: VehicleController on Bullet's raycast vehicle.
//
// Driving model for heavy, slow vehicles, set as accelerations so that a light
// pickup and a 9 t roller each feel right: engine force on every wheel,
// tapered to nothing at the top speed (so constant throttle does not accelerate
// without bound); the brake wins over the throttle; throttle against the motion
// brakes until the vehicle stops, then drives the other way; with the throttle
// released, rolling resistance slows the vehicle and holds it at rest. Each
// wheel meets the grip and rolling resistance of the collider under it (grass
// slows and slides more than a road). Steering eases towards the asked lock,
// and the lock falls with speed so that hard turns stay within a lateral
// acceleration instead of flipping or spinning the vehicle. Suspension force
// limits scale with the body mass (Bullet's default of 6000 N per wheel cannot
// hold an 8 t truck). Side forces act near the centre of mass (roll influence)
// so that the vehicle does not flip on flat ground.
#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/ray_query.h"

namespace rw {

using namespace detail;

namespace {
constexpr float kGravity_m_s2 = 9.81f;
constexpr float kTaper = 0.25f;  // engine force fades over the last 25 % below top speed
constexpr float kReverseEdge_m_s = 0.5f;  // slower than this, the other direction's key drives
constexpr float kLooseMassRatio = 50;  // wheels roll through bodies under 1/50 of their vehicle's mass
}  // namespace

void PhysicsWorld::set_vehicle_speed_hook(std::function<void(float km_h)> hook) {
  impl_->vehicle_speed_hook = std::move(hook);
}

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
  else  // once: tests of game code may run without physics
    engine().warn_once("physics: VehicleController enabled without a physics world; skipped");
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
  if (!near.ray_test(from, to, cb)) ray_test(world_, from, to, cb);
  if (!cb.hasHit()) {
    surfaces.push_back({});
    return nullptr;
  }
  result.m_hitPointInWorld = cb.m_hitPointWorld;
  result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
  result.m_distFraction = cb.m_closestHitFraction;
  WheelSurface surface;
  if (cb.m_collisionObject->getUserIndex() == kUserCollider) {
    const Collider& c = *static_cast<const ColliderSlot*>(cb.m_collisionObject->getUserPointer())->collider;
    surface = {std::max(c.surface_grip, 0.0f), std::max(c.surface_rolling_resistance, 0.0f),
               std::clamp(c.surface_dust, 0.0f, 1.0f)};
  }
  surfaces.push_back(surface);
  // The vehicle only needs a non-null ground; it uses a fixed body for friction.
  return const_cast<btCollisionObject*>(cb.m_collisionObject);
}

void DrivenVehicle::updateVehicle(btScalar step) {
  caster_->surfaces.clear();
  // The wheels' rays of this update, from the chassis as it is now (the
  // update casts them so); one look at the broadphase serves all of them.
  const btTransform chassis = getChassisWorldTransform();
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  for (int i = 0; i < getNumWheels(); ++i) {
    const btWheelInfo& w = m_wheelInfo[i];
    const btVector3 from = chassis(w.m_chassisConnectionPointCS);
    const btVector3 to =
        from + chassis.getBasis() * w.m_wheelDirectionCS * (w.getSuspensionRestLength() + w.m_wheelsRadius);
    lo.setMin(from), lo.setMin(to), hi.setMax(from), hi.setMax(to);
  }
  if (getNumWheels() > 0) caster_->near.gather(caster_->world(), lo, hi);
  btRaycastVehicle::updateVehicle(step);
  caster_->near.clear();
}

void DrivenVehicle::updateFriction(btScalar step) {
  const int n = getNumWheels();
  const float share_kg = command.mass / float(std::max(n, 1));
  for (int i = 0; i < n; ++i) {
    const WheelSurface s = size_t(i) < caster_->surfaces.size() ? caster_->surfaces[size_t(i)] : WheelSurface{};
    btWheelInfo& w = m_wheelInfo[i];
    w.m_frictionSlip = command.friction_slip * s.grip;
    if (command.driving) {
      // The engine makes up the vehicle's own rolling resistance, not the surface's.
      const float net = std::fabs(command.accel) - s.rolling_resistance;
      w.m_engineForce = net > 0 ? std::copysign(net, command.accel) * share_kg : 0;
      w.m_brake = net > 0 ? 0 : -net * share_kg * float(step);
    } else {
      // Bullet's brake is the rolling-friction impulse limit per wheel and step.
      w.m_engineForce = 0;
      w.m_brake = (command.brake_accel + command.own_rolling_resistance + s.rolling_resistance) * share_kg * float(step);
    }
  }
  btRaycastVehicle::updateFriction(step);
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
  vc.ground_dust_ = 0;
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
  v.vehicle = std::make_unique<DrivenVehicle>(v.tuning, b.body.get(), v.caster.get());
  float front = wheels.front().z, rear = wheels.front().z;
  for (Vec3 w : wheels) front = std::max(front, w.z), rear = std::min(rear, w.z);
  v.wheelbase_m = std::max(front - rear, 0.5f);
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
    w.m_rollInfluence = vc.roll_influence;
    w.m_suspensionRestLength1 = vc.suspension_rest_length;
    w.m_wheelsRadius = vc.wheel_radius;
    w.m_maxSuspensionForce = mass * kGravity_m_s2 * 4.0f;
    w.m_maxSuspensionTravelCm = vc.suspension_rest_length * 100.0f;
  }
  const btVector3 forward = body.getWorldTransform().getBasis().getColumn(2);
  const float v_fwd = float(body.getLinearVelocity().dot(forward));  // m/s
  const float t = vc.throttle_;
  auto taper = [](float top_km_h, float speed_m_s) {
    float top = std::max(top_km_h, 0.1f) / 3.6f;
    return clampf((top - speed_m_s) / (kTaper * top), 0, 1);
  };
  bool driving = false;
  float accel = 0;
  float brake = vc.brake_;
  if (brake > 0.01f) {
    // The brake wins over the throttle.
  } else if (t > 0.01f) {
    if (v_fwd < -kReverseEdge_m_s) brake = t;  // rolling backwards: brake first
    else driving = true, accel = vc.engine_accel * t * taper(vc.top_speed_km_h, v_fwd);
  } else if (t < -0.01f) {
    if (v_fwd > kReverseEdge_m_s) brake = -t;
    else driving = true, accel = vc.engine_accel * t * taper(vc.reverse_speed_km_h, -v_fwd);
  }
  DriveCommand& cmd = v.vehicle->command;
  cmd.mass = mass;
  cmd.friction_slip = std::max(vc.friction_slip, 0.0f);
  cmd.own_rolling_resistance = std::max(vc.rolling_resistance, 0.0f);
  cmd.driving = driving;
  cmd.accel = accel;
  cmd.brake_accel = driving ? 0 : brake * std::max(vc.brake_accel, 0.0f);

  const float ease = vc.steer_time_s > 0 ? dt_s / vc.steer_time_s : 2.0f;
  vc.steer_eased_ += clampf(vc.steer_ - vc.steer_eased_, -ease, ease);
  float lock_deg = vc.max_steer_angle;
  const float v2 = v_fwd * v_fwd;
  if (vc.steer_lateral_accel > 0 && v2 > 1e-4f)
    lock_deg = std::min(lock_deg, std::atan(vc.steer_lateral_accel * v.wheelbase_m / v2) * kRadToDeg);
  vc.steer_angle_deg_ = vc.steer_eased_ * lock_deg;
  const float steer_rad = vc.steer_angle_deg_ * kDegToRad;
  for (int i = 0; i < n; ++i) veh.setSteeringValue(veh.getWheelInfo(i).m_bIsFrontWheel ? steer_rad : 0, i);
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
  vc.ground_dust_ = 0;
  if (v.vehicle) {
    // The rays of this step's update met these surfaces, one per wheel in order.
    const std::vector<WheelSurface>& met = v.caster->surfaces;
    const int seen = std::min(v.vehicle->getNumWheels(), int(met.size()));
    float rear_dust = 0, all_dust = 0;
    int rear = 0;
    for (int i = 0; i < seen; ++i) {
      all_dust += met[size_t(i)].dust;
      if (v.vehicle->getWheelInfo(i).m_bIsFrontWheel) continue;
      rear_dust += met[size_t(i)].dust;
      ++rear;
    }
    if (rear > 0)
      vc.ground_dust_ = rear_dust / float(rear);
    else if (seen > 0)
      vc.ground_dust_ = all_dust / float(seen);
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
  if (vehicle_speed_hook) vehicle_speed_hook(vc.speed_km_h_);
}

}  // namespace rw
