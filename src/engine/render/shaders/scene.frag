// One directional light, hemispheric ambient, a gloss highlight from the
// texture's alpha, distance fog into the horizon colour.
uniform sampler2DArray u_textures;
uniform vec3 u_light_dir;  // the way the light travels, unit length
uniform vec3 u_light_colour;
uniform vec3 u_ambient;
uniform vec3 u_camera_pos;
uniform vec3 u_fog_colour;
uniform vec2 u_fog_range;  // start, end in metres

in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec3 v_color;
in vec3 v_emit;
in float v_alpha;
flat in float v_layer;

out vec4 frag_colour;

void main() {
  vec4 tex = texture(u_textures, vec3(v_uv, v_layer));
  vec3 albedo = tex.rgb * v_color;
  vec3 n = normalize(v_normal);
  vec3 l = -u_light_dir;
  float ndl = max(dot(n, l), 0.0);
  float hemi = 0.8 + 0.2 * n.y;
  vec3 to_eye = u_camera_pos - v_world;
  float dist = length(to_eye);
  vec3 h = normalize(l + to_eye / max(dist, 0.001));
  float gloss = clamp(tex.a + v_emit.z, 0.0, 1.0);
  float spec = pow(max(dot(n, h), 0.0), 8.0 + 56.0 * gloss) * gloss * ndl;
  vec3 lit = albedo * (u_ambient * hemi + u_light_colour * ndl) + u_light_colour * (spec * 0.5);
  vec3 colour = mix(lit, albedo * v_emit.y, v_emit.x);
  float fog = clamp((dist - u_fog_range.x) / max(u_fog_range.y - u_fog_range.x, 0.001), 0.0, 1.0);
  fog *= 1.0 - 0.6 * step(0.99, v_emit.x);
  frag_colour = vec4(mix(colour, u_fog_colour, fog), v_alpha);
}
