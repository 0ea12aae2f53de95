/*
 * Builds rotations from angles, axes and directions, reads them back as Euler angles, and eases
 * values and angles over time. Quaternion builders work from half angles or from a rotation
 * matrix, and results that could drift from unit length are normalised. The functions keep no
 * state of their own: smooth_damp's caller holds the velocity and passes it back on each call.
 * Angle easing first picks the shorter turn with delta_angle, then runs the plain spring.
 */
#include "engine/math.h"

#include <algorithm>

namespace rw {
namespace {
// fmod keeps the sign of its input, so -90 stays -90 and gains 360 to become 270.
float wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // Values a hair under 360 read back as 0 so that set/get round-trips 0.
  if (r >= 360.0f - 1e-4f) r = 0;
  return r;
}
// angle_axis() about an axis of length one, which normalize() would give
// back bit for bit (a length of exactly 1, each part divided by it).
Quat about_unit_axis(float degrees, Vec3 n) {
  // A quaternion stores half the angle: 90 degrees about y gives about (0, 0.707, 0, 0.707).
  float h = degrees * kDegToRad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}
}  // namespace

Quat Quat::angle_axis(float degrees, Vec3 axis) { return about_unit_axis(degrees, normalize(axis)); }

Quat Quat::euler(float pitch, float yaw, float roll) {
  // The rightmost factor acts first: roll, then pitch, then yaw.
  return about_unit_axis(yaw, Vec3::up()) * about_unit_axis(pitch, Vec3::right()) *
         about_unit_axis(roll, Vec3::forward());
}

Vec3 Quat::euler_angles() const {
  // Rotation matrix entries of R = Ry * Rx * Rz.
  float r02 = 2 * (x * z + w * y);
  float r12 = 2 * (y * z - w * x);
  float r22 = 1 - 2 * (x * x + y * y);
  float r10 = 2 * (x * y + w * z);
  float r11 = 1 - 2 * (x * x + z * z);
  float r00 = 1 - 2 * (y * y + z * z);
  float r20 = 2 * (x * z - w * y);
  // Rounding can push the entry slightly past 1, where asin gives NaN.
  float sp = std::clamp(-r12, -1.0f, 1.0f);
  float pitch = std::asin(sp);
  float yaw, roll;
  if (std::fabs(sp) < 0.99999f) {
    yaw = std::atan2(r02, r22);
    roll = std::atan2(r10, r11);
  } else {
    // Within about 0.26 degrees of straight up or down, yaw and roll turn about the same axis, so
    // yaw takes the whole turn and roll reads 0.
    yaw = std::atan2(-r20, r00);
    roll = 0;
  }
  return {wrap360(pitch * kRadToDeg), wrap360(yaw * kRadToDeg), wrap360(roll * kRadToDeg)};
}

Quat Quat::look_rotation(Vec3 forward, Vec3 up) {
  Vec3 f = normalize(forward);
  if (length(f) < 1e-6f) return identity();
  Vec3 r = cross(up, f);
  if (length(r) < 1e-6f) {
    // Forward parallel to up: pick any right axis.
    r = cross(Vec3::forward(), f);
    // Reached when forward and up both lie along z.
    if (length(r) < 1e-6f) r = Vec3::right();
  }
  r = normalize(r);
  Vec3 u = cross(f, r);
  // Columns r, u, f form the rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  // Each branch divides by a component known to be large, keeping s away from zero. Looking along
  // -z with y up gives trace -1 and m11 = 1, so the third branch finds s = 4 and y = 1.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quat nlerp(Quat a, Quat b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // q and -q are the same rotation; flipping one takes the shorter arc.
  if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  Quat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
         a.w + (b.w - a.w) * t};
  return q.normalized();
}

float angle_between(Quat a, Quat b) {
  // The absolute value treats q and -q alike, so the result stays within 0 to 180; the cap keeps
  // acos in its domain.
  float d = std::min(std::fabs(dot(a.normalized(), b.normalized())), 1.0f);
  return 2.0f * std::acos(d) * kRadToDeg;
}

float delta_angle(float current, float target) {
  float d = std::fmod(target - current, 360.0f);
  // From 350 to 10, -340 becomes 20; from 10 to 350, 340 becomes -20.
  if (d < 0) d += 360.0f;
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float smooth_damp(float current, float target, float& velocity, float smooth_time_s, float dt_s,
                  float max_speed) {
  smooth_time_s = std::max(0.0001f, smooth_time_s);
  float omega = 2.0f / smooth_time_s;
  float x = omega * dt_s;
  // Approximates exp(-x): x = 1 gives 0.368.
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float original_to = target;
  float max_change = max_speed * smooth_time_s;
  // Limits the distance chased, and so the speed; an infinite max_speed leaves it unchanged.
  change = std::clamp(change, -max_change, max_change);
  target = current - change;
  float temp = (velocity + omega * change) * dt_s;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // Never overshoot the target.
  if ((original_to - current > 0.0f) == (out > original_to)) {
    out = original_to;
    // `out` already equals the target, so velocity becomes 0; the test avoids 0 / 0.
    velocity = dt_s > 0 ? (out - original_to) / dt_s : 0.0f;
  }
  return out;
}

float smooth_damp_angle(float current_deg, float target_deg, float& velocity_deg_s,
                        float smooth_time_s, float dt_s, float max_speed) {
  // From 350 to 10 the target becomes 370, so results can leave [0, 360).
  target_deg = current_deg + delta_angle(current_deg, target_deg);
  return smooth_damp(current_deg, target_deg, velocity_deg_s, smooth_time_s, dt_s, max_speed);
}

}  // namespace rw
