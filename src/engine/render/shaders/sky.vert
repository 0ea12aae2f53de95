// The part of the screen the sky can show through: a convex polygon of up to
// six corners in normalised device coordinates (a triangle fan), at the far
// plane; no vertex buffer.
uniform vec2 u_corners[6];

out vec2 v_ndc;

void main() {
  vec2 p = u_corners[gl_VertexID];
  v_ndc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
