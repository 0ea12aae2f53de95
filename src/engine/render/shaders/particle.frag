// A soft disc: opaque-ish in the middle, nothing at the square's corners.
in vec2 v_corner;
in vec4 v_colour;

out vec4 frag_colour;

void main() {
  float r = dot(v_corner, v_corner);
  frag_colour = vec4(v_colour.rgb, v_colour.a * clamp(1.0 - r, 0.0, 1.0));
}
