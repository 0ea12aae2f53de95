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

/// What each renderer was drawn as in the last list built with it: its shape
/// and materials as the renderer draws them are kept while the renderer's
/// shape name and materials read as they did, and its world pose while no
/// transform on its way up has changed. Materials are read once per list
/// whatever the number of renderers sharing them. A cache serves one engine.
class RenderListCache {
 public:
  /// The instance for `r` (at position `index` of this frame's renderers)
  /// with its shape and materials, its pose left to the caller.
  const render::MeshInstance& instance(size_t index, const MeshRenderer& r);
  /// Whether the entry at `index` still holds for `r` as it was kept; when
  /// not, it is made afresh for `r`.
  bool holds(size_t index, const MeshRenderer& r);
  /// Forgets renderers beyond the first `count`.
  void keep(size_t count);
  size_t size() const { return entries_.size(); }

 private:
  friend void build_render_list(Engine&, render::RenderList&, PropMotion*, RenderListCache*);
  struct Entry;
  /// Whether `e` still holds for `r` (the check of every renderer and frame).
  bool kept_as_is(Entry& e, const MeshRenderer& r);
  /// Makes `e` afresh for `r`.
  void remake(Entry& e, const MeshRenderer& r);
  /// The slot of `m`, taken for it when another material holds it, read
  /// once per list.
  uint32_t slot_of(const std::shared_ptr<Material>& m);
  /// Whether `m` is still in slot `at` and reads as it did at list `valid_at`.
  bool look_holds(uint32_t at, const Material* m, uint64_t valid_at);

  const render::RenderList* list_ = nullptr;  // the list built last with this cache
  size_t built_ = 0;                           // its instance count then
  uint64_t lists_ = 0;                         // lists built with this cache, this one included
  // This frame's renderers, as the engine lists them, while its structure holds.
  const Engine* engine_ = nullptr;
  uint64_t renderers_generation_ = 0;
  std::vector<MeshRenderer*> renderers_;
  struct Entry {
    const MeshRenderer* renderer = nullptr;
    std::string shape_name;
    const Material* material = nullptr;
    const Material* secondary = nullptr;
    uint32_t material_slot = 0, secondary_slot = 0;
    uint64_t valid_at = 0;  // the last list it was made for or found to hold at
    uint64_t posed_at = 0;  // the transforms' change stamp when its pose was written (in place)
    render::MeshInstance instance;
  };
  std::vector<Entry> entries_;
  /// How a material read when last looked at (once per list at most), and the
  /// list at which it last read differently: one slot per address. The slot
  /// keeps its material alive, so that an address in a slot is never another
  /// material's; a newcomer taking a slot puts the one before out.
  struct MaterialLook {
    std::shared_ptr<const Material> material;
    Material look;
    uint64_t read_at = 0, changed_at = 0;
  };
  static constexpr size_t kMaterialSlots = 512;
  std::vector<MaterialLook> looks_;
  /// Reads the material in `slot` now unless it was read in this list.
  void read(MaterialLook& slot);
};

/// Replaces `out` with this frame's scene: every enabled MeshRenderer on an
/// active object at its world pose and lossy scale, the main camera (or the
/// list's default when there is none) and the light, sky and game time.
/// With `motion`, props' moving parts turn (see PropMotion); with `cache`,
/// what renderers are drawn as is taken from it while it holds, and when
/// `out` is the list last built with that cache (its instances untouched
/// since), a renderer whose entry holds keeps its instance there and only
/// its pose is written again.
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
