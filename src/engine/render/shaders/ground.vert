// The ground (a mesh of its own, lit and matte): scene.vert without the
// parts the ground never uses (spinning parts, glass, emissive slots,
// highlights), and with the fog worked out per vertex, so that its
// fragments, a good half of the screen, interpolate six values instead of
// nine. Per vertex: position (w: 0..0.5 is slot 0 with twice that share of
// slot 1's colour mixed in, worn ground; above 0.5 slot 1), normal, uv.
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 4) in vec4 i_pos;
layout(location = 5) in vec4 i_rot;
layout(location = 6) in vec4 i_scale;
layout(location = 7) in vec4 i_color0;
layout(location = 8) in vec4 i_color1;
layout(location = 9) in vec4 i_uv0;
layout(location = 10) in vec4 i_uv1;
layout(location = 11) in vec4 i_layers;

uniform mat4 u_view_proj;
uniform vec3 u_light_dir;  // the way the light travels, unit length
uniform vec3 u_light_colour;
uniform vec3 u_ambient;
uniform vec2 u_fog_range;  // start in metres, 1 / (end - start)

out vec3 v_uv_fog;  // uv, share of fog
out vec3 v_light;
flat out float v_layer;

vec3 quat_rotate(vec4 q, vec3 v) {
  vec3 t = 2.0 * cross(q.xyz, v);
  return v + q.w * t + cross(q.xyz, t);
}

void main() {
  vec3 world = i_pos.xyz + quat_rotate(i_rot, a_pos.xyz * i_scale.xyz);
  vec3 normal = normalize(quat_rotate(i_rot, a_normal / i_scale.xyz));
  float slot = a_pos.w;
  vec3 colour = slot > 0.5 ? i_color1.rgb : mix(i_color0.rgb, i_color1.rgb, slot * 2.0);
  vec4 uvt = slot > 0.5 ? i_uv1 : i_uv0;
  v_layer = slot > 0.5 ? i_layers.y : i_layers.x;

  float ndl = max(dot(normal, -u_light_dir), 0.0);
  float hemi = 0.8 + 0.2 * normal.y;
  v_light = colour * (u_ambient * hemi + u_light_colour * ndl);
  vec4 clip = u_view_proj * vec4(world, 1.0);
  // View depth is linear across a face, so per vertex it is exact but at
  // the fog's start and end, where the clamp bends it; the ground's faces are
  // small beside the fog's depth.
  float fog = clamp((clip.w - u_fog_range.x) * u_fog_range.y, 0.0, 1.0);
  v_uv_fog = vec3(a_uv * uvt.zw + uvt.xy, fog);
  gl_Position = clip;
}
