// The scene's target over the window. Only the fetch, straight from the
// interpolated coordinate: Mesa's software rasteriser runs a shader this plain
// on its span path, several times faster than its general one.
uniform sampler2D u_scene;

in vec2 v_uv;
out vec4 frag_colour;

void main() {
  frag_colour = texture(u_scene, v_uv);
}
