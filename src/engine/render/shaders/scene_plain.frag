// Untextured instances: scene.frag without its texture fetch. Their layer is
// plain white with no gloss, so the per-vertex light is the colour; then fog
// by view depth into the horizon colour.
uniform vec3 u_fog_colour;
uniform vec2 u_fog_range;  // start in metres, 1 / (end - start)

in vec3 v_light;
in vec4 v_extra;

out vec4 frag_colour;

void main() {
  float fog = clamp((v_extra.x - u_fog_range.x) * u_fog_range.y, 0.0, 1.0) * v_extra.y;
  frag_colour = vec4(mix(v_light, u_fog_colour, fog), v_extra.w);
}
