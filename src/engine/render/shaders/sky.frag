// Vertical gradient by view direction: horizon colour (the fog colour) below
// and at the horizon, zenith colour overhead.
uniform vec3 u_cam_right;  // scaled by tan(fov_x / 2)
uniform vec3 u_cam_up;     // scaled by tan(fov_y / 2)
uniform vec3 u_cam_forward;
uniform vec3 u_horizon;
uniform vec3 u_zenith;

in vec2 v_ndc;
out vec4 frag_colour;

void main() {
  vec3 dir = normalize(u_cam_forward + u_cam_right * v_ndc.x + u_cam_up * v_ndc.y);
  float t = clamp(dir.y, 0.0, 1.0);
  vec3 colour = mix(u_horizon, u_zenith, sqrt(t));
  colour = mix(colour, u_horizon * 0.92, clamp(-dir.y * 4.0, 0.0, 1.0));
  frag_colour = vec4(colour, 1.0);
}
