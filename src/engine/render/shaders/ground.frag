// The ground: texture times the per-vertex light, then fog into the
// horizon colour (see ground.vert).
uniform sampler2DArray u_textures;
uniform vec3 u_fog_colour;

in vec3 v_uv_fog;
in vec3 v_light;
flat in float v_layer;

out vec4 frag_colour;

void main() {
  vec3 colour = texture(u_textures, vec3(v_uv_fog.xy, v_layer)).rgb * v_light;
  frag_colour = vec4(mix(colour, u_fog_colour, v_uv_fog.z), 1.0);
}
