// UI glyphs: the text colour with the font atlas's coverage as alpha.
uniform sampler2D u_font;

in vec2 v_uv;
in vec4 v_colour;

out vec4 frag_colour;

void main() { frag_colour = vec4(v_colour.rgb, v_colour.a * texture(u_font, v_uv).r); }
