#include "engine/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <future>

#include "engine/log.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/shader_sources.h"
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

GLuint program(const char* vert, const char* frag, bool gles, std::string* error) {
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

struct ShapeRange {
  GLsizei index_count = 0;
  size_t index_offset_bytes = 0;
  Vec3 centre;         // bounding sphere in mesh space, for culling
  float radius = 0;
};

/// Sphere-against-view test; instances wholly outside the view, or wholly
/// beyond the distance where fog is opaque, are not drawn.
struct ViewCull {
  Vec3 eye, right, up, forward;
  float tan_x, tan_y, sec_x, sec_y, near_m, far_m, fog_end_m;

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
  GLint right, up, forward, horizon, zenith;
};
struct UniformsUi {
  GLint screen, font, textures, sprite;
};

/// A run of UI vertices drawn with one sprite bound (0: none needed).
struct UiBatch {
  size_t first_vertex;
  GLuint sprite;
};

void set3(GLint loc, Vec3 v) { glUniform3f(loc, v.x, v.y, v.z); }
void set3(GLint loc, Color c) { glUniform3f(loc, c.r, c.g, c.b); }

}  // namespace

struct GlRenderer::Impl {
  int width = 1280, height = 720;
  bool gles = false;
  std::unique_ptr<FontAtlas> font;
  GLuint scene_prog = 0, sky_prog = 0, ui_prog = 0;
  UniformsScene us{};
  UniformsSky uk{};
  UniformsUi uu{};
  GLuint mesh_vbo = 0, mesh_ibo = 0, instance_vbo = 0, scene_vao = 0;
  GLuint sky_vao = 0;
  GLuint ui_vao = 0, ui_vbo = 0;
  GLuint textures = 0, font_tex = 0;
  std::array<ShapeRange, kMeshShapeCount> shapes{};
  std::vector<float> instance_data;
  std::vector<float> ui_data;
  std::vector<uint32_t> order;
  std::vector<uint8_t> visible;
  std::vector<GLuint> sprites;
  std::vector<UiBatch> ui_batches;
  std::vector<OwnMesh> own_meshes;
  std::vector<uint32_t> own;  // this frame's instances with a mesh of their own
  bool has_frame = false;
  int draw_calls = 0;
  int drawn_instances = 0;

  ~Impl() {
    GLuint buffers[] = {mesh_vbo, mesh_ibo, instance_vbo, ui_vbo};
    glDeleteBuffers(4, buffers);
    for (OwnMesh& o : own_meshes) release(o);
    GLuint vaos[] = {scene_vao, sky_vao, ui_vao};
    glDeleteVertexArrays(3, vaos);
    GLuint texs[] = {textures, font_tex};
    glDeleteTextures(2, texs);
    if (!sprites.empty()) glDeleteTextures(static_cast<GLsizei>(sprites.size()), sprites.data());
    glDeleteProgram(scene_prog);
    glDeleteProgram(sky_prog);
    glDeleteProgram(ui_prog);
  }

  bool init(std::string* error) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    gles = version && std::strstr(version, "OpenGL ES");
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
    scene_prog = program("scene.vert", "scene.frag", gles, error);
    sky_prog = scene_prog ? program("sky.vert", "sky.frag", gles, error) : 0;
    ui_prog = sky_prog ? program("ui.vert", "ui.frag", gles, error) : 0;
    std::vector<std::vector<TextureImage>> images;
    for (auto& job : texture_jobs) images.push_back(job.get());
    font = font_job.get();
    if (!ui_prog) return false;
    if (!font) {
      if (error) *error = font_error;
      return false;
    }
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    us = {u(scene_prog, "u_view_proj"),  u(scene_prog, "u_time"),           u(scene_prog, "u_textures"),
          u(scene_prog, "u_light_dir"),  u(scene_prog, "u_light_colour"), u(scene_prog, "u_ambient"),
          u(scene_prog, "u_camera_pos"), u(scene_prog, "u_fog_colour"),   u(scene_prog, "u_fog_range")};
    uk = {u(sky_prog, "u_cam_right"), u(sky_prog, "u_cam_up"), u(sky_prog, "u_cam_forward"),
          u(sky_prog, "u_horizon"), u(sky_prog, "u_zenith")};
    uu = {u(ui_prog, "u_screen"), u(ui_prog, "u_font"), u(ui_prog, "u_textures"), u(ui_prog, "u_sprite")};
    build_meshes();
    build_textures(images);
    glGenVertexArrays(1, &sky_vao);
    build_ui_buffers();
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
      if (error) *error = "GL error " + std::to_string(err) + " while creating the renderer";
      return false;
    }
    return true;
  }

  void build_meshes() {
    std::vector<float> verts;
    std::vector<uint32_t> indices;
    for (int s = 0; s < kMeshShapeCount; ++s) {
      MeshData m = build_mesh(static_cast<MeshShape>(s));
      uint32_t base = static_cast<uint32_t>(verts.size() / kVertexFloats);
      for (const MeshVertex& v : m.vertices) append_vertex(verts, v);
      Bounds bb = m.bounds();
      shapes[s].centre = (bb.min + bb.max) * 0.5f;
      for (const MeshVertex& v : m.vertices)
        shapes[s].radius = std::max(shapes[s].radius, length(v.position - shapes[s].centre));
      shapes[s].index_offset_bytes = indices.size() * sizeof(uint32_t);
      shapes[s].index_count = static_cast<GLsizei>(m.indices.size());
      // Indices are absolute: GL ES 3.0 has no base-vertex draws.
      for (uint32_t i : m.indices) indices.push_back(i + base);
    }
    glGenVertexArrays(1, &scene_vao);
    glBindVertexArray(scene_vao);
    glGenBuffers(1, &mesh_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, mesh_vbo);
    glBufferData(GL_ARRAY_BUFFER, verts.size() * sizeof(float), verts.data(), GL_STATIC_DRAW);
    const GLsizei stride = kVertexFloats * sizeof(float);
    const int sizes[4] = {4, 3, 2, 4};
    size_t offset = 0;
    for (int a = 0; a < 4; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
      offset += sizes[a] * sizeof(float);
    }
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
    const GLsizei stride = kVertexFloats * sizeof(float);
    const int sizes[4] = {4, 3, 2, 4};
    size_t offset = 0;
    for (int a = 0; a < 4; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
      offset += sizes[a] * sizeof(float);
    }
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
  void draw_own_meshes(const RenderList& scene, size_t first, const ViewCull& cull) {
    for (OwnMesh& o : own_meshes) o.seen = false;
    for (size_t k = 0; k < own.size(); ++k) {
      const MeshInstance& m = scene.instances[own[k]];
      OwnMesh& o = own_mesh(m.mesh.data);
      o.seen = true;
      glBindVertexArray(o.vao);
      glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
      point_instances(first + k);
      auto draw = [&](uint32_t first_index, uint32_t count) {
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(size_t(first_index) * sizeof(uint32_t)), 1);
        ++draw_calls;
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
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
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

  void draw_scene(const RenderList& scene) {
    const auto& inst = scene.instances;
    // Opaque instances grouped by shape, blended ones back to front after.
    float aspect = height > 0 ? float(width) / height : 1.0f;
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
    visible.assign(inst.size(), 0);
    order.clear();
    own.clear();
    std::array<int, kMeshShapeCount + 1> starts{};
    size_t opaque = 0;
    for (size_t i = 0; i < inst.size(); ++i) {
      const MeshInstance& m = inst[i];
      if (m.mesh) {
        // The ground spans the view: never culled, drawn on its own.
        if (!m.mesh->indices.empty()) own.push_back(static_cast<uint32_t>(i));
        continue;
      }
      visible[i] = cull.visible(m, shapes[static_cast<int>(m.shape)]);
      if (visible[i] && m.material.alpha >= 0.999f) {
        ++starts[static_cast<int>(m.shape) + 1];
        ++opaque;
      }
    }
    for (int s = 0; s < kMeshShapeCount; ++s) starts[s + 1] += starts[s];
    order.resize(opaque);
    std::array<int, kMeshShapeCount + 1> fill = starts;
    std::vector<uint32_t> blended;
    for (uint32_t i = 0; i < inst.size(); ++i) {
      if (!visible[i]) continue;
      if (inst[i].material.alpha >= 0.999f) order[fill[static_cast<int>(inst[i].shape)]++] = i;
      else blended.push_back(i);
    }
    drawn_instances = static_cast<int>(opaque + blended.size() + own.size());
    Vec3 eye = scene.camera.position;
    std::sort(blended.begin(), blended.end(), [&](uint32_t a, uint32_t b) {
      Vec3 da = inst[a].position - eye, db = inst[b].position - eye;
      return dot(da, da) > dot(db, db);
    });
    instance_data.clear();
    instance_data.reserve((opaque + blended.size() + own.size()) * kInstanceFloats);
    for (uint32_t i : order) push_instance(inst[i]);
    for (uint32_t i : blended) push_instance(inst[i]);
    for (uint32_t i : own) push_instance(inst[i]);

    Mat4 vp = view_projection(scene.camera, aspect);
    glUseProgram(scene_prog);
    glUniformMatrix4fv(us.view_proj, 1, GL_FALSE, vp.m);
    glUniform1f(us.time, scene.time_s);
    glUniform1i(us.textures, 0);
    set3(us.light_dir, normalize(scene.light.direction));
    set3(us.light_colour, scene.light.color);
    set3(us.ambient, scene.light.ambient);
    set3(us.camera_pos, eye);
    set3(us.fog_colour, scene.sky.horizon);
    glUniform2f(us.fog_range, scene.sky.fog_start_m, 1.0f / std::max(scene.sky.fog_end_m - scene.sky.fog_start_m, 1e-3f));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures);

    glBindVertexArray(scene_vao);
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    glBufferData(GL_ARRAY_BUFFER, instance_data.size() * sizeof(float), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, instance_data.size() * sizeof(float), instance_data.data());
    for (int s = 0; s < kMeshShapeCount; ++s) {
      int count = starts[s + 1] - starts[s];
      if (count == 0) continue;
      point_instances(starts[s]);
      glDrawElementsInstanced(GL_TRIANGLES, shapes[s].index_count, GL_UNSIGNED_INT,
                              reinterpret_cast<void*>(shapes[s].index_offset_bytes), count);
      ++draw_calls;
    }
    draw_own_meshes(scene, opaque + blended.size(), cull);

    draw_sky(scene, aspect);

    if (!blended.empty()) {
      glUseProgram(scene_prog);
      glBindVertexArray(scene_vao);
      glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      for (size_t k = 0; k < blended.size();) {
        size_t run = k + 1;
        MeshShape shape = inst[blended[k]].shape;
        while (run < blended.size() && inst[blended[run]].shape == shape) ++run;
        const ShapeRange& r = shapes[static_cast<int>(shape)];
        point_instances(opaque + k);
        glDrawElementsInstanced(GL_TRIANGLES, r.index_count, GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(r.index_offset_bytes), static_cast<GLsizei>(run - k));
        ++draw_calls;
        k = run;
      }
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
  }

  void draw_sky(const RenderList& scene, float aspect) {
    CameraBasis b = basis(scene.camera);
    float ty = std::tan(scene.camera.fov_y_deg * kDegToRad * 0.5f);
    glUseProgram(sky_prog);
    set3(uk.right, b.right * (ty * aspect));
    set3(uk.up, b.up * ty);
    set3(uk.forward, b.forward);
    set3(uk.horizon, scene.sky.horizon);
    set3(uk.zenith, scene.sky.zenith);
    glDepthMask(GL_FALSE);
    glBindVertexArray(sky_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++draw_calls;
    glDepthMask(GL_TRUE);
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
    const float xs[6] = {x0, x1, x1, x0, x1, x0}, ys[6] = {y0, y0, y1, y0, y1, y1};
    const float us_[6] = {u0, u1, u1, u0, u1, u0}, vs_[6] = {v0, v0, v1, v0, v1, v1};
    for (int k = 0; k < 6; ++k)
      ui_data.insert(ui_data.end(), {xs[k], ys[k], us_[k], vs_[k], c.r, c.g, c.b, c.a, xs[k] - cx, ys[k] - cy, hw,
                                     hh, radius, mode, layer, 0.0f});
  }

  void draw_ui(const UiDrawList& ui) {
    ui_data.clear();
    ui_batches.assign(1, UiBatch{0, 0});
    for (const UiCommand& cmd : ui.commands) {
      switch (cmd.kind) {
        case UiCommand::Kind::Rect: {
          const UiRect& r = cmd.rect.rect;
          quad(r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1, cmd.rect.color, cmd.rect.corner_radius_px, 0, 0);
          break;
        }
        case UiCommand::Kind::Image: {
          const UiImage& im = cmd.image;
          float fill = std::clamp(im.fill, 0.0f, 1.0f);
          if (fill <= 0) break;
          const UiRect& r = im.rect;
          if (im.sprite >= 0 && size_t(im.sprite) < sprites.size()) {
            GLuint tex = sprites[im.sprite];
            if (ui_batches.back().sprite != tex) {
              if (ui_batches.back().sprite == 0 && ui_batches.back().first_vertex == ui_data.size() / kUiFloats)
                ui_batches.back().sprite = tex;  // nothing drawn yet with the previous run
              else
                ui_batches.push_back({ui_data.size() / kUiFloats, tex});
            }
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
    if (ui_data.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui_prog);
    glUniform2f(uu.screen, float(width), float(height));
    glUniform1i(uu.font, 1);
    glUniform1i(uu.textures, 0);
    glUniform1i(uu.sprite, 2);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, font_tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures);
    glBindVertexArray(ui_vao);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
    glBufferData(GL_ARRAY_BUFFER, ui_data.size() * sizeof(float), ui_data.data(), GL_STREAM_DRAW);
    const size_t total = ui_data.size() / kUiFloats;
    for (size_t b = 0; b < ui_batches.size(); ++b) {
      size_t end = b + 1 < ui_batches.size() ? ui_batches[b + 1].first_vertex : total;
      if (end <= ui_batches[b].first_vertex) continue;
      if (ui_batches[b].sprite) {
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, ui_batches[b].sprite);
        glActiveTexture(GL_TEXTURE0);
      }
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(ui_batches[b].first_vertex),
                   static_cast<GLsizei>(end - ui_batches[b].first_vertex));
      ++draw_calls;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
  }

  void render(const RenderList& scene, const UiDrawList& ui) {
    draw_calls = 0;
    glViewport(0, 0, width, height);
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
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_scene(scene);
    draw_ui(ui);
    has_frame = true;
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
void GlRenderer::render(const RenderList& scene, const UiDrawList& ui) { impl_->render(scene, ui); }
void GlRenderer::finish() { glFinish(); }
int GlRenderer::last_draw_calls() const { return impl_->draw_calls; }
int GlRenderer::last_drawn_instances() const { return impl_->drawn_instances; }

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

bool GlRenderer::read_pixels(PixelImage& out, std::string* error) {
  if (!impl_->has_frame) {
    if (error) *error = "no frame rendered yet";
    return false;
  }
  out.width = impl_->width;
  out.height = impl_->height;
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
