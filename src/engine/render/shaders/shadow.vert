// Shadows on the ground. Casters: the instance's mesh flattened along the
// light onto the ground plane at its base (i_color0.x, height in m). Contact
// patches (u_contact): a flat quad already lying on that plane, shaded by
// distance from its centre in the fragment shader. Same attributes as
// scene.vert; i_color0.y is the shadow's darkness (0..1).
layout(location = 0) in vec4 a_pos;
layout(location = 2) in vec2 a_uv;
layout(location = 4) in vec4 i_pos;
layout(location = 5) in vec4 i_rot;
layout(location = 6) in vec4 i_scale;
layout(location = 7) in vec4 i_color0;

uniform mat4 u_view_proj;
uniform vec3 u_light_dir;  // the way the light travels, unit length, y < 0
uniform vec2 u_fog_range;  // start in metres, 1 / (end - start)
uniform float u_contact;   // 1 for contact patches

out vec2 v_uv;
flat out float v_strength;
out float v_fade;

vec3 quat_rotate(vec4 q, vec3 v) {
  vec3 t = 2.0 * cross(q.xyz, v);
  return v + q.w * t + cross(q.xyz, t);
}

void main() {
  vec3 world = i_pos.xyz + quat_rotate(i_rot, a_pos.xyz * i_scale.xyz);
  float plane = i_color0.x;
  if (u_contact < 0.5) {
    float drop = max(world.y - plane, 0.0) / max(-u_light_dir.y, 0.2);
    world += u_light_dir * drop;
    world.y = plane;
  }
  vec4 clip = u_view_proj * vec4(world, 1.0);
  v_uv = a_uv;
  v_strength = i_color0.y;
  v_fade = 1.0 - clamp((clip.w - u_fog_range.x) * u_fog_range.y, 0.0, 1.0);
  gl_Position = clip;
}
