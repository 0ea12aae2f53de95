// UI with rounded corners, procedural textures or sprites (and glyphs, which
// are mostly drawn by ui_text.frag). Square flat rects go to ui_flat.frag.
uniform sampler2D u_font;
uniform sampler2DArray u_textures;
uniform sampler2D u_sprite;

in vec2 v_uv;
in vec4 v_colour;
in vec4 v_rect;
flat in vec4 v_params;

out vec4 frag_colour;

void main() {
  vec4 colour = v_colour;
  float radius = v_params.x;
  vec2 q = abs(v_rect.xy) - v_rect.zw + vec2(radius);
  float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - radius;
  colour.a *= clamp(0.5 - d, 0.0, 1.0);
  if (v_params.y > 2.5) {
    colour *= texture(u_sprite, v_uv);
  } else if (v_params.y > 1.5) {
    colour *= vec4(texture(u_textures, vec3(v_uv, v_params.z)).rgb, 1.0);
  } else if (v_params.y > 0.5) {
    colour.a *= texture(u_font, v_uv).r;
  }
  frag_colour = colour;
}
