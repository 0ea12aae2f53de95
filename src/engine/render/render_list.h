// render_list: the plain data the game fills each frame for the renderer.
//
// A frame is a RenderList (camera, light, sky, mesh instances) drawn first and
// a UiDrawList (screen-space rects, images, text, fade) drawn over it in order.
// No graphics API types here: the game builds these without a GL context and
// the NullRenderer records them in tests. Depends on engine/math.h only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"

namespace rw::render {

/// Unit-sized shapes; scale gives the size. Primitives are centred on the
/// origin, props stand on it (base at y = 0). Extents per shape are listed in
/// mesh_builder.h.
enum class MeshShape : uint8_t {
  Box,
  Cylinder,
  Plane,
  Ramp,
  Arrow,
  Sphere,
  Vehicle,
  TrackedVehicle,
  ConcreteTruck,
  Roller,
  StreetLamp,
  Marker,
  Tree,
  Cone,
  Wheel,
  Heightmap,  // a mesh of its own per instance (MeshInstance::mesh)
  LeafyTree,
};
inline constexpr int kMeshShapeCount = 17;

struct MeshData;

/// An instance's own mesh. Two are equal when both are absent or hold the
/// same vertices and triangles (two runs of a game build equal grounds apart).
struct OwnMeshRef {
  OwnMeshRef() = default;
  OwnMeshRef(std::shared_ptr<const MeshData> d) : data(std::move(d)) {}
  explicit operator bool() const { return data != nullptr; }
  const MeshData* operator->() const { return data.get(); }
  std::shared_ptr<const MeshData> data;
  friend bool operator==(const OwnMeshRef& a, const OwnMeshRef& b);
};

/// Procedural textures made at start-up; None samples plain white.
enum class TextureKind : uint8_t {
  None,
  Asphalt,
  Mud,
  Tar,
  Carpet,
  PaintLines,
  Tracks,
  Grass,
  Concrete,
  Sand,
  Checker,
};
inline constexpr int kTextureKindCount = 11;

struct MaterialDesc {
  Color color = Color::white();  // multiplies the texture; a is ignored, see alpha
  TextureKind texture = TextureKind::None;
  Vec2 texture_offset{0, 0};  // in texture repeats; scrolls tracks
  Vec2 texture_tiling{1, 1};  // repeats across the shape's 0..1 uv range
  bool emissive = false;      // drawn unlit and bright, pulsing when pulse is set
  bool pulse = false;         // emissive brightness breathes at about 1.5 Hz
  float alpha = 1.0f;         // < 1 draws blended after the opaque pass
  float shininess = 0.5f;     // highlight strength: 0 matte, 0.5 paint, 1 polished
  friend bool operator==(const MaterialDesc&, const MaterialDesc&) = default;
};

/// One drawn shape. Material slots of composed props: slot 0 takes `material`,
/// slot 1 (wheels, tracks, chassis, poles, trunks) takes `secondary` when set
/// and a dark grey otherwise, slot 2 (glass, lamp heads) is drawn light and
/// half-lit by the renderer itself.
struct MeshInstance {
  MeshShape shape = MeshShape::Box;
  Vec3 position{};
  Quat rotation = Quat::identity();
  Vec3 scale = Vec3::one();
  MaterialDesc material{};
  bool has_secondary = false;
  MaterialDesc secondary{};
  /// Turn of the prop's moving parts in degrees: the drum of a ConcreteTruck,
  /// the drum and wheels of a Roller, the wheels of a Vehicle. Ignored by
  /// other shapes.
  float part_angle_deg = 0.0f;
  /// The instance's own mesh (shape Heightmap: the ground), drawn in place of
  /// the shape's; the renderer keeps its buffers while the same data is drawn.
  OwnMeshRef mesh;
  friend bool operator==(const MeshInstance&, const MeshInstance&) = default;
};

struct CameraDesc {
  Vec3 position{0, 2, -6};
  Quat rotation = Quat::identity();  // looks along its +z
  float fov_y_deg = 60.0f;
  float near_m = 0.1f;
  float far_m = 500.0f;
};

struct LightDesc {
  Vec3 direction = normalize(Vec3{-0.4f, -1.0f, 0.5f});  // the way the light travels
  Color color{1.0f, 0.96f, 0.88f, 1};
  Color ambient{0.36f, 0.39f, 0.46f, 1};
};

struct SkyDesc {
  Color horizon{0.78f, 0.86f, 0.93f, 1};  // also the fog colour
  Color zenith{0.32f, 0.55f, 0.86f, 1};
  float fog_start_m = 50.0f;
  float fog_end_m = 220.0f;
  Color hills{0.38f, 0.48f, 0.42f, 1};  // distant ridges, before the haze
};

/// A soft round speck facing the camera (spray, dust, smoke), drawn blended
/// over the scene; alpha fades it.
struct ParticleSprite {
  Vec3 position{};
  float size_m = 0.3f;  // across
  Color color = Color::white();
};

/// A number for a list as built, unique in the process (never 0).
inline uint64_t next_list_revision() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

struct RenderList {
  CameraDesc camera{};
  LightDesc light{};
  SkyDesc sky{};
  float time_s = 0.0f;  // drives emissive pulsing
  std::vector<MeshInstance> instances;
  std::vector<ParticleSprite> particles;
  /// Set by a builder that keeps the list from frame to frame: this build's
  /// number, and when it was built in place on the build numbered `based_on`
  /// (0: not), the instances it wrote since then; the others, as many as
  /// then, are as they were. A renderer that keeps the list it drew last may
  /// copy only those. 0 and 0 for lists made any other way.
  uint64_t revision = 0;
  uint64_t based_on = 0;
  std::vector<uint32_t> rewritten;

  MeshInstance& add(MeshShape shape, Vec3 position, Vec3 scale, MaterialDesc material,
                    Quat rotation = Quat::identity()) {
    MeshInstance& m = instances.emplace_back();
    m.shape = shape;
    m.position = position;
    m.scale = scale;
    m.material = material;
    m.rotation = rotation;
    return m;
  }
};

// ---- Screen space: pixels, origin top-left, y down ----

struct UiRect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const UiRect&, const UiRect&) = default;
};

enum class TextAlign : uint8_t { Left, Centre, Right };

struct UiFilledRect {
  UiRect rect;
  Color color = Color::white();
  float corner_radius_px = 0;
  friend bool operator==(const UiFilledRect&, const UiFilledRect&) = default;
};

/// A flat colour, a procedural texture (repeated at the rect's height) or a
/// sprite (stretched over the rect), tinted by `color` and cut to `fill` of
/// its width from the left (progress bars, loading bars).
struct UiImage {
  UiRect rect;
  Color color = Color::white();
  TextureKind texture = TextureKind::None;
  float fill = 1.0f;  // 0..1, horizontal from the left
  float corner_radius_px = 0;
  int sprite = -1;  // from Renderer::create_sprite; wins over `texture`
  friend bool operator==(const UiImage&, const UiImage&) = default;
};

/// UTF-8 text inside a rect: aligned horizontally, centred vertically. Lines
/// break at '\n' and, with `wrap`, at spaces to fit the rect's width.
struct UiText {
  UiRect rect;
  std::string text;
  float size_px = 24;
  Color color = Color::white();
  TextAlign align = TextAlign::Left;
  bool bold = false;
  bool wrap = false;
  friend bool operator==(const UiText&, const UiText&) = default;
};

/// Filled triangles in one colour, three vertices each, in screen pixels
/// (vector icons). A trailing incomplete triangle is not drawn.
struct UiTriangles {
  std::vector<Vec2> vertices;
  Color color = Color::white();
  friend bool operator==(const UiTriangles&, const UiTriangles&) = default;
};

/// Covers the whole screen; alpha 0 is invisible.
struct UiFade {
  Color color = Color::black();
  float alpha = 0;
  friend bool operator==(const UiFade&, const UiFade&) = default;
};

struct UiCommand {
  enum class Kind : uint8_t { Rect, Image, Text, Fade, Triangles } kind = Kind::Rect;
  UiFilledRect rect;
  UiImage image;
  UiText text;
  UiFade fade;
  UiTriangles triangles;
  friend bool operator==(const UiCommand&, const UiCommand&) = default;
};

struct UiDrawList {
  std::vector<UiCommand> commands;
  /// As RenderList's: this build's number and, when built in place on the
  /// build numbered `based_on` (0: not), how many leading commands are as
  /// they were then.
  uint64_t revision = 0;
  uint64_t based_on = 0;
  size_t kept = 0;

  void add_rect(UiRect r, Color c, float corner_radius_px = 0) {
    UiCommand& cmd = commands.emplace_back();
    cmd.kind = UiCommand::Kind::Rect;
    cmd.rect = {r, c, corner_radius_px};
  }
  void add_image(const UiImage& image) {
    UiCommand& cmd = commands.emplace_back();
    cmd.kind = UiCommand::Kind::Image;
    cmd.image = image;
  }
  void add_text(const UiText& text) {
    UiCommand& cmd = commands.emplace_back();
    cmd.kind = UiCommand::Kind::Text;
    cmd.text = text;
  }
  void add_text(UiRect r, std::string text, float size_px, Color c,
                TextAlign align = TextAlign::Left, bool bold = false) {
    add_text(UiText{r, std::move(text), size_px, c, align, bold, false});
  }
  void add_triangles(std::vector<Vec2> vertices, Color c) {
    UiCommand& cmd = commands.emplace_back();
    cmd.kind = UiCommand::Kind::Triangles;
    cmd.triangles = {std::move(vertices), c};
  }
  void add_fade(float alpha, Color c = Color::black()) {
    UiCommand& cmd = commands.emplace_back();
    cmd.kind = UiCommand::Kind::Fade;
    cmd.fade = {c, alpha};
  }
  void clear() { commands.clear(); }
};

}  // namespace rw::render
