// math: vectors, quaternions and colours for the scene.
//
// Axes: y up, +z forward, +x right. Rotations are unit quaternions. Euler angles
// are in degrees as (pitch about x, yaw about y, roll about z) and compose as
// yaw * pitch * roll, so (pitch, yaw, 0) turns about world up by yaw and then
// about the turned right axis by pitch. Angles read back lie in [0, 360).
#pragma once

#include <cmath>
#include <cstdint>

namespace rw {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  friend constexpr bool operator==(Vec2, Vec2) = default;
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;

  friend constexpr bool operator==(Vec3, Vec3) = default;
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }

  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }
  static constexpr Vec3 back() { return {0, 0, -1}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
/// Component-wise product (scales).
constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float length(Vec3 v) { return std::sqrt(dot(v, v)); }
inline float distance(Vec3 a, Vec3 b) { return length(a - b); }
inline Vec3 normalize(Vec3 v) {
  float l = length(v);
  return l > 1e-12f ? v / l : Vec3{};
}
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  friend constexpr bool operator==(Quat, Quat) = default;
  static constexpr Quat identity() { return {0, 0, 0, 1}; }
  /// Rotation by `degrees` about `axis` (need not be unit length).
  static Quat angle_axis(float degrees, Vec3 axis);
  /// From Euler angles in degrees (pitch x, yaw y, roll z), composed yaw*pitch*roll.
  static Quat euler(float pitch, float yaw, float roll);
  static Quat euler(Vec3 degrees) { return euler(degrees.x, degrees.y, degrees.z); }
  /// Rotation whose forward (+z) is `forward` and whose up lies towards `up`.
  static Quat look_rotation(Vec3 forward, Vec3 up = Vec3::up());

  /// Euler angles in degrees, each in [0, 360).
  Vec3 euler_angles() const;
  Quat conjugate() const { return {-x, -y, -z, w}; }
  Quat normalized() const {  // inline: every world pose worked out ends here
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-12f) return identity();
    return {x / l, y / l, z / l, w / l};
  }

  Quat operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  Vec3 operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
  }
};

inline float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
/// Normalised linear interpolation along the shorter arc; t clamped to [0, 1].
Quat nlerp(Quat a, Quat b, float t);
/// Angle between two rotations in degrees.
float angle_between(Quat a, Quat b);

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend constexpr bool operator==(Color, Color) = default;
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};

/// Floating remainder that keeps the sign of the dividend (C's fmod).
inline float repeat_signed(float value, float period) { return std::fmod(value, period); }
/// Shortest signed difference from `current` to `target`, in degrees (-180, 180].
float delta_angle(float current, float target);
/// Critically damped spring towards `target` (the usual smooth-damp); `velocity`
/// carries state between calls, in units per second.
float smooth_damp(float current, float target, float& velocity, float smooth_time_s, float dt_s,
                  float max_speed = INFINITY);
/// As smooth_damp, for angles in degrees, turning through the smaller angle.
float smooth_damp_angle(float current_deg, float target_deg, float& velocity_deg_s,
                        float smooth_time_s, float dt_s, float max_speed = INFINITY);
inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace rw
