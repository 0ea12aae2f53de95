// Lit mesh instances. Per vertex: position (w = material slot; 0..0.5 is slot 0
// with twice that share of slot 1's colour mixed in: worn ground), normal, uv,
// spin pivot (w = axis: 0 none, 1 x, 2 z). Per instance: position (w = part
// angle, radians), rotation quaternion, scale (w = alpha), two slot colours
// (a = 0 lit, 1 emissive, 2 emissive pulsing), two uv transforms (offset xy,
// tiling zw), texture layers (x slot 0, y slot 1) and highlight strengths
// (z slot 0, w slot 1; 1 is painted, 0 matte, 2 polished: scales a textured
// layer's gloss and, above 1, gives an untextured one a highlight).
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
uniform vec3 u_light_dir;  // the way the light travels, unit length
uniform vec3 u_light_colour;
uniform vec3 u_ambient;
uniform vec3 u_camera_pos;

// Lighting is per vertex: the meshes are flat-shaded and the light is
// directional, so diffuse light is exact per face, and the software
// rasteriser's fill rate is the budget that matters.
// Few varyings: interpolating them is a good share of the fragment cost.
out vec2 v_uv;
out vec3 v_light;  // multiplies the texture colour; includes the glass highlight
out vec4 v_extra;  // x: view depth m, y: share of fog taken, z: highlight for gloss, w: alpha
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
  vec3 normal = normalize(quat_rotate(i_rot, n / i_scale.xyz));

  float slot = a_pos.w;
  vec4 colour = i_color0;
  vec4 uvt = i_uv0;
  float layer = i_layers.x;
  float gloss = 0.0;
  float shine = i_layers.z;
  if (slot > 1.5) {
    shine = 1.0;
    colour = vec4(0.78, 0.86, 0.95, 0.0);
    uvt = vec4(0.0, 0.0, 1.0, 1.0);
    layer = 0.0;
    gloss = 0.7;
  } else if (slot > 0.5) {
    colour = i_color1;
    uvt = i_uv1;
    layer = i_layers.y;
    shine = i_layers.w;
  } else if (slot > 0.0) {
    colour = mix(i_color0, i_color1, slot * 2.0);
  }
  float unlit = colour.a > 0.5 ? 1.0 : (slot > 1.5 ? 0.35 : 0.0);
  float bright = colour.a > 1.5 ? 1.05 + 0.3 * sin(u_time * 9.42) : 1.1;

  vec3 l = -u_light_dir;
  float ndl = max(dot(normal, l), 0.0);
  float hemi = 0.8 + 0.2 * normal.y;
  vec3 lit = u_ambient * hemi + u_light_colour * ndl;
  vec3 to_eye = normalize(u_camera_pos - world);
  vec3 h = normalize(l + to_eye);
  float nh = max(dot(normal, h), 0.0);
  float nh4 = nh * nh * nh * nh;
  float nh16 = nh4 * nh4 * nh4 * nh4;
  float specular = nh16 * ndl * 0.5 * shine * (1.0 - unlit);
  // Untextured surfaces have no gloss in their layer: a material polished
  // beyond paint (shine > 1) brings its own highlight.
  if (layer < 0.5 && slot < 1.5) gloss = 0.7 * max(shine - 1.0, 0.0);

  v_uv = a_uv * uvt.zw + uvt.xy;
  v_layer = layer;
  // Glass samples the plain white layer, so its highlight can be added here.
  v_light = colour.rgb * mix(lit, vec3(bright), unlit) + vec3(specular * gloss);
  vec4 clip = u_view_proj * vec4(world, 1.0);
  // Emissive surfaces (markers, the guidance arrow) cut through the fog.
  v_extra = vec4(clip.w, unlit > 0.99 ? 0.4 : 1.0, specular, i_scale.w);
  gl_Position = clip;
}
