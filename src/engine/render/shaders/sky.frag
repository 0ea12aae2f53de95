// The sky behind everything: a gradient from the horizon colour (the fog
// colour) to the zenith, the sun's disc and glow where the light comes from,
// a drifting cloud layer, and two ridges of distant hills on the horizon
// melting into the fog. Channel r of u_noise is tileable cloud noise, g a
// smooth profile read along one row as the ridges' heights.
uniform vec3 u_cam_right;  // scaled by tan(fov_x / 2)
uniform vec3 u_cam_up;     // scaled by tan(fov_y / 2)
uniform vec3 u_cam_forward;
uniform vec3 u_horizon;
uniform vec3 u_zenith;
uniform vec3 u_sun_dir;     // towards the sun, unit length
uniform vec3 u_sun_colour;
uniform vec3 u_hill_colour;
uniform vec2 u_cloud_shift;  // drift of the cloud layer, in texture repeats
uniform sampler2D u_noise;

in vec2 v_ndc;
out vec4 frag_colour;

const float kTwoPi = 6.2831853;

void main() {
  vec3 dir = normalize(u_cam_forward + u_cam_right * v_ndc.x + u_cam_up * v_ndc.y);
  float up = dir.y;
  vec3 colour = mix(u_horizon, u_zenith, sqrt(clamp(up, 0.0, 1.0)));

  float sun = max(dot(dir, u_sun_dir), 0.0);
  float sun4 = sun * sun * sun * sun;
  float sun16 = sun4 * sun4 * sun4 * sun4;
  colour += u_sun_colour * (0.25 * sun16 + 0.35 * sun16 * sun16 * sun16 * sun16);
  colour = mix(colour, vec3(1.0, 0.98, 0.9), smoothstep(0.9990, 0.9994, sun));

  if (up > 0.0) {
    // A flat layer overhead, thinning towards the horizon.
    vec2 uv = dir.xz / (up + 0.12) * 0.22 + u_cloud_shift;
    float density = smoothstep(0.45, 0.8, texture(u_noise, uv).r) * smoothstep(0.0, 0.25, up);
    vec3 cloud = mix(vec3(0.96, 0.97, 1.0), u_horizon * 0.9, 0.35) + u_sun_colour * 0.12 * sun4;
    colour = mix(colour, cloud, density * 0.85);
  }

  // Ridges: heights (as the sine of the elevation) by compass direction.
  float around = atan(dir.x, dir.z) / kTwoPi;
  float far_ridge = 0.015 + 0.05 * texture(u_noise, vec2(around * 3.0, 0.25)).g;
  float near_ridge = 0.004 + 0.035 * texture(u_noise, vec2(around * 5.0 + 0.5, 0.75)).g;
  vec3 far_hills = mix(u_hill_colour, u_horizon, 0.7);
  vec3 near_hills = mix(u_hill_colour, u_horizon, 0.45);
  colour = mix(colour, far_hills, smoothstep(far_ridge + 0.002, far_ridge, up));
  colour = mix(colour, near_hills, smoothstep(near_ridge + 0.002, near_ridge, up));
  // Below the horizon (past the ground's edge) the fog closes in.
  colour = mix(colour, u_horizon * 0.92, clamp(-up * 4.0, 0.0, 1.0));
  frag_colour = vec4(colour, 1.0);
}
