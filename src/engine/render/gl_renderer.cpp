#include "engine/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <future>
#include <tuple>
#include <unordered_map>

#include "engine/heightmap.h"
#include "engine/log.h"
#include "engine/render/gl_particles.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/shader_sources.h"
#include "engine/render/sky_texture.h"
#include "engine/render/texture_gen.h"
#include "engine/render/ui_triangles.h"

namespace rw::render {
namespace {

constexpr int kVertexFloats = 13;    // pos+slot 4, normal 3, uv 2, spin 4
constexpr int kInstanceFloats = 32;  // eight vec4, see scene.vert
constexpr int kUiFloats = 16;        // pos 2, uv 2, colour 4, rect 4, params 4
static_assert(kUiFloats == kUiVertexFloats, "ui_triangles writes the same vertex");

struct Mat4 {
  float m[16] = {};  // column-major
};

Mat4 mul(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
      r.m[c * 4 + row] = s;
    }
  return r;
}

struct CameraBasis {
  Vec3 right, up, forward;
};
CameraBasis basis(const CameraDesc& cam) {
  Quat q = cam.rotation.normalized();
  return {q * Vec3::right(), q * Vec3::up(), q * Vec3::forward()};
}

/// Left-handed: the camera looks along +z, so clip w is the view depth.
Mat4 view_projection(const CameraDesc& cam, float aspect) {
  CameraBasis b = basis(cam);
  Mat4 v;
  const Vec3 rows[3] = {b.right, b.up, b.forward};
  for (int r = 0; r < 3; ++r) {
    v.m[0 * 4 + r] = rows[r].x;
    v.m[1 * 4 + r] = rows[r].y;
    v.m[2 * 4 + r] = rows[r].z;
    v.m[3 * 4 + r] = -dot(rows[r], cam.position);
  }
  v.m[15] = 1;
  float f = 1.0f / std::tan(cam.fov_y_deg * kDegToRad * 0.5f);
  float n = std::max(cam.near_m, 1e-4f), fa = std::max(cam.far_m, n + 1e-3f);
  Mat4 p;
  p.m[0] = f / aspect;
  p.m[5] = f;
  p.m[10] = (fa + n) / (fa - n);
  p.m[11] = 1;
  p.m[14] = -2 * fa * n / (fa - n);
  return mul(p, v);
}

GLuint compile(GLenum type, const std::string& src, const char* name, std::string* error) {
  GLuint s = glCreateShader(type);
  const char* text = src.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log_text[2048] = {};
    glGetShaderInfoLog(s, sizeof log_text, nullptr, log_text);
    if (error) *error = std::string("shader ") + name + ": " + log_text;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

unsigned build_gl_program(const char* vert, const char* frag, bool gles, std::string* error) {
  std::string header = version_header(gles);
  const char* vs_src = shader_source(vert);
  const char* fs_src = shader_source(frag);
  if (!vs_src || !fs_src) {
    if (error) *error = std::string("missing shader ") + (vs_src ? frag : vert);
    return 0;
  }
  GLuint vs = compile(GL_VERTEX_SHADER, header + vs_src, vert, error);
  if (!vs) return 0;
  GLuint fs = compile(GL_FRAGMENT_SHADER, header + fs_src, frag, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log_text[2048] = {};
    glGetProgramInfoLog(p, sizeof log_text, nullptr, log_text);
    if (error) *error = std::string("link ") + vert + "+" + frag + ": " + log_text;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

namespace {

GLuint program(const char* vert, const char* frag, bool gles, std::string* error) {
  return build_gl_program(vert, frag, gles, error);
}

/// A vertex as scene.vert reads it. The slot rides in position.w; a slot-0
/// vertex with a blend carries it as w = blend / 2 (0..0.5).
void append_vertex(std::vector<float>& out, const MeshVertex& v) {
  float spin = v.spin == SpinAxis::X ? 1.0f : v.spin == SpinAxis::Z ? 2.0f : 0.0f;
  float slot = v.slot == 0 ? 0.5f * std::clamp(v.blend, 0.0f, 1.0f) : float(v.slot);
  out.insert(out.end(), {v.position.x, v.position.y, v.position.z, slot, v.normal.x, v.normal.y, v.normal.z, v.uv.x,
                         v.uv.y, v.spin_pivot.x, v.spin_pivot.y, v.spin_pivot.z, spin});
}

/// GL buffers of an instance's own mesh, kept while that mesh is drawn.
struct OwnMesh {
  std::shared_ptr<const MeshData> data;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei index_count = 0;
  bool seen = false;
};

/// A run of the shapes' index buffer: one shape at one level of detail.
struct IndexRange {
  GLsizei index_count = 0;
  size_t index_offset_bytes = 0;
};

struct ShapeRange {
  GLsizei index_count = 0;  // the whole mesh (blended draws)
  size_t index_offset_bytes = 0;
  std::array<IndexRange, kMeshDetailLevels> levels{};  // opaque draws and shadows
  std::array<float, kMeshDetailLevels> silhouette_error{};  // mesh units
  Vec3 centre;         // bounding sphere in mesh space, for culling
  float radius = 0;
  Bounds bounds;       // mesh space, for shadows' ground planes and contact patches
};

/// The renderer's passes, in drawing order, for pass timing.
enum Pass { kPrepare, kOpaque, kShadows, kSky, kBlended, kParticles, kUpscale, kUi, kPassCount };
constexpr const char* kPassNames[kPassCount] = {"prepare", "opaque",    "shadows", "sky",
                                                "blended", "particles", "upscale", "ui"};

// Shadows: only what stands up from the ground casts one, and only this near
// the camera (m); beyond it the fog has mostly taken them anyway.
constexpr float kShadowDistance_m = 90.0f;
constexpr float kShadowDarkness = 0.38f;
constexpr float kContactDarkness = 0.5f;
constexpr float kShadowLift_m = 0.03f;   // above the caster's base, against z-fighting
constexpr float kContactLift_m = 0.02f;
constexpr float kMinCasterHeight_m = 0.35f;

// Side of the cells in which casters share the lowest base as their ground (m).
constexpr float kGroundCell_m = 6.0f;

/// What touches the ground and gets a soft contact patch under it: whole
/// vehicle meshes, wheels and drums, and tracks.
bool has_contact_patch(const MeshInstance& m) {
  switch (m.shape) {
    case MeshShape::Vehicle:
    case MeshShape::TrackedVehicle:
    case MeshShape::ConcreteTruck:
    case MeshShape::Roller:
    case MeshShape::Wheel:
      return true;
    case MeshShape::Box:
      return m.material.texture == TextureKind::Tracks;
    default:
      return false;
  }
}

int64_t ground_cell(float x, float z) {
  const auto cx = static_cast<int64_t>(std::floor(x / kGroundCell_m));
  const auto cz = static_cast<int64_t>(std::floor(z / kGroundCell_m));
  return (cx << 32) ^ (cz & 0xffffffff);
}

/// Whether `m` casts a shadow: props and vehicles, and primitives that stand
/// up (not ground slabs, road strips, markers, arrows or see-through things).
bool casts_shadow(const MeshInstance& m) {
  if (m.material.emissive || m.material.alpha < 0.999f) return false;
  switch (m.shape) {
    case MeshShape::Plane:
    case MeshShape::Ramp:
    case MeshShape::Arrow:
    case MeshShape::Marker:
      return false;
    case MeshShape::Box:
    case MeshShape::Cylinder:
    case MeshShape::Sphere:
      return std::fabs(m.scale.y) >= kMinCasterHeight_m;
    default:
      return true;
  }
}

/// Sphere-against-view test; instances wholly outside the view, or wholly
/// beyond the distance where fog is opaque, are not drawn.
struct ViewCull {
  Vec3 eye, right, up, forward;
  float tan_x, tan_y, sec_x, sec_y, near_m, far_m, fog_end_m;
  float fog_start_m = 0, fog_scale = 0;  // as the shaders take them
  float focal_px = 1;                    // pixels per metre at 1 m

  /// The level of detail `m` draws at: its outline seen at the near side of
  /// its bounds, faded by the fog there (emissive things take less of it).
  int detail(const MeshInstance& m, const ShapeRange& r) const {
    if (r.silhouette_error[1] <= 0) return 0;  // nothing round to simplify
    float s = std::max({std::fabs(m.scale.x), std::fabs(m.scale.y), std::fabs(m.scale.z)});
    Vec3 d = m.position + m.rotation.normalized() * scale(r.centre, m.scale) - eye;
    float z = std::max(dot(d, forward) - r.radius * s, near_m);
    float fog = std::clamp((z - fog_start_m) * fog_scale, 0.0f, 1.0f);
    if (m.material.emissive || (m.has_secondary && m.secondary.emissive)) fog *= 0.4f;
    return mesh_detail_for(r.silhouette_error, s * focal_px / z * (1 - fog));
  }

  bool visible(const MeshInstance& m, const ShapeRange& r) const {
    float s = std::max({std::fabs(m.scale.x), std::fabs(m.scale.y), std::fabs(m.scale.z)});
    Vec3 d = m.position + m.rotation.normalized() * scale(r.centre, m.scale) - eye;
    float radius = r.radius * s;
    float z = dot(d, forward);
    if (z < near_m - radius) return false;
    float limit = m.material.emissive ? far_m : std::min(far_m, fog_end_m);
    if (z > limit + radius) return false;
    if (std::fabs(dot(d, right)) > z * tan_x + radius * sec_x) return false;
    if (std::fabs(dot(d, up)) > z * tan_y + radius * sec_y) return false;
    return true;
  }
};

struct UniformsScene {
  GLint view_proj, time, textures, light_dir, light_colour, ambient, camera_pos, fog_colour, fog_range;
};
struct UniformsSky {
  GLint right, up, forward, horizon, zenith, sun_dir, sun_colour, hill_colour, cloud_shift, noise, corners;
};

/// A convex polygon in normalised device coordinates, drawn as a fan.
struct ScreenPolygon {
  std::array<float, 12> xy{};
  int count = 0;
};

constexpr ScreenPolygon kWholeScreen{{-1, -1, 1, -1, 1, 1, -1, 1}, 4};

/// The screen's part whose view rays rise above `min_up` (unnormalised rays
/// forward + right * x + up * y, the vectors scaled by the half-angles'
/// tangents): below it the ground, or the clear colour, stands in for the
/// sky. The ray's height is linear across the screen, so this is the square
/// cut by one line.
ScreenPolygon sky_region(Vec3 forward, Vec3 right, Vec3 up, float min_up) {
  auto height = [&](float x, float y) { return forward.y + right.y * x + up.y * y - min_up; };
  ScreenPolygon out;
  for (int i = 0; i < 4; ++i) {
    const float ax = kWholeScreen.xy[2 * i], ay = kWholeScreen.xy[2 * i + 1];
    const float bx = kWholeScreen.xy[2 * ((i + 1) % 4)], by = kWholeScreen.xy[2 * ((i + 1) % 4) + 1];
    const float ha = height(ax, ay), hb = height(bx, by);
    if (ha >= 0) {
      out.xy[2 * out.count] = ax;
      out.xy[2 * out.count + 1] = ay;
      ++out.count;
    }
    if ((ha >= 0) != (hb >= 0)) {
      const float t = ha / (ha - hb);
      out.xy[2 * out.count] = ax + (bx - ax) * t;
      out.xy[2 * out.count + 1] = ay + (by - ay) * t;
      ++out.count;
    }
  }
  return out;
}
struct UniformsShadow {
  GLint view_proj, light_dir, fog_range, contact;
};

/// The UI's fragment programs, cheapest first: one colour; glyphs; rounded
/// corners, textures and sprites.
enum UiProgram { kUiFlat, kUiText, kUiFull, kUiProgramCount };

/// A run of UI vertices drawn with one program and one sprite bound (0: none
/// needed).
struct UiBatch {
  size_t first_vertex;
  UiProgram program;
  GLuint sprite;
};

void set3(GLint loc, Vec3 v) { glUniform3f(loc, v.x, v.y, v.z); }
void set3(GLint loc, Color c) { glUniform3f(loc, c.r, c.g, c.b); }

}  // namespace

struct GlRenderer::Impl {
  int width = 1280, height = 720;
  bool gles = false;
  bool has_clip_control = false;  // glClipControl: GL 4.5 or ARB_clip_control
  std::unique_ptr<FontAtlas> font;
  std::unique_ptr<GlParticles> particles;
  // scene_plain_prog: the same without the texture, for shapes that have no
  // textured instance this frame; ground_prog: the lit, matte ground.
  GLuint scene_prog = 0, scene_plain_prog = 0, ground_prog = 0, sky_prog = 0, sky_blit_prog = 0, shadow_prog = 0, ui_prog = 0;
  GLuint present_prog = 0;  // the scene's target into the window
  std::array<GLuint, kUiProgramCount> ui_progs{};  // ui_prog is the last
  std::array<GLint, kUiProgramCount> ui_screen{};
  GLint sky_blit_sampler = -1, sky_blit_corners = -1;
  // The sky is drawn into a target of a sixth of the scene's width and
  // height, then stretched behind the scene.
  GLuint sky_fbo = 0, sky_target = 0;
  int sky_width = 0, sky_height = 0;
  bool sky_small = true;
  UniformsScene us{}, us_plain{}, us_ground{};
  UniformsSky uk{};
  UniformsShadow ush{};

  GLuint mesh_vbo = 0, mesh_ibo = 0, instance_vbo = 0, scene_vao = 0;
  GLuint sky_vao = 0;
  GLuint ui_vao = 0, ui_vbo = 0;
  GLuint textures = 0, font_tex = 0, sky_tex = 0;
  // The scene's own target, at the render scale's share of the window: the
  // window itself has colour only (see Window::open) and takes the finished
  // scene in one copy, stretched below a scale of 1.
  float render_scale = 1.0f;
  GLuint scene_fbo = 0, scene_colour = 0, scene_depth = 0;
  GLint scene_filter = 0;  // the target's filter: nearest for a 1:1 copy, else linear
  int target_width = 0, target_height = 0;
  bool target_failed = false;
  std::array<ShapeRange, kMeshShapeCount> shapes{};
  std::vector<float> instance_data;
  std::vector<float> ui_data;
  std::vector<uint32_t> order, blended, casters, contacts;
  std::vector<float> caster_base;
  std::unordered_map<int64_t, float> ground_cells;  // lowest caster base per cell, m
  std::vector<uint8_t> visible;
  // Opaque instances and casters grouped by shape and level of detail (key
  // shape * kMeshDetailLevels + level); each instance's level.
  static constexpr int kDrawKeys = kMeshShapeCount * kMeshDetailLevels;
  std::array<int, kDrawKeys + 1> starts{}, caster_starts{};
  std::vector<uint8_t> detail;
  std::array<bool, kMeshShapeCount> textured{};  // a shape with a textured opaque instance this frame
  size_t opaque_count = 0, caster_first = 0, contact_first = 0, own_first = 0;
  ViewCull view_cull;  // this frame's, for the chunks of meshes of their own
  std::vector<GLuint> sprites;
  std::vector<UiBatch> ui_batches;
  // What ui_data was built from (the commands, at this size) and whether the
  // UI buffer holds it yet.
  std::vector<UiCommand> ui_commands;
  int ui_width = 0, ui_height = 0;
  bool ui_uploaded = false;
  GLuint quad_sprite = 0;  // the sprite of the next sprite quad
  std::vector<OwnMesh> own_meshes;
  std::vector<uint32_t> own;  // this frame's instances with a mesh of their own
  bool has_frame = false;
  int draw_calls = 0;
  int drawn_instances = 0;
  int shadow_casters = 0;
  bool shadows_on = true;
  bool detail_levels_on = true;
  // What each pass of this frame asked of the driver; while timing, also
  // the fragments it wrote and shaded (queries) and every timed frame's counts.
  Pass pass = kPrepare;
  std::array<DrawCounts, kPassCount> counts{};
  std::array<std::vector<DrawCounts>, kPassCount> pass_counts;
  std::array<std::vector<int64_t>, kPassCount> pass_written, pass_shaded;
  bool has_shader_counts = false;  // the driver counts fragment shader runs
  std::array<GLuint, 2> queries{};  // samples passed, fragment shader runs
  // While timing, the opaque pass's fragments by shape (queries may not
  // nest, so its draws are counted one by one and summed for the pass):
  // this frame's, then every timed frame's.
  std::vector<std::array<GLuint, 2>> draw_queries;    // made as needed, kept
  std::vector<std::pair<MeshShape, size_t>> counted;  // this frame's draws: shape, queries used
  std::array<std::vector<int64_t>, kMeshShapeCount> shape_written, shape_shaded;
  // Pass timing: each pass's ms per timed frame.
  bool timing = false;
  std::array<std::vector<float>, kPassCount> pass_ms;
  std::vector<float> total_ms;
  std::chrono::steady_clock::time_point pass_start, frame_start;

  ~Impl() {
    particles.reset();
    GLuint buffers[] = {mesh_vbo, mesh_ibo, instance_vbo, ui_vbo};
    glDeleteBuffers(4, buffers);
    for (OwnMesh& o : own_meshes) release(o);
    GLuint vaos[] = {scene_vao, sky_vao, ui_vao};
    glDeleteVertexArrays(3, vaos);
    GLuint texs[] = {textures, font_tex, sky_tex};
    glDeleteTextures(3, texs);
    if (!sprites.empty()) glDeleteTextures(static_cast<GLsizei>(sprites.size()), sprites.data());
    release_target();
    glDeleteProgram(scene_prog);
    glDeleteProgram(scene_plain_prog);
    glDeleteProgram(ground_prog);
    glDeleteProgram(sky_prog);
    glDeleteProgram(sky_blit_prog);
    glDeleteProgram(present_prog);
    glDeleteProgram(shadow_prog);
    if (sky_fbo) glDeleteFramebuffers(1, &sky_fbo);
    if (sky_target) glDeleteTextures(1, &sky_target);
    for (GLuint p : ui_progs) glDeleteProgram(p);
    if (queries[0]) glDeleteQueries(2, queries.data());
    for (auto& q : draw_queries) glDeleteQueries(2, q.data());
  }

  bool init(std::string* error) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    gles = version && std::strstr(version, "OpenGL ES");
    has_shader_counts = !gles && epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query");
    has_clip_control = !gles && (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"));
    // Textures and glyphs are pure CPU work: made on other threads while the
    // driver compiles the shaders here (start-up time).
    std::string font_error;
    auto font_job = std::async(std::launch::async, [&font_error] { return FontAtlas::load(&font_error); });
    std::vector<std::future<std::vector<TextureImage>>> texture_jobs;
    for (int k = 0; k < kTextureKindCount; ++k)
      texture_jobs.push_back(std::async(std::launch::async, [k] {
        std::vector<TextureImage> levels{generate_texture(static_cast<TextureKind>(k))};
        while (levels.back().width > 1) levels.push_back(half_size(levels.back()));
        return levels;
      }));
    auto sky_job = std::async(std::launch::async, [] { return generate_sky_texture(); });
    scene_prog = program("scene.vert", "scene.frag", gles, error);
    scene_plain_prog = scene_prog ? program("scene.vert", "scene_plain.frag", gles, error) : 0;
    ground_prog = scene_plain_prog ? program("ground.vert", "ground.frag", gles, error) : 0;
    sky_prog = ground_prog ? program("sky.vert", "sky.frag", gles, error) : 0;
    sky_blit_prog = sky_prog ? program("sky.vert", "sky_blit.frag", gles, error) : 0;
    present_prog = sky_blit_prog ? program("present.vert", "present.frag", gles, error) : 0;
    shadow_prog = present_prog ? program("shadow.vert", "shadow.frag", gles, error) : 0;
    ui_progs[kUiFlat] = shadow_prog ? program("ui.vert", "ui_flat.frag", gles, error) : 0;
    ui_progs[kUiText] = ui_progs[kUiFlat] ? program("ui.vert", "ui_text.frag", gles, error) : 0;
    ui_progs[kUiFull] = ui_progs[kUiText] ? program("ui.vert", "ui.frag", gles, error) : 0;
    ui_prog = ui_progs[kUiFull];
    if (ui_prog) particles = GlParticles::create(gles, error);
    if (!particles) ui_prog = 0;
    std::vector<std::vector<TextureImage>> images;
    for (auto& job : texture_jobs) images.push_back(job.get());
    TextureImage sky_image = sky_job.get();
    font = font_job.get();
    if (!ui_prog) return false;
    if (!font) {
      if (error) *error = font_error;
      return false;
    }
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    auto scene_uniforms = [&](GLuint p) {
      return UniformsScene{u(p, "u_view_proj"),  u(p, "u_time"),           u(p, "u_textures"),
                           u(p, "u_light_dir"),  u(p, "u_light_colour"), u(p, "u_ambient"),
                           u(p, "u_camera_pos"), u(p, "u_fog_colour"),   u(p, "u_fog_range")};
    };
    us = scene_uniforms(scene_prog);
    us_plain = scene_uniforms(scene_plain_prog);
    us_ground = scene_uniforms(ground_prog);
    uk = {u(sky_prog, "u_cam_right"),   u(sky_prog, "u_cam_up"),     u(sky_prog, "u_cam_forward"),
          u(sky_prog, "u_horizon"),     u(sky_prog, "u_zenith"),     u(sky_prog, "u_sun_dir"),
          u(sky_prog, "u_sun_colour"),  u(sky_prog, "u_hill_colour"), u(sky_prog, "u_cloud_shift"),
          u(sky_prog, "u_noise"),       u(sky_prog, "u_corners")};
    sky_blit_sampler = u(sky_blit_prog, "u_sky");
    sky_blit_corners = u(sky_blit_prog, "u_corners");
    glUseProgram(present_prog);
    glUniform1i(u(present_prog, "u_scene"), 4);
    ush = {u(shadow_prog, "u_view_proj"), u(shadow_prog, "u_light_dir"), u(shadow_prog, "u_fog_range"),
           u(shadow_prog, "u_contact")};
    // Texture units: 0 the texture array, 1 the font, 2 a sprite.
    for (int k = 0; k < kUiProgramCount; ++k) {
      glUseProgram(ui_progs[k]);
      ui_screen[k] = u(ui_progs[k], "u_screen");
      glUniform1i(u(ui_progs[k], "u_textures"), 0);
      glUniform1i(u(ui_progs[k], "u_font"), 1);
      glUniform1i(u(ui_progs[k], "u_sprite"), 2);
    }
    glUseProgram(0);
    build_meshes();
    build_textures(images);
    build_sky_texture(sky_image);
    glGenVertexArrays(1, &sky_vao);
    build_ui_buffers();
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
      if (error) *error = "GL error " + std::to_string(err) + " while creating the renderer";
      return false;
    }
    warm_up();
    return true;
  }

  /// One small frame through every pass, never shown (the first real frame
  /// clears over it): a software rasteriser compiles code for each program
  /// and state at the first draw that uses them, 5-15 ms apiece, which would
  /// otherwise stall the first frame that shows a shadow, a particle, a
  /// see-through thing or a panel.
  void warm_up() {
    RenderList s;
    s.camera.position = {0, 3, -6};
    s.camera.rotation = Quat::look_rotation(Vec3{0, -0.4f, 1});
    s.add(MeshShape::Plane, {0, 0, 0}, {40, 1, 40}, {Color::white(), TextureKind::Grass});
    Heightmap flat;  // a ground of its own, for the ground's program
    flat.columns = flat.rows = 2;
    flat.heights.assign(4, 0.0f);
    s.add(MeshShape::Heightmap, {0, -0.01f, 0}, {40, 1, 40}, {Color::white(), TextureKind::Grass}).mesh =
        std::make_shared<const MeshData>(build_heightmap_mesh(flat));
    s.add(MeshShape::Vehicle, {0, 0, 2}, Vec3::one(), {});  // a caster with a contact patch
    MaterialDesc clear{};
    clear.alpha = 0.5f;
    s.add(MeshShape::Box, {2, 1, 2}, Vec3::one(), clear);
    s.particles.push_back({{0, 1, 1}, 0.5f, Color::white()});
    UiDrawList ui;
    ui.add_rect({0, 0, 8, 8}, Color::white());
    ui.add_rect({8, 0, 16, 16}, Color::white(), 4);
    ui.add_text({0, 0, 64, 16}, "0", 12, Color::white());
    render(s, ui);
    has_frame = false;
  }

  void build_meshes() {
    std::vector<float> verts;
    std::vector<uint32_t> indices;
    auto append = [&](const MeshData& m, uint32_t base) {
      const IndexRange r{static_cast<GLsizei>(m.indices.size()), indices.size() * sizeof(uint32_t)};
      // Indices are absolute: GL ES 3.0 has no base-vertex draws.
      for (uint32_t i : m.indices) indices.push_back(i + base);
      return r;
    };
    for (int s = 0; s < kMeshShapeCount; ++s) {
      // Blended instances draw the whole mesh (their insides show through);
      // opaque ones and shadows draw a level without hidden triangles.
      const MeshData full = build_mesh(static_cast<MeshShape>(s));
      const uint32_t full_base = static_cast<uint32_t>(verts.size() / kVertexFloats);
      for (const MeshVertex& v : full.vertices) append_vertex(verts, v);
      const IndexRange whole = append(full, full_base);
      shapes[s].index_count = whole.index_count;
      shapes[s].index_offset_bytes = whole.index_offset_bytes;
      // Shadows' ground planes and contact patches take the full mesh's bounds.
      shapes[s].bounds = full.bounds();
      shapes[s].centre = (shapes[s].bounds.min + shapes[s].bounds.max) * 0.5f;
      MeshData previous;
      for (int level = 0; level < kMeshDetailLevels; ++level) {
        float error = 0;
        MeshData m = build_opaque_mesh(static_cast<MeshShape>(s), level, &error);
        shapes[s].silhouette_error[level] = error;
        // The culling sphere holds every level (a coarser round part's
        // vertices may fall a little past the full mesh's).
        for (const MeshVertex& v : m.vertices)
          shapes[s].radius = std::max(shapes[s].radius, length(v.position - shapes[s].centre));
        if (level > 0 && m == previous) {  // no round parts: the same triangles
          shapes[s].levels[level] = shapes[s].levels[level - 1];
          continue;
        }
        if (m == full) {
          shapes[s].levels[level] = whole;
        } else if (m.vertices == full.vertices) {
          shapes[s].levels[level] = append(m, full_base);
        } else {
          const uint32_t base = static_cast<uint32_t>(verts.size() / kVertexFloats);
          for (const MeshVertex& v : m.vertices) append_vertex(verts, v);
          shapes[s].levels[level] = append(m, base);
        }
        previous = std::move(m);
      }
    }
    glGenVertexArrays(1, &scene_vao);
    glBindVertexArray(scene_vao);
    glGenBuffers(1, &mesh_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, mesh_vbo);
    glBufferData(GL_ARRAY_BUFFER, verts.size() * sizeof(float), verts.data(), GL_STATIC_DRAW);
    point_vertex_attributes();
    glGenBuffers(1, &mesh_ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh_ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(uint32_t), indices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &instance_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    for (int a = 4; a < 12; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
  }

  /// The mesh vertex attributes (as append_vertex lays them out) of the bound
  /// vertex array, from the bound vertex buffer.
  static void point_vertex_attributes() {
    const GLsizei stride = kVertexFloats * sizeof(float);
    const int sizes[4] = {4, 3, 2, 4};
    size_t offset = 0;
    for (int a = 0; a < 4; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
      offset += sizes[a] * sizeof(float);
    }
  }

  // ---- driver calls made while drawing, counted for the pass split ----

  void use(GLuint prog) {
    glUseProgram(prog);
    ++counts[pass].changes;
  }
  void bind_vertex_array(GLuint vao) {
    glBindVertexArray(vao);
    ++counts[pass].changes;
  }
  void bind_texture(GLenum unit, GLenum target, GLuint tex) {
    glActiveTexture(unit);
    glBindTexture(target, tex);
    ++counts[pass].changes;
  }
  void fill_buffer(GLenum target, size_t bytes, const void* data) {
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
    ++counts[pass].changes;
    counts[pass].upload_bytes += static_cast<int64_t>(bytes);
  }
  void draw_elements(GLsizei index_count, size_t offset_bytes, GLsizei instances) {
    glDrawElementsInstanced(GL_TRIANGLES, index_count, GL_UNSIGNED_INT, reinterpret_cast<void*>(offset_bytes),
                            instances);
    ++draw_calls;
    ++counts[pass].draws;
    counts[pass].triangles += int64_t(index_count / 3) * instances;
  }
  void draw_arrays(GLenum mode, GLint first, GLsizei count) {
    glDrawArrays(mode, first, count);
    ++draw_calls;
    ++counts[pass].draws;
    counts[pass].triangles += mode == GL_TRIANGLES ? count / 3 : std::max(count - 2, 0);
  }

  static void release(OwnMesh& o) {
    GLuint buffers[] = {o.vbo, o.ibo};
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &o.vao);
    o = OwnMesh{};
  }

  /// The buffers of `data`, uploaded on first use; the instance buffer feeds
  /// its per-instance attributes as it does the shapes'.
  OwnMesh& own_mesh(const std::shared_ptr<const MeshData>& data) {
    for (OwnMesh& o : own_meshes)
      if (o.data == data) return o;
    OwnMesh& o = own_meshes.emplace_back();
    o.data = data;
    std::vector<float> verts;
    verts.reserve(data->vertices.size() * kVertexFloats);
    for (const MeshVertex& v : data->vertices) append_vertex(verts, v);
    glGenVertexArrays(1, &o.vao);
    glBindVertexArray(o.vao);
    glGenBuffers(1, &o.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, o.vbo);
    glBufferData(GL_ARRAY_BUFFER, verts.size() * sizeof(float), verts.data(), GL_STATIC_DRAW);
    point_vertex_attributes();
    glGenBuffers(1, &o.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, o.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, data->indices.size() * sizeof(uint32_t), data->indices.data(),
                 GL_STATIC_DRAW);
    o.index_count = static_cast<GLsizei>(data->indices.size());
    for (int a = 4; a < 12; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    return o;
  }

  /// Instances with their own mesh (the ground), opaque; their instance data
  /// starts at `first`. A chunked mesh draws only its chunks in view, each run
  /// of neighbouring ones in one call. Meshes not drawn this frame are let go.
  template <class SwitchTo>
  void draw_own_meshes(const RenderList& scene, size_t first, const ViewCull& cull, SwitchTo& switch_to) {
    for (OwnMesh& o : own_meshes) o.seen = false;
    for (size_t k = 0; k < own.size(); ++k) {
      const MeshInstance& m = scene.instances[own[k]];
      // The ground's own program knows lit, matte materials only; its
      // textures' gloss is a few hundredths, which it leaves out.
      const bool lit = !m.material.emissive && !(m.has_secondary && m.secondary.emissive);
      switch_to(lit ? ground_prog : scene_prog);
      OwnMesh& o = own_mesh(m.mesh.data);
      o.seen = true;
      bind_vertex_array(o.vao);
      glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
      point_instances(first + k);
      auto draw = [&](uint32_t first_index, uint32_t count) {
        count_draw(m.shape, [&] { draw_elements(static_cast<GLsizei>(count), size_t(first_index) * sizeof(uint32_t), 1); });
      };
      if (m.mesh->chunks.empty()) {
        draw(0, static_cast<uint32_t>(o.index_count));
        continue;
      }
      // Chunk spheres taken in the instance's scaled space: a long, flat
      // ground's chunks are far smaller than its largest scale suggests.
      MeshInstance probe;
      probe.position = m.position;
      probe.rotation = m.rotation;
      probe.material = m.material;
      uint32_t run_first = 0, run_count = 0;
      for (const MeshChunk& c : m.mesh->chunks) {
        ShapeRange bounds;
        bounds.centre = scale((c.bounds.min + c.bounds.max) * 0.5f, m.scale);
        bounds.radius = length(scale(c.bounds.max - c.bounds.min, m.scale)) * 0.5f;
        if (!cull.visible(probe, bounds)) continue;
        if (run_count > 0 && run_first + run_count == c.first_index) {
          run_count += c.index_count;
          continue;
        }
        if (run_count > 0) draw(run_first, run_count);
        run_first = c.first_index;
        run_count = c.index_count;
      }
      if (run_count > 0) draw(run_first, run_count);
    }
    for (OwnMesh& o : own_meshes)
      if (!o.seen) release(o);
    own_meshes.erase(std::remove_if(own_meshes.begin(), own_meshes.end(), [](const OwnMesh& o) { return !o.data; }),
                     own_meshes.end());
  }

  /// Instance attributes start at instance `first` of the instance buffer
  /// (GL 3.3 and ES 3.0 have no base-instance draws).
  void point_instances(size_t first) {
    const GLsizei stride = kInstanceFloats * sizeof(float);
    for (int a = 4; a < 12; ++a)
      glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(first * stride + (a - 4) * 4 * sizeof(float)));
  }

  /// `images[kind][level]`: every kind with its full mip chain.
  void build_textures(const std::vector<std::vector<TextureImage>>& images) {
    glGenTextures(1, &textures);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures);
    const size_t levels = images[0].size();
    std::vector<uint8_t> layer_block;
    for (size_t level = 0; level < levels; ++level) {
      const int side = images[0][level].width;
      layer_block.clear();
      for (int k = 0; k < kTextureKindCount; ++k)
        layer_block.insert(layer_block.end(), images[k][level].rgba.begin(), images[k][level].rgba.end());
      glTexImage3D(GL_TEXTURE_2D_ARRAY, static_cast<GLint>(level), GL_RGBA8, side, side, kTextureKindCount, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, layer_block.data());
    }
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    // Nearest texel and nearest level, near and far: a software rasteriser
    // fetches one texel far faster than it blends four, and with one filter
    // for both it need not work out which applies per pixel (a third of the
    // frame on llvmpipe). The textures are grain and noise, where a texel
    // seen a few pixels wide up close reads as grain.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);

    glGenTextures(1, &font_tex);
    glBindTexture(GL_TEXTURE_2D, font_tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font->atlas_width(), font->atlas_height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font->atlas_pixels().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  void build_sky_texture(const TextureImage& image) {
    glGenTextures(1, &sky_tex);
    glBindTexture(GL_TEXTURE_2D, sky_tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    // No mipmaps: the cloud layer is seen large, and one level keeps the
    // software sampler cheap.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }

  void build_ui_buffers() {
    glGenVertexArrays(1, &ui_vao);
    glBindVertexArray(ui_vao);
    glGenBuffers(1, &ui_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
    const GLsizei stride = kUiFloats * sizeof(float);
    const int sizes[5] = {2, 2, 4, 4, 4};
    size_t offset = 0;
    for (int a = 0; a < 5; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
      offset += sizes[a] * sizeof(float);
    }
    glBindVertexArray(0);
  }

  // ---- the scene's target ----

  void release_target() {
    if (scene_fbo) glDeleteFramebuffers(1, &scene_fbo);
    if (scene_colour) glDeleteTextures(1, &scene_colour);
    if (scene_depth) glDeleteRenderbuffers(1, &scene_depth);
    scene_fbo = scene_colour = scene_depth = 0;
    scene_filter = 0;
    target_width = target_height = 0;
  }

  /// The offscreen target at `w` x `h`, made or remade as needed; false (and
  /// the scene drawn straight into the window from then on) where the driver
  /// cannot.
  bool ensure_target(int w, int h) {
    if (target_failed) return false;
    if (scene_fbo && target_width == w && target_height == h) return true;
    release_target();
    glGenFramebuffers(1, &scene_fbo);
    glGenTextures(1, &scene_colour);
    glGenRenderbuffers(1, &scene_depth);
    glBindTexture(GL_TEXTURE_2D, scene_colour);
    // On desktop GL an unsized format with BGRA data keeps the driver's
    // texels in BGRA order, the order Mesa's fast copy path reads.
    if (gles)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    else
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, scene_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scene_colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, scene_depth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      log_warning("the scene's offscreen target cannot be made (status " + std::to_string(status) +
                  "); drawing straight into the window, at full size and without depth");
      release_target();
      target_failed = true;
      return false;
    }
    target_width = w;
    target_height = h;
    return true;
  }

  /// The small sky target at `w` x `h`; false where the driver cannot make
  /// it (the sky is then drawn at full size).
  bool ensure_sky_target(int w, int h) {
    if (!sky_small) return false;
    if (sky_fbo && sky_width == w && sky_height == h) return true;
    if (!sky_target) glGenTextures(1, &sky_target);
    glBindTexture(GL_TEXTURE_2D, sky_target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (!sky_fbo) glGenFramebuffers(1, &sky_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, sky_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sky_target, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      log_warning("the sky's small target cannot be made (status " + std::to_string(status) +
                  "); drawing the sky at full size");
      sky_small = false;
      return false;
    }
    sky_width = w;
    sky_height = h;
    return true;
  }

  // ---- pass timing ----

  void begin_timing() {
    pass = kPrepare;
    if (!timing) return;
    glFinish();
    begin_queries();
    frame_start = pass_start = std::chrono::steady_clock::now();
  }
  void end_pass(Pass p) {
    pass = static_cast<Pass>(std::min<int>(p + 1, kPassCount - 1));
    if (!timing) return;
    glFinish();
    const auto now = std::chrono::steady_clock::now();
    pass_ms[p].push_back(std::chrono::duration<float, std::milli>(now - pass_start).count());
    end_queries(p);
    pass_counts[p].push_back(counts[p]);
    if (p != kUi) begin_queries();
    pass_start = std::chrono::steady_clock::now();
    if (p == kUi) total_ms.push_back(std::chrono::duration<float, std::milli>(now - frame_start).count());
  }

  /// Starts counting on the pair `q` (samples passed, fragment shader runs):
  /// fragments written (passing depth and stencil) and, where the driver
  /// counts them, fragment shader runs.
  void begin_count(const std::array<GLuint, 2>& q) {
    glBeginQuery(GL_SAMPLES_PASSED, q[0]);
    if (has_shader_counts) glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, q[1]);
  }
  void end_count() {
    glEndQuery(GL_SAMPLES_PASSED);
    if (has_shader_counts) glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
  }
  /// What the pair `q` counted (waits for it); shaded is 0 where not counted.
  std::pair<int64_t, int64_t> read_count(const std::array<GLuint, 2>& q) const {
    GLuint64 written = 0, shaded = 0;
    glGetQueryObjectui64v(q[0], GL_QUERY_RESULT, &written);
    if (has_shader_counts) glGetQueryObjectui64v(q[1], GL_QUERY_RESULT, &shaded);
    return {static_cast<int64_t>(written), static_cast<int64_t>(shaded)};
  }

  /// The pass's fragments, from here to the end of the pass. GL ES has
  /// neither query. The copy into the window is not counted: a query in
  /// flight keeps Mesa's software rasteriser off the fast path it takes
  /// untimed.
  void begin_queries() {
    if (gles || pass == kUpscale) return;
    if (pass == kOpaque) {
      counted.clear();
      return;  // counted draw by draw: see count_draw
    }
    if (!queries[0]) glGenQueries(2, queries.data());
    begin_count(queries);
  }
  void end_queries(Pass p) {
    if (gles || p == kUpscale) return;
    int64_t written = 0, shaded = 0;
    if (p == kOpaque) {
      // Read once the pass is done, so that counting stalls no draw.
      std::array<int64_t, kMeshShapeCount> by_written{}, by_shaded{};
      for (const auto& [shape, q] : counted) {
        const auto [w, f] = read_count(draw_queries[q]);
        by_written[static_cast<int>(shape)] += w;
        by_shaded[static_cast<int>(shape)] += f;
      }
      for (int s = 0; s < kMeshShapeCount; ++s) {
        shape_written[s].push_back(by_written[s]);
        shape_shaded[s].push_back(by_shaded[s]);
        written += by_written[s];
        shaded += by_shaded[s];
      }
    } else {
      end_count();
      std::tie(written, shaded) = read_count(queries);
    }
    pass_written[p].push_back(written);
    if (has_shader_counts) pass_shaded[p].push_back(shaded);
  }

  /// Runs `draw` (draws of the opaque pass, of shape `s`), counting its
  /// fragments for the shape while timing.
  template <class Draw>
  void count_draw(MeshShape s, Draw&& draw) {
    if (!timing || gles) {
      draw();
      return;
    }
    const size_t q = counted.size();
    if (q == draw_queries.size()) {
      draw_queries.emplace_back();
      glGenQueries(2, draw_queries.back().data());
    }
    counted.push_back({s, q});
    begin_count(draw_queries[q]);
    draw();
    end_count();
  }

  // ---- the scene ----

  void push_instance(const MeshInstance& m) {
    Quat q = m.rotation.normalized();
    auto mode = [](const MaterialDesc& d) { return d.emissive ? (d.pulse ? 2.0f : 1.0f) : 0.0f; };
    Color c1 = m.has_secondary ? m.secondary.color : default_secondary_color(m.shape);
    const MaterialDesc& s = m.has_secondary ? m.secondary : MaterialDesc{};
    float sx = m.scale.x == 0 ? 1e-6f : m.scale.x, sy = m.scale.y == 0 ? 1e-6f : m.scale.y,
          sz = m.scale.z == 0 ? 1e-6f : m.scale.z;
    instance_data.insert(
        instance_data.end(),
        {m.position.x, m.position.y, m.position.z, m.part_angle_deg * kDegToRad, q.x, q.y, q.z, q.w, sx, sy, sz,
         std::clamp(m.material.alpha, 0.0f, 1.0f), m.material.color.r, m.material.color.g, m.material.color.b,
         mode(m.material), c1.r, c1.g, c1.b, m.has_secondary ? mode(s) : 0.0f, m.material.texture_offset.x,
         m.material.texture_offset.y, m.material.texture_tiling.x, m.material.texture_tiling.y,
         s.texture_offset.x, s.texture_offset.y, s.texture_tiling.x, s.texture_tiling.y,
         float(static_cast<int>(m.material.texture)), float(static_cast<int>(s.texture)),
         2 * std::clamp(m.material.shininess, 0.0f, 1.0f), 2 * std::clamp(s.shininess, 0.0f, 1.0f)});
  }

  /// A shadow record: the pose, the ground plane's height and the darkness;
  /// the rest of the record is unused by the shadow shader.
  void push_shadow(Vec3 position, Quat rotation, Vec3 size, float plane_y, float darkness) {
    instance_data.insert(instance_data.end(), {position.x, position.y, position.z, 0, rotation.x, rotation.y,
                                               rotation.z, rotation.w, size.x, size.y, size.z, 1, plane_y, darkness,
                                               0, 0});
    instance_data.resize(instance_data.size() + (kInstanceFloats - 16), 0.0f);
  }

  /// Height of the lowest corner of `m`'s bounds in the world: where it meets
  /// the ground.
  float base_height(const MeshInstance& m, const Bounds& b) const {
    const Quat q = m.rotation.normalized();
    const Vec3 ax = q * Vec3::right(), ay = q * Vec3::up(), az = q * Vec3::forward();
    auto low = [](float a, float lo, float hi) { return std::min(a * lo, a * hi); };
    return m.position.y + low(ax.y * m.scale.x, b.min.x, b.max.x) + low(ay.y * m.scale.y, b.min.y, b.max.y) +
           low(az.y * m.scale.z, b.min.z, b.max.z);
  }

  int draw_key(const MeshInstance& m, uint32_t i) const {
    return static_cast<int>(m.shape) * kMeshDetailLevels + detail[i];
  }

  /// Culls, groups and uploads this frame's instances: opaque ones by shape,
  /// blended ones back to front, then the shadow casters by shape and the
  /// vehicles' contact patches.
  void prepare(const RenderList& scene, float aspect, int window_h) {
    const auto& inst = scene.instances;
    CameraBasis cb = basis(scene.camera);
    ViewCull cull;
    cull.eye = scene.camera.position;
    cull.right = cb.right;
    cull.up = cb.up;
    cull.forward = cb.forward;
    cull.tan_y = std::tan(scene.camera.fov_y_deg * kDegToRad * 0.5f);
    cull.tan_x = cull.tan_y * aspect;
    cull.sec_x = std::sqrt(1 + cull.tan_x * cull.tan_x);
    cull.sec_y = std::sqrt(1 + cull.tan_y * cull.tan_y);
    cull.near_m = scene.camera.near_m;
    cull.far_m = scene.camera.far_m;
    cull.fog_end_m = scene.sky.fog_end_m > scene.sky.fog_start_m ? scene.sky.fog_end_m : scene.camera.far_m;
    cull.fog_start_m = scene.sky.fog_start_m;
    cull.fog_scale = fog_scale(scene.sky);
    cull.focal_px = 0.5f * float(std::max(window_h, 1)) / std::max(cull.tan_y, 1e-4f);
    const bool shadows = shadows_on && scene.light.direction.y < -0.05f;
    visible.assign(inst.size(), 0);
    detail.assign(inst.size(), 0);
    order.clear();
    blended.clear();
    casters.clear();
    contacts.clear();
    starts.fill(0);
    caster_starts.fill(0);
    textured.fill(false);
    own.clear();
    size_t opaque = 0;
    const Vec3 eye = scene.camera.position;
    for (size_t i = 0; i < inst.size(); ++i) {
      const MeshInstance& m = inst[i];
      if (m.mesh) {
        // The ground spans the view: never culled, drawn on its own.
        if (!m.mesh->indices.empty()) own.push_back(static_cast<uint32_t>(i));
        continue;
      }
      const ShapeRange& range = shapes[static_cast<int>(m.shape)];
      visible[i] = cull.visible(m, range);
      if (!visible[i]) continue;
      const int key = static_cast<int>(m.shape) * kMeshDetailLevels;
      if (m.material.alpha >= 0.999f) {
        if (detail_levels_on) detail[i] = static_cast<uint8_t>(cull.detail(m, range));
        ++starts[key + detail[i] + 1];
        ++opaque;
        if (m.material.texture != TextureKind::None || (m.has_secondary && m.secondary.texture != TextureKind::None))
          textured[static_cast<int>(m.shape)] = true;
      }
      if (shadows && casts_shadow(m)) {
        const Vec3 d = m.position - eye;
        if (dot(d, d) < kShadowDistance_m * kShadowDistance_m) {
          ++caster_starts[key + detail[i] + 1];
          if (has_contact_patch(m)) contacts.push_back(static_cast<uint32_t>(i));
        }
      }
    }
    for (int k = 0; k < kDrawKeys; ++k) {
      starts[k + 1] += starts[k];
      caster_starts[k + 1] += caster_starts[k];
    }
    order.resize(opaque);
    casters.resize(caster_starts[kDrawKeys]);
    std::array<int, kDrawKeys + 1> fill = starts, caster_fill = caster_starts;
    for (uint32_t i = 0; i < inst.size(); ++i) {
      if (!visible[i]) continue;
      const MeshInstance& m = inst[i];
      if (m.material.alpha >= 0.999f) order[fill[draw_key(m, i)]++] = i;
      else blended.push_back(i);
    }
    // Nearest first within each shape's draw: the rasteriser's depth test
    // then throws away what lies behind before shading it.
    for (int k = 0; k < kDrawKeys; ++k)
      std::sort(order.begin() + starts[k], order.begin() + starts[k + 1], [&](uint32_t a, uint32_t b) {
        const Vec3 da = inst[a].position - eye, db = inst[b].position - eye;
        return dot(da, da) < dot(db, db);
      });
    // The casters again, as counted above.
    for (uint32_t i = 0; i < inst.size(); ++i) {
      if (!visible[i] || !shadows || !casts_shadow(inst[i])) continue;
      const Vec3 d = inst[i].position - eye;
      if (dot(d, d) < kShadowDistance_m * kShadowDistance_m) casters[caster_fill[draw_key(inst[i], i)]++] = i;
    }
    drawn_instances = static_cast<int>(opaque + blended.size() + own.size());
    shadow_casters = static_cast<int>(casters.size());
    std::sort(blended.begin(), blended.end(), [&](uint32_t a, uint32_t b) {
      Vec3 da = inst[a].position - eye, db = inst[b].position - eye;
      return dot(da, da) > dot(db, db);
    });
    instance_data.clear();
    instance_data.reserve((opaque + blended.size() + casters.size() + contacts.size() + own.size()) * kInstanceFloats);
    for (uint32_t i : order) push_instance(inst[i]);
    for (uint32_t i : blended) push_instance(inst[i]);
    opaque_count = opaque;
    caster_first = opaque + blended.size();
    // A part of a machine (a hull, a tank) is held up off the ground by its
    // wheels: each caster's shadow falls on the lowest base among the
    // casters around it, which is where they stand.
    caster_base.resize(casters.size());
    ground_cells.clear();
    for (size_t k = 0; k < casters.size(); ++k) {
      const MeshInstance& m = inst[casters[k]];
      caster_base[k] = base_height(m, shapes[static_cast<int>(m.shape)].bounds);
      auto [it, fresh] = ground_cells.try_emplace(ground_cell(m.position.x, m.position.z), caster_base[k]);
      if (!fresh) it->second = std::min(it->second, caster_base[k]);
    }
    for (size_t k = 0; k < casters.size(); ++k) {
      const MeshInstance& m = inst[casters[k]];
      float ground = caster_base[k];
      for (int dx = -1; dx <= 1; ++dx)
        for (int dz = -1; dz <= 1; ++dz)
          if (auto it = ground_cells.find(
                  ground_cell(m.position.x + dx * kGroundCell_m, m.position.z + dz * kGroundCell_m));
              it != ground_cells.end())
            ground = std::min(ground, it->second);
      push_shadow(m.position, m.rotation.normalized(), m.scale, ground + kShadowLift_m, kShadowDarkness);
    }
    contact_first = caster_first + casters.size();
    for (uint32_t i : contacts) {
      // A soft oval a little larger than the footprint, on the ground under
      // its middle, turned with its heading only.
      const MeshInstance& m = inst[i];
      const Bounds& b = shapes[static_cast<int>(m.shape)].bounds;
      const Quat q = m.rotation.normalized();
      Vec3 centre = m.position + q * scale((b.min + b.max) * 0.5f, m.scale);
      centre.y = base_height(m, b) + kContactLift_m;
      Vec3 ahead = q * Vec3::forward();
      ahead.y = 0;
      const Quat yaw = length(ahead) > 1e-3f ? Quat::look_rotation(normalize(ahead)) : Quat::identity();
      const Vec3 size{(b.max.x - b.min.x) * std::fabs(m.scale.x) * 1.5f, 1,
                      (b.max.z - b.min.z) * std::fabs(m.scale.z) * 1.25f};
      push_shadow(centre, yaw, size, centre.y, kContactDarkness);
    }
    own_first = contact_first + contacts.size();
    for (uint32_t i : own) push_instance(inst[i]);
    view_cull = cull;
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    fill_buffer(GL_ARRAY_BUFFER, instance_data.size() * sizeof(float), instance_data.data());
  }

  /// Sets the frame's uniforms of the scene programs and leaves the
  /// textured one in use.
  void use_scene_program(const RenderList& scene, float aspect) {
    Mat4 vp = view_projection(scene.camera, aspect);
    for (GLuint prog : {ground_prog, scene_plain_prog, scene_prog}) {
      const UniformsScene& v = prog == scene_prog ? us : prog == ground_prog ? us_ground : us_plain;
      use(prog);
      glUniformMatrix4fv(v.view_proj, 1, GL_FALSE, vp.m);
      glUniform1f(v.time, scene.time_s);
      glUniform1i(v.textures, 0);
      set3(v.light_dir, normalize(scene.light.direction));
      set3(v.light_colour, scene.light.color);
      set3(v.ambient, scene.light.ambient);
      set3(v.camera_pos, scene.camera.position);
      set3(v.fog_colour, scene.sky.horizon);
      glUniform2f(v.fog_range, scene.sky.fog_start_m, fog_scale(scene.sky));
    }
    bind_texture(GL_TEXTURE0, GL_TEXTURE_2D_ARRAY, textures);
  }

  static float fog_scale(const SkyDesc& sky) { return 1.0f / std::max(sky.fog_end_m - sky.fog_start_m, 1e-3f); }

  /// The shapes, then the ground under them (drawn first it costs llvmpipe
  /// about 8 % more per frame: measured in instructions).
  void draw_opaque(const RenderList& scene) {
    GLuint in_use = scene_prog;
    auto switch_to = [&](GLuint prog) {
      if (prog != in_use) use(in_use = prog);
    };
    bind_vertex_array(scene_vao);
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    for (int k = 0; k < kDrawKeys; ++k) {
      int count = starts[k + 1] - starts[k];
      if (count == 0) continue;
      const int s = k / kMeshDetailLevels;
      switch_to(textured[s] ? scene_prog : scene_plain_prog);
      point_instances(starts[k]);
      const IndexRange& r = shapes[s].levels[k % kMeshDetailLevels];
      count_draw(static_cast<MeshShape>(s), [&] { draw_elements(r.index_count, r.index_offset_bytes, count); });
    }
    draw_own_meshes(scene, own_first, view_cull, switch_to);
  }

  /// Contact patches (soft, may overlap), then cast shadows, each pixel
  /// darkened once however many casters cover it (stencil).
  void draw_shadows(const RenderList& scene, float aspect) {
    if (casters.empty() && contacts.empty()) return;
    Mat4 vp = view_projection(scene.camera, aspect);
    use(shadow_prog);
    glUniformMatrix4fv(ush.view_proj, 1, GL_FALSE, vp.m);
    set3(ush.light_dir, normalize(scene.light.direction));
    glUniform2f(ush.fog_range, scene.sky.fog_start_m, fog_scale(scene.sky));
    bind_vertex_array(scene_vao);
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // Culling stays on: flattened along the light onto the ground and seen
    // from above, a closed mesh's faces towards the light wind as the scene's
    // front faces and cover its whole shadow; the faces away from it cover
    // the same pixels again, which only the stencil would have thrown away.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    if (!contacts.empty()) {
      const ShapeRange& plane = shapes[static_cast<int>(MeshShape::Plane)];
      glUniform1f(ush.contact, 1.0f);
      point_instances(contact_first);
      draw_elements(plane.index_count, plane.index_offset_bytes, static_cast<GLsizei>(contacts.size()));
    }
    glUniform1f(ush.contact, 0.0f);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    for (int k = 0; k < kDrawKeys; ++k) {
      const int count = caster_starts[k + 1] - caster_starts[k];
      if (count == 0) continue;
      point_instances(caster_first + caster_starts[k]);
      const IndexRange& r = shapes[k / kMeshDetailLevels].levels[k % kMeshDetailLevels];
      draw_elements(r.index_count, r.index_offset_bytes, count);
    }
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  void draw_blended(const RenderList& scene, float aspect) {
    if (blended.empty()) return;
    const auto& inst = scene.instances;
    use_scene_program(scene, aspect);
    bind_vertex_array(scene_vao);
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (size_t k = 0; k < blended.size();) {
      size_t run = k + 1;
      MeshShape shape = inst[blended[k]].shape;
      while (run < blended.size() && inst[blended[run]].shape == shape) ++run;
      const ShapeRange& r = shapes[static_cast<int>(shape)];
      point_instances(opaque_count + k);
      draw_elements(r.index_count, r.index_offset_bytes, static_cast<GLsizei>(run - k));
      k = run;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  /// The sky's own shader over `region` of the bound target.
  void shade_sky(const RenderList& scene, float aspect, const ScreenPolygon& region) {
    CameraBasis b = basis(scene.camera);
    float ty = std::tan(scene.camera.fov_y_deg * kDegToRad * 0.5f);
    use(sky_prog);
    set3(uk.right, b.right * (ty * aspect));
    set3(uk.up, b.up * ty);
    set3(uk.forward, b.forward);
    set3(uk.horizon, scene.sky.horizon);
    set3(uk.zenith, scene.sky.zenith);
    set3(uk.sun_dir, -normalize(scene.light.direction));
    set3(uk.sun_colour, scene.light.color);
    set3(uk.hill_colour, scene.sky.hills);
    // The clouds drift slowly with game time (texture repeats per second).
    const float t = std::fmod(scene.time_s, 4000.0f);
    glUniform2f(uk.cloud_shift, t * 0.0025f, t * 0.001f);
    glUniform1i(uk.noise, 3);
    glUniform2fv(uk.corners, region.count, region.xy.data());
    bind_texture(GL_TEXTURE3, GL_TEXTURE_2D, sky_tex);
    glActiveTexture(GL_TEXTURE0);
    bind_vertex_array(sky_vao);
    draw_arrays(GL_TRIANGLE_FAN, 0, region.count);
  }

  /// Where the sky can show in this view; the rest keeps the clear colour
  /// (the horizon's) or the ground.
  ScreenPolygon visible_sky(const RenderList& scene, float aspect) const {
    CameraBasis b = basis(scene.camera);
    const float ty = std::tan(scene.camera.fov_y_deg * kDegToRad * 0.5f);
    // Rays a little below the horizon still show the hills' feet and the haze.
    return sky_region(b.forward, b.right * (ty * aspect), b.up * ty, -0.03f);
  }

  /// Before the scene's target is bound: the sky into its small target.
  /// False when the sky is to be drawn at full size instead.
  bool draw_small_sky(const RenderList& scene, int scene_w, int scene_h) {
    const int w = std::max(16, scene_w / 6), h = std::max(16, scene_h / 6);
    if (!ensure_sky_target(w, h)) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, sky_fbo);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    shade_sky(scene, scene_h > 0 ? float(scene_w) / scene_h : 1.0f, kWholeScreen);
    return true;
  }

  /// The sky behind the scene: at the far plane, where nothing was drawn.
  void draw_sky(const RenderList& scene, float aspect, bool small) {
    const ScreenPolygon region = visible_sky(scene, aspect);
    if (region.count < 3) return;
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);  // the full-screen triangle winds either way
    if (small) {
      use(sky_blit_prog);
      glUniform1i(sky_blit_sampler, 3);
      glUniform2fv(sky_blit_corners, region.count, region.xy.data());
      bind_texture(GL_TEXTURE3, GL_TEXTURE_2D, sky_target);
      glActiveTexture(GL_TEXTURE0);
      bind_vertex_array(sky_vao);
      draw_arrays(GL_TRIANGLE_FAN, 0, region.count);
    } else {
      shade_sky(scene, aspect, region);
    }
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
  }

  /// A flat rect with rounded corners: only the four corner squares need
  /// the corner test; the cross between them is square and flat (a panel
  /// covering much of the screen costs little more than its corners).
  void rounded_rect(const UiRect& r, Color c, float radius) {
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    radius = std::min({radius, r.width * 0.5f, r.height * 0.5f});
    if (radius <= 0) {
      quad(x0, y0, x1, y1, 0, 0, 1, 1, c, 0, 0, 0);
      return;
    }
    quad(x0 + radius, y0, x1 - radius, y1, 0, 0, 1, 1, c, 0, 0, 0);
    quad(x0, y0 + radius, x0 + radius, y1 - radius, 0, 0, 1, 1, c, 0, 0, 0);
    quad(x1 - radius, y0 + radius, x1, y1 - radius, 0, 0, 1, 1, c, 0, 0, 0);
    for (const float cx : {x0, x1 - radius})
      for (const float cy : {y0, y1 - radius}) quad(cx, cy, cx + radius, cy + radius, 0, 0, 1, 1, c, radius, 0, 0, &r);
  }

  void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c, float radius,
            float mode, float layer, const UiRect* shape = nullptr) {
    // Corner distances use the shape's rect (the full image for a cut bar).
    float cx = shape ? shape->x + shape->width * 0.5f : (x0 + x1) * 0.5f;
    float cy = shape ? shape->y + shape->height * 0.5f : (y0 + y1) * 0.5f;
    float hw = shape ? shape->width * 0.5f : (x1 - x0) * 0.5f;
    float hh = shape ? shape->height * 0.5f : (y1 - y0) * 0.5f;
    radius = std::min({radius, hw, hh});
    if (mode == 1) {
      // Glyphs: the rect test must always pass.
      hw = hh = 1e6f;
      radius = 0;
    }
    // Square flat rects need no corner test: only their edges' half-pixel
    // softening tells them apart, and those lie on whole pixels in the UI.
    // Only a sprite quad needs its sprite bound; the others go with any.
    ui_run(mode == 1 ? kUiText : mode == 0 && radius <= 0 ? kUiFlat : kUiFull,
           mode == 3 ? quad_sprite : ui_batches.back().sprite);
    const float xs[6] = {x0, x1, x1, x0, x1, x0}, ys[6] = {y0, y0, y1, y0, y1, y1};
    const float us_[6] = {u0, u1, u1, u0, u1, u0}, vs_[6] = {v0, v0, v1, v0, v1, v1};
    for (int k = 0; k < 6; ++k)
      ui_data.insert(ui_data.end(), {xs[k], ys[k], us_[k], vs_[k], c.r, c.g, c.b, c.a, xs[k] - cx, ys[k] - cy, hw,
                                     hh, radius, mode, layer, 0.0f});
  }

  /// The vertices added next are drawn with `program` and `sprite`: a new
  /// run when either differs from the last run's.
  void ui_run(UiProgram program, GLuint sprite) {
    const size_t next = ui_data.size() / kUiFloats;
    UiBatch& last = ui_batches.back();
    if (last.program == program && last.sprite == sprite) return;
    if (last.first_vertex == next) {  // nothing drawn with the last run yet
      last.program = program;
      last.sprite = sprite;
      return;
    }
    ui_batches.push_back({next, program, sprite});
  }

  void draw_ui(const UiDrawList& ui) {
    // The same list at the same size as last frame: its vertices are in the
    // buffer already (most frames: the HUD changes a few times a second).
    if (ui_width != width || ui_height != height || ui.commands != ui_commands) {
      build_ui(ui);
      ui_commands = ui.commands;
      ui_width = width;
      ui_height = height;
      ui_uploaded = false;
    }
    if (ui_data.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    bind_texture(GL_TEXTURE1, GL_TEXTURE_2D, font_tex);
    bind_texture(GL_TEXTURE0, GL_TEXTURE_2D_ARRAY, textures);
    bind_vertex_array(ui_vao);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
    if (!ui_uploaded) {
      fill_buffer(GL_ARRAY_BUFFER, ui_data.size() * sizeof(float), ui_data.data());
      ui_uploaded = true;
    }
    draw_ui_batches();
  }

  /// The UI's vertices and runs from its commands.
  void build_ui(const UiDrawList& ui) {
    ui_data.clear();
    ui_batches.assign(1, UiBatch{0, kUiFlat, 0});
    for (const UiCommand& cmd : ui.commands) {
      switch (cmd.kind) {
        case UiCommand::Kind::Rect: {
          rounded_rect(cmd.rect.rect, cmd.rect.color, cmd.rect.corner_radius_px);
          break;
        }
        case UiCommand::Kind::Image: {
          const UiImage& im = cmd.image;
          float fill = std::clamp(im.fill, 0.0f, 1.0f);
          if (fill <= 0) break;
          const UiRect& r = im.rect;
          if (im.sprite >= 0 && size_t(im.sprite) < sprites.size()) {
            quad_sprite = sprites[im.sprite];
            quad(r.x, r.y, r.x + r.width * fill, r.y + r.height, 0, 0, fill, 1, im.color, im.corner_radius_px, 3, 0,
                 &r);
            break;
          }
          float mode = im.texture == TextureKind::None ? 0.0f : 2.0f;
          quad(r.x, r.y, r.x + r.width * fill, r.y + r.height, 0, 0, fill * r.width / std::max(r.height, 1.0f), 1,
               im.color, im.corner_radius_px, mode, float(static_cast<int>(im.texture)), &r);
          break;
        }
        case UiCommand::Kind::Text: {
          for (const GlyphQuad& g : font->layout(cmd.text))
            quad(g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, cmd.text.color, 0, 1, 0);
          break;
        }
        case UiCommand::Kind::Triangles:
          ui_run(kUiFlat, ui_batches.back().sprite);
          append_ui_triangles(cmd.triangles, ui_data);
          break;
        case UiCommand::Kind::Fade: {
          if (cmd.fade.alpha <= 0) break;
          Color c = cmd.fade.color;
          c.a = std::clamp(cmd.fade.alpha, 0.0f, 1.0f);
          quad(0, 0, float(width), float(height), 0, 0, 1, 1, c, 0, 0, 0);
          break;
        }
      }
    }
  }

  void draw_ui_batches() {
    const size_t total = ui_data.size() / kUiFloats;
    int bound = -1;
    for (size_t b = 0; b < ui_batches.size(); ++b) {
      size_t end = b + 1 < ui_batches.size() ? ui_batches[b + 1].first_vertex : total;
      if (end <= ui_batches[b].first_vertex) continue;
      if (ui_batches[b].program != bound) {
        bound = ui_batches[b].program;
        use(ui_progs[bound]);
        glUniform2f(ui_screen[bound], float(width), float(height));
      }
      if (ui_batches[b].sprite) {
        bind_texture(GL_TEXTURE2, GL_TEXTURE_2D, ui_batches[b].sprite);
        glActiveTexture(GL_TEXTURE0);
      }
      draw_arrays(GL_TRIANGLES, static_cast<GLint>(ui_batches[b].first_vertex),
                  static_cast<GLsizei>(end - ui_batches[b].first_vertex));
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
  }

  void render(const RenderList& scene, const UiDrawList& ui) {
    draw_calls = 0;
    counts.fill({});
    begin_timing();
    int scene_w = width, scene_h = height;
    if (render_scale < 1.0f) {
      scene_w = std::max(1, static_cast<int>(std::lround(width * render_scale)));
      scene_h = std::max(1, static_cast<int>(std::lround(height * render_scale)));
    }
    const bool offscreen = ensure_target(scene_w, scene_h);
    if (!offscreen) {
      scene_w = width;
      scene_h = height;
    }
    const bool stretched = scene_w != width || scene_h != height;
    // At 1:1 the scene is drawn upside down and copied back by a flipped
    // blit: Mesa keeps a window's rows the other way up from a target's, so
    // there that blit is a plain memory copy. Any driver shows it upright.
    // (The small sky is sampled by screen position, so it stays upright.)
    const bool flipped = offscreen && !stretched && has_clip_control;
    const float aspect = scene_h > 0 ? float(scene_w) / scene_h : 1.0f;
    // Levels of detail are chosen by the window's pixels: at a render scale
    // below 1 the scene's are stretched over more of them.
    prepare(scene, aspect, height);
    const bool small_sky = draw_small_sky(scene, scene_w, scene_h);
    end_pass(kPrepare);

    if (flipped) glClipControl(GL_UPPER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen ? scene_fbo : 0);
    glViewport(0, 0, scene_w, scene_h);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes wind (b - a) x (c - a) outwards; in this left-handed view that
    // is clockwise on screen.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glClearColor(scene.sky.horizon.r, scene.sky.horizon.g, scene.sky.horizon.b, 1);
    glClearStencil(0);
    glStencilMask(0xff);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    use_scene_program(scene, aspect);
    draw_opaque(scene);
    end_pass(kOpaque);
    draw_shadows(scene, aspect);
    end_pass(kShadows);
    draw_sky(scene, aspect, small_sky);
    end_pass(kSky);
    draw_blended(scene, aspect);
    glBindVertexArray(0);
    end_pass(kBlended);
    {
      const Mat4 vp = view_projection(scene.camera, aspect);
      draw_calls += particles->draw(scene, vp.m, counts[kParticles]);
    }
    end_pass(kParticles);
    if (flipped) glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    if (offscreen) present_scene(stretched, flipped);
    end_pass(kUpscale);
    glViewport(0, 0, width, height);
    draw_ui(ui);
    end_pass(kUi);
    has_frame = true;
  }

  /// The scene's target over the whole window: a flipped blit where it was
  /// drawn `flipped`, else a draw, copying texel for pixel or filtered where
  /// `stretched`. A draw rather than a blit, because Mesa's software
  /// rasteriser blits through its general shading path, and into a window
  /// without depth it runs this draw on its span path at a fraction of the
  /// cost.
  void present_scene(bool stretched, bool flipped) {
    if (flipped) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(0, 0, width, height);
      return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    use(present_prog);
    bind_texture(GL_TEXTURE4, GL_TEXTURE_2D, scene_colour);
    const GLint filter = stretched ? GL_LINEAR : GL_NEAREST;
    if (scene_filter != filter) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
      scene_filter = filter;
    }
    glActiveTexture(GL_TEXTURE0);
    bind_vertex_array(sky_vao);
    draw_arrays(GL_TRIANGLE_FAN, 0, 4);
    glEnable(GL_CULL_FACE);
  }

  /// "opaque by shape: Heightmap 322.1k px 895.0k shaded, ...; " with each
  /// shape's medians, most fragments shaded first (pixels where the driver
  /// does not count fragment shader runs); empty when nothing was counted.
  template <class MedianOf, class Amount>
  std::string opaque_by_shape(const MedianOf& median_of, const Amount& amount) const {
    std::vector<std::pair<int64_t, int>> order;
    for (int s = 0; s < kMeshShapeCount; ++s) {
      const int64_t key = has_shader_counts ? median_of(shape_shaded[s]) : median_of(shape_written[s]);
      if (key > 0) order.push_back({key, s});
    }
    if (order.empty()) return {};
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string out = "opaque by shape:";
    for (size_t k = 0; k < order.size(); ++k) {
      const int s = order[k].second;
      out += std::string(k ? ", " : " ") + mesh_shape_name(static_cast<MeshShape>(s)) + " " +
             amount(median_of(shape_written[s])) + " px";
      if (has_shader_counts) out += " " + amount(median_of(shape_shaded[s])) + " shaded";
    }
    return out + "; ";
  }

  std::string timing_summary() const {
    if (total_ms.empty()) return {};
    auto median = [](std::vector<float> v) {
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      return v[v.size() / 2];
    };
    auto ms = [](float v) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.2f ms", v);
      return std::string(buf);
    };
    auto median_of = [](std::vector<int64_t> v) -> int64_t {
      if (v.empty()) return -1;
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      return v[v.size() / 2];
    };
    auto amount = [](int64_t n) {
      char buf[32];
      if (n >= 1000000) std::snprintf(buf, sizeof buf, "%.2fM", n / 1e6);
      else if (n >= 10000) std::snprintf(buf, sizeof buf, "%.1fk", n / 1e3);
      else std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n));
      return std::string(buf);
    };
    std::string out;
    for (int p = 0; p < kPassCount; ++p) {
      // Each count's median over the frames, in brackets after the time:
      // draws, triangles, state changes, bytes uploaded, pixels written and
      // fragments shaded.
      std::vector<int64_t> draws, tris, changes, bytes;
      for (const DrawCounts& c : pass_counts[p]) {
        draws.push_back(c.draws);
        tris.push_back(c.triangles);
        changes.push_back(c.changes);
        bytes.push_back(c.upload_bytes);
      }
      out += std::string(kPassNames[p]) + " " + ms(median(pass_ms[p])) + " [" + amount(median_of(draws)) +
             " draws, " + amount(median_of(tris)) + " tris, " + amount(median_of(changes)) + " changes, " +
             amount(median_of(bytes)) + " B up";
      if (!pass_written[p].empty()) out += ", " + amount(median_of(pass_written[p])) + " px";
      if (!pass_shaded[p].empty()) out += ", " + amount(median_of(pass_shaded[p])) + " shaded";
      out += "], ";
      if (p == kOpaque) out += opaque_by_shape(median_of, amount);
    }
    out += "total " + ms(median(total_ms)) + " over " + std::to_string(total_ms.size()) + " frames";
    // The slowest frames with their split: what a dropped frame spent its time on.
    std::vector<size_t> frames(total_ms.size());
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = i;
    const size_t shown = std::min<size_t>(3, frames.size());
    std::partial_sort(frames.begin(), frames.begin() + shown, frames.end(),
                      [&](size_t a, size_t b) { return total_ms[a] > total_ms[b]; });
    out += "; slowest:";
    for (size_t k = 0; k < shown; ++k) {
      const size_t f = frames[k];
      out += std::string(k ? ";" : "") + " frame " + std::to_string(f + 1) + " " + ms(total_ms[f]) + " (";
      for (int p = 0; p < kPassCount; ++p)
        if (f < pass_ms[p].size() && pass_ms[p][f] >= 0.5f)
          out += std::string(kPassNames[p]) + " " + ms(pass_ms[p][f]) + ", ";
      if (out.back() == ' ') out.resize(out.size() - 2);
      out += ")";
    }
    return out;
  }
};

GlRenderer::GlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlRenderer::~GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::create(int width_px, int height_px, std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->width = width_px;
  impl->height = height_px;
  if (!impl->init(error)) return nullptr;
  return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl)));
}

void GlRenderer::set_viewport(int width_px, int height_px) {
  impl_->width = std::max(1, width_px);
  impl_->height = std::max(1, height_px);
}
int GlRenderer::viewport_width() const { return impl_->width; }
int GlRenderer::viewport_height() const { return impl_->height; }
void GlRenderer::render(const RenderList& scene, const UiDrawList& ui) {
  impl_->render_scale = render_scale();
  impl_->render(scene, ui);
}
void GlRenderer::finish() { glFinish(); }
int GlRenderer::last_draw_calls() const { return impl_->draw_calls; }
int GlRenderer::last_drawn_instances() const { return impl_->drawn_instances; }
int GlRenderer::last_shadow_casters() const { return impl_->shadow_casters; }
void GlRenderer::set_pass_timing(bool on) { impl_->timing = on; }
void GlRenderer::set_shadows(bool on) { impl_->shadows_on = on; }
void GlRenderer::set_detail_levels(bool on) { impl_->detail_levels_on = on; }
int64_t GlRenderer::last_opaque_triangles() const { return impl_->counts[kOpaque].triangles; }
std::string GlRenderer::pass_timing_summary() const { return impl_->timing_summary(); }

int GlRenderer::create_sprite(const PixelImage& image) {
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * image.height * 4) return -1;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  impl_->sprites.push_back(tex);
  return static_cast<int>(impl_->sprites.size() - 1);
}

TextSize GlRenderer::measure_text(std::string_view text, float size_px, bool bold) const {
  return impl_->font->measure(text, size_px, bold);
}

std::string GlRenderer::renderer_string() const {
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return r ? r : "unknown";
}

float GlRenderer::automatic_render_scale() const { return automatic_render_scale_for(renderer_string()); }

float automatic_render_scale_for(std::string_view gl_renderer) {
  std::string name(gl_renderer);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  // "llvmpipe", not "llvm": GPU drivers name the LLVM they compile with.
  for (const char* software : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer"})
    if (name.find(software) != std::string::npos) return 2.0f / 3.0f;
  return 1.0f;
}

bool GlRenderer::read_pixels(PixelImage& out, std::string* error) {
  if (!impl_->has_frame) {
    if (error) *error = "no frame rendered yet";
    return false;
  }
  out.width = impl_->width;
  out.height = impl_->height;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  out.rgba.resize(size_t(out.width) * out.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  // GL rows start at the bottom.
  size_t row = size_t(out.width) * 4;
  std::vector<uint8_t> tmp(row);
  for (int y = 0; y < out.height / 2; ++y) {
    uint8_t* a = &out.rgba[y * row];
    uint8_t* b = &out.rgba[(out.height - 1 - y) * row];
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  // The window's alpha channel is not the picture's.
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    if (error) *error = "glReadPixels failed with GL error " + std::to_string(err);
    return false;
  }
  return true;
}

}  // namespace rw::render
