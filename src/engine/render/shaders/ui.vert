// Screen-space quads in pixels, origin top-left. a_rect: position relative to
// the shape's centre (xy) and its half size (zw), for rounded corners.
// a_params: corner radius px, mode (0 flat, 1 text, 2 texture, 3 sprite),
// texture layer.
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_colour;
layout(location = 3) in vec4 a_rect;
layout(location = 4) in vec4 a_params;

uniform vec2 u_screen;  // pixels

out vec2 v_uv;
out vec4 v_colour;
out vec4 v_rect;
flat out vec4 v_params;

void main() {
  v_uv = a_uv;
  v_colour = a_colour;
  v_rect = a_rect;
  v_params = a_params;
  vec2 ndc = a_pos / u_screen * 2.0 - 1.0;
  gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
