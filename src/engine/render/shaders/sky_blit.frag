// The sky, drawn at a sixth of the size (see sky.frag), stretched over the far plane: its
// gradient, clouds and ridges are soft enough for a fraction of the pixels.
uniform sampler2D u_sky;

in vec2 v_ndc;
out vec4 frag_colour;

void main() {
  frag_colour = vec4(texture(u_sky, v_ndc * 0.5 + 0.5).rgb, 1.0);
}
