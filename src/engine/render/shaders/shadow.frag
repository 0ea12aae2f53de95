// Darkens the ground: a flat share for cast shadows, a soft-edged oval for
// contact patches. Fades with the fog.
uniform float u_contact;

in vec2 v_uv;
flat in float v_strength;
in float v_fade;

out vec4 frag_colour;

void main() {
  float a = v_strength * v_fade;
  if (u_contact > 0.5) a *= 1.0 - smoothstep(0.45, 1.0, length(v_uv * 2.0 - 1.0));
  frag_colour = vec4(0.0, 0.0, 0.0, a);
}
