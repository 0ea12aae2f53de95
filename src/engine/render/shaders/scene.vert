// Lit mesh instances. Per vertex: position (w = material slot), normal, uv,
// spin pivot (w = axis: 0 none, 1 x, 2 z). Per instance: position (w = part
// angle, radians), rotation quaternion, scale (w = alpha), two slot colours
// (a = 0 lit, 1 emissive, 2 emissive pulsing), two uv transforms (offset xy,
// tiling zw) and texture layers (x slot 0, y slot 1).
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_spin;
layout(location = 4) in vec4 i_pos;
layout(location = 5) in vec4 i_rot;
layout(location = 6) in vec4 i_scale;
layout(location = 7) in vec4 i_color0;
layout(location = 8) in vec4 i_color1;
layout(location = 9) in vec4 i_uv0;
layout(location = 10) in vec4 i_uv1;
layout(location = 11) in vec4 i_layers;

uniform mat4 u_view_proj;
uniform float u_time;

out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec3 v_color;
out vec3 v_emit;  // x: unlit share, y: brightness, z: extra gloss
out float v_alpha;
flat out float v_layer;

vec3 quat_rotate(vec4 q, vec3 v) {
  vec3 t = 2.0 * cross(q.xyz, v);
  return v + q.w * t + cross(q.xyz, t);
}

vec3 spin_about(vec3 v, float axis, float angle) {
  float c = cos(angle);
  float s = sin(angle);
  if (axis > 1.5) return vec3(c * v.x - s * v.y, s * v.x + c * v.y, v.z);
  return vec3(v.x, c * v.y - s * v.z, s * v.y + c * v.z);
}

void main() {
  vec3 p = a_pos.xyz;
  vec3 n = a_normal;
  if (a_spin.w > 0.5) {
    p = a_spin.xyz + spin_about(p - a_spin.xyz, a_spin.w, i_pos.w);
    n = spin_about(n, a_spin.w, i_pos.w);
  }
  vec3 world = i_pos.xyz + quat_rotate(i_rot, p * i_scale.xyz);
  v_world = world;
  v_normal = quat_rotate(i_rot, n / i_scale.xyz);

  float slot = a_pos.w;
  vec4 colour = i_color0;
  vec4 uvt = i_uv0;
  float layer = i_layers.x;
  float gloss = 0.0;
  if (slot > 1.5) {
    colour = vec4(0.78, 0.86, 0.95, 0.0);
    uvt = vec4(0.0, 0.0, 1.0, 1.0);
    layer = 0.0;
    gloss = 0.7;
  } else if (slot > 0.5) {
    colour = i_color1;
    uvt = i_uv1;
    layer = i_layers.y;
  }
  v_uv = a_uv * uvt.zw + uvt.xy;
  v_color = colour.rgb;
  v_layer = layer;
  float unlit = colour.a > 0.5 ? 1.0 : (slot > 1.5 ? 0.35 : 0.0);
  float bright = colour.a > 1.5 ? 1.05 + 0.3 * sin(u_time * 9.42) : 1.1;
  v_emit = vec3(unlit, bright, gloss);
  v_alpha = i_scale.w;
  gl_Position = u_view_proj * vec4(world, 1.0);
}
