// Texture times the per-vertex light, a highlight scaled by the texture's
// gloss (alpha), then fog by view depth into the horizon colour.
uniform sampler2DArray u_textures;
uniform vec3 u_fog_colour;
uniform vec2 u_fog_range;  // start in metres, 1 / (end - start)

in vec2 v_uv;
in vec3 v_light;
in vec4 v_extra;
flat in float v_layer;

out vec4 frag_colour;

void main() {
  vec4 tex = texture(u_textures, vec3(v_uv, v_layer));
  vec3 colour = tex.rgb * v_light + vec3(v_extra.z * tex.a);
  float fog = clamp((v_extra.x - u_fog_range.x) * u_fog_range.y, 0.0, 1.0) * v_extra.y;
  frag_colour = vec4(mix(colour, u_fog_colour, fog), v_extra.w);
}
