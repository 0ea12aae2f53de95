// scene_render: what the window front-end draws each frame, read from the
// running game — the scene's shown mesh renderers under the main camera, and
// the UI's draw items with the screen fade over them.
//
// Pure translation into render lists (no GL): tests check it against the
// NullRenderer. Shapes and textures are named in scene data; an unknown name
// draws a box or no texture. Emissive materials on markers and arrows also
// pulse, so the current target and the guidance arrow stand out. Depends on
// rw_components (MeshRenderer, Camera, ScreenFade), rw_ui and render_list.h.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/render/render_list.h"

namespace rw {

class UiSystem;
class Camera;
class Heightmap;

std::optional<render::MeshShape> mesh_shape_from_name(std::string_view name);
/// TextureKind::None for an empty or unknown name.
render::TextureKind texture_kind_from_name(std::string_view name);
/// A material as the renderer draws it on `shape`; null draws plain white.
render::MaterialDesc material_desc(const Material* material, render::MeshShape shape);

class MeshRenderer;

/// The moving parts of props from frame to frame: a Vehicle's wheels, a
/// Wheel and a Roller's drum roll with the distance their object covers along its
/// forward axis (backwards when reversing); a ConcreteTruck's drum turns
/// steadily with game time. Keeps one entry per renderer seen last frame.
class PropMotion {
 public:
  /// The part angle in degrees for `r`, drawn now at `position` facing `forward`.
  float part_angle(const MeshRenderer& r, render::MeshShape shape, Vec3 position, Vec3 forward, float scale,
                   float time_s);
  /// Forgets renderers not drawn since the last call.
  void end_frame();
  size_t tracked() const { return entries_.size(); }

 private:
  struct Entry {
    Vec3 last_position;
    float angle_deg = 0;
    bool seen = true;
  };
  std::unordered_map<const MeshRenderer*, Entry> entries_;
};

/// The render list kept from frame to frame: what each shown renderer was
/// drawn as, so that a frame writes again only the instances whose renderer
/// changed (its shape or materials, told by its setters), whose material
/// reads differently (each material in use is read once a frame), or whose
/// transform or one above it moved (the engine's change notes); props that
/// never move cost nothing. Moving parts and own meshes are looked at every
/// frame and written again when they turned or were rebuilt. Laid out anew
/// when the engine's structure changed (objects or renderers added,
/// destroyed, shown, hidden, re-parented; a scene load): the renderers still
/// shown keep their instances, with what changed on them written again, and
/// only the others are made. Made afresh when the list is another one or
/// when the engine's notes were dropped. A cache serves one engine.
class RenderListCache {
 public:
  /// Renderers kept: those of the last list built with the cache.
  size_t size() const { return entries_.size(); }
  /// Lists laid out anew with the cache (based on no list before): the first,
  /// and one after each structure change.
  uint64_t rebuilds() const { return rebuilds_; }
  /// Instances made from their renderers in full; the others were kept or
  /// had only their pose written again.
  uint64_t remade() const { return remade_; }

 private:
  friend void build_render_list(Engine&, render::RenderList&, PropMotion*, RenderListCache*);
  enum Dirty : uint8_t { kPose = 1, kLook = 2, kListed = 4 };
  struct Entry {
    MeshRenderer* renderer = nullptr;
    Ref<MeshRenderer> alive;  // empty once the renderer is destroyed
    const Material* material = nullptr;   // what it was drawn with
    const Material* secondary = nullptr;
    Heightmap* grid = nullptr;  // the ground's own mesh comes from it
    bool animated = false;  // moving parts or an own mesh
    uint8_t dirty = 0;
  };
  /// A material some kept renderer draws with, as it read when last looked at.
  struct MaterialUse {
    std::shared_ptr<const Material> material;  // kept alive: its address is never another's
    Material look;
    std::vector<uint32_t> entries;
  };

  /// Lays `out` out again over the renderers shown now: those it held, when
  /// it is the list kept, keep their instances (written again where they
  /// changed); the others are made afresh.
  void rebuild(Engine& engine, render::RenderList& out, uint64_t revision_before);
  /// Whether `out` is the list last built with the cache, untouched since.
  bool kept_for(const Engine& engine, const render::RenderList& out, uint64_t revision_before) const;
  /// Marks the entries that the engine's notes and the materials' looks say
  /// changed; false when the notes were dropped.
  bool take_notes(Engine& engine);
  /// Writes again what changed since the last list; false when it cannot
  /// tell (the list must be built afresh).
  bool update(Engine& engine, render::RenderList& out, uint64_t revision_before);
  /// Makes entry `i` and its instance from its renderer now.
  void remake(uint32_t i, render::MeshInstance& m);
  void use(const std::shared_ptr<Material>& m, uint32_t i);
  void mark(uint32_t i, uint8_t dirty);
  void list_animated();
  /// The main camera, looked up again only when the engine's structure changed.
  Camera* camera(Engine& engine);

  uint64_t engine_serial_ = 0;
  uint64_t generation_ = 0;
  const render::RenderList* list_ = nullptr;  // the list last built with it
  uint64_t revision_ = 0;                     // that list's revision then
  uint64_t read_to_ = 0;                      // the engine's change notes read so far
  uint64_t rebuilds_ = 0;
  uint64_t remade_ = 0;
  std::vector<Entry> entries_;
  std::vector<uint32_t> animated_;
  bool animated_stale_ = false;
  std::vector<uint32_t> dirty_;
  std::vector<MaterialUse> uses_;
  std::unordered_map<const Material*, uint32_t> use_of_;
  /// The entries on each object, or at and below it: a table of objects by
  /// open addressing over a power of two slots, each with a chain of its
  /// entries in ascending order, so that a note costs a probe or two.
  class ByObject {
   public:
    void clear() { pairs_.clear(); }
    void add(const GameObject* o, uint32_t entry) { pairs_.emplace_back(o, entry); }
    /// Makes the table from the pairs added since clear().
    void index();
    template <class F>
    void each(const GameObject* o, F&& f) const;

   private:
    static constexpr uint32_t kEnd = ~0u;
    std::vector<std::pair<const GameObject*, uint32_t>> pairs_;  // as added
    std::vector<std::pair<const GameObject*, uint32_t>> slots_;  // (object, first link); null is free
    std::vector<std::pair<uint32_t, uint32_t>> links_;           // (entry, next link)
  };
  ByObject on_, below_;
  /// Last list's entries by renderer, while a list is laid out again.
  struct RendererIndex {
    std::vector<std::pair<const MeshRenderer*, uint32_t>> slots;
    void index_renderers(const std::vector<Entry>& entries);
    uint32_t find_renderer(const MeshRenderer* r, uint32_t none) const;
  };
  static constexpr uint32_t kGone = ~0u;
  RendererIndex kept_at_;
  std::vector<uint32_t> now_at_;
  std::vector<render::MeshInstance> carried_;
  Camera* camera_ = nullptr;
  uint64_t camera_serial_ = 0, camera_generation_ = 0;
};

/// Replaces `out` with this frame's scene: every enabled MeshRenderer on an
/// active object at its world pose and lossy scale, the main camera (or the
/// list's default when there is none) and the light, sky and game time.
/// With `motion`, props' moving parts turn (see PropMotion); with `cache`,
/// when `out` is the list last built with that cache (its instances
/// untouched since), only what changed is written again, and `out` names the
/// instances it wrote (see RenderList::rewritten).
void build_render_list(Engine& engine, render::RenderList& out, PropMotion* motion = nullptr,
                       RenderListCache* cache = nullptr);

/// What each UI draw item was drawn as in the list last built with it, so
/// that items the UI kept (same stamp) keep their commands.
class UiListCache {
 public:
  size_t size() const { return stamps_.size(); }

 private:
  friend void build_ui_list(Engine&, render::UiDrawList&, UiListCache*);
  const render::UiDrawList* list_ = nullptr;  // the list built last, its first `from_items_` commands ours
  size_t from_items_ = 0;
  std::vector<uint64_t> stamps_;
  std::vector<uint32_t> counts_;  // commands per item
  std::vector<render::UiCommand> spare_;
};

/// Replaces `out` with the UI's draw items in order, then the screen fade.
/// Light texts come with a dark shadow drawn just before them, so HUD text
/// reads over the sky. Texts wrap to their rect unless they hold line breaks
/// of their own. Without a UiSystem only the fade is drawn.
/// With `cache`, the UI's kept items keep the commands they were drawn as in
/// `out`, which must then be the list last built with that cache, changed
/// since only by commands added after its end.
void build_ui_list(Engine& engine, render::UiDrawList& out, UiListCache* cache = nullptr);

}  // namespace rw
