// Particles: one camera-facing square per instance, from gl_VertexID (a
// triangle strip of four). Per instance: position (w = size across, m) and
// colour (a = opacity).
layout(location = 0) in vec4 i_pos;
layout(location = 1) in vec4 i_colour;

uniform mat4 u_view_proj;
uniform vec3 u_cam_right;
uniform vec3 u_cam_up;
uniform vec2 u_fog_range;  // start in metres, 1 / (end - start)

out vec2 v_corner;  // -1..1 across the square
out vec4 v_colour;

void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
  vec3 world = i_pos.xyz + (u_cam_right * corner.x + u_cam_up * corner.y) * (0.5 * i_pos.w);
  vec4 clip = u_view_proj * vec4(world, 1.0);
  float fog = clamp((clip.w - u_fog_range.x) * u_fog_range.y, 0.0, 1.0);
  v_corner = corner;
  v_colour = vec4(i_colour.rgb, i_colour.a * (1.0 - fog));
  gl_Position = clip;
}
