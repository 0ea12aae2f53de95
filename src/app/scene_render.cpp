/*
 * Turns the engine's live objects into the lists a renderer draws: mesh instances with camera and
 * sky, and UI commands. Given a cache, each builder carries last frame's content over and writes
 * again what changed. For meshes, RenderListCache::update applies the engine's change notes to
 * single entries, and rebuild takes over when the structure, list or revision no longer matches;
 * turning parts and grounds are then checked every frame. The caches rely on index i meaning the
 * same thing in their own tables and in the list. based_on names the revision a list continues, or
 * is 0 when it stands alone.
 */
#include "app/scene_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/components/camera.h"
#include "engine/components/mesh_renderer.h"
#include "engine/components/screen_fade.h"
#include "engine/heightmap.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/texture_gen.h"
#include "engine/ui/ui.h"

namespace rw {

using render::MeshShape;
using render::TextureKind;

namespace {

// The names as views, measured once: every renderer's names are looked up every frame.
template <class E, int N, const char* (*name_of)(E)>
const std::array<std::string_view, N>& names() {
  // Filled on the first call for each enum. The views point at the strings name_of returns, so
  // those have to live as long as the program.
  static const std::array<std::string_view, N> table = [] {
    std::array<std::string_view, N> t;
    for (int i = 0; i < N; ++i) t[i] = name_of(static_cast<E>(i));
    return t;
  }();
  return table;
}

/// The ground's mesh, built from its Heightmap once per change of the grid.
const std::shared_ptr<const void>& grid_mesh(Heightmap& grid) {
  // A rebuild makes a new mesh object instead of editing the old one, so a list still holding the
  // old mesh keeps it intact and a changed address tells that the ground changed.
  if (!grid.built || grid.built_version != grid.version()) {
    grid.built = std::make_shared<const render::MeshData>(render::build_heightmap_mesh(grid));
    grid.built_version = grid.version();
  }
  return grid.built;
}

std::shared_ptr<const render::MeshData> heightmap_mesh(GameObject& object) {
  Heightmap* grid = object.get_component<Heightmap>();
  if (!grid) return nullptr;
  return std::static_pointer_cast<const render::MeshData>(grid_mesh(*grid));
}

}  // namespace

std::optional<MeshShape> mesh_shape_from_name(std::string_view name) {
  const auto& table = names<MeshShape, render::kMeshShapeCount, render::mesh_shape_name>();
  for (int i = 0; i < render::kMeshShapeCount; ++i)
    if (name == table[i]) return static_cast<MeshShape>(i);
  return std::nullopt;
}

// The search starts at 1 because entry 0 is the fallback anyway: an unknown name ends as None,
// just like an empty one.
TextureKind texture_kind_from_name(std::string_view name) {
  if (name.empty()) return TextureKind::None;
  const auto& table = names<TextureKind, render::kTextureKindCount, render::texture_kind_name>();
  for (int i = 1; i < render::kTextureKindCount; ++i)
    if (name == table[i]) return static_cast<TextureKind>(i);
  return TextureKind::None;
}

render::MaterialDesc material_desc(const Material* material, MeshShape shape) {
  render::MaterialDesc d;
  if (!material) return d;
  d.color = {material->color.r, material->color.g, material->color.b, 1};
  // Opacity travels in `alpha`, while the colour's own fourth part stays 1. An alpha of 1.7 gives
  // 1 and -0.2 gives 0.
  d.alpha = material->color.a < 1 ? std::max(material->color.a, 0.0f) : 1.0f;
  d.texture = texture_kind_from_name(material->texture);
  d.texture_tiling = material->tiling;
  d.texture_offset = material->offset;
  d.emissive = material->emissive;
  d.shininess = std::clamp(material->shininess, 0.0f, 1.0f);
  // The current target and the guidance arrow breathe so the eye finds them.
  d.pulse = material->emissive && (shape == MeshShape::Marker || shape == MeshShape::Arrow);
  return d;
}

namespace {

// Degrees per second of game time: the concrete drum keeps turning.
constexpr float kDrumTurn_deg_s = 90.0f;
// Rolling radii at scale 1, m (mesh_builder's props).
constexpr float kVehicleWheel_m = 0.45f;
constexpr float kRollerDrum_m = 0.75f;
constexpr float kWheel_m = 0.5f;
// A jump further than this in one frame is a teleport (respawn), not rolling.
constexpr float kMaxRollPerFrame_m = 5.0f;

}  // namespace

// The drum's angle follows from the time alone: at 5 s it is 450 degrees, so 90. Wheels and
// rollers add up the distance covered between calls, which needs an entry per renderer and one
// call per frame.
float PropMotion::part_angle(const MeshRenderer& r, MeshShape shape, Vec3 position, Vec3 forward, float scale,
                             float time_s) {
  if (shape == MeshShape::ConcreteTruck) return std::fmod(time_s * kDrumTurn_deg_s, 360.0f);
  if (shape != MeshShape::Vehicle && shape != MeshShape::Roller && shape != MeshShape::Wheel) return 0;
  auto [it, fresh] = entries_.try_emplace(&r, Entry{position});
  Entry& e = it->second;
  e.seen = true;
  if (!fresh) {
    // Signed distance along the heading: reversing turns the wheel back and sliding sideways does
    // not turn it. A vehicle at scale 1 that advances 0.45 m turns by one radian, about 57.3
    // degrees.
    const float along_m = dot(position - e.last_position, forward);
    const float radius_m =
        (shape == MeshShape::Vehicle ? kVehicleWheel_m : shape == MeshShape::Wheel ? kWheel_m : kRollerDrum_m) *
        scale;
    if (std::fabs(along_m) < kMaxRollPerFrame_m && radius_m > 0)
      e.angle_deg = std::fmod(e.angle_deg + along_m / radius_m * kRadToDeg, 360.0f);
    // Updated after a teleport too, so the next frame measures from the landing place and rolling
    // resumes.
    e.last_position = position;
  }
  return e.angle_deg;
}

// Drops the entries part_angle was not asked about since the last call and resets the mark on the
// others. A prop skipped for one frame therefore starts over, and the map does not grow with
// renderers that are gone.
void PropMotion::end_frame() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second.seen) {
      it = entries_.erase(it);
    } else {
      it->second.seen = false;
      ++it;
    }
  }
}

namespace {

/// The instance `r` draws as, its pose aside.
render::MeshInstance drawn_as(const MeshRenderer& r) {
  render::MeshInstance m;
  // An unknown shape name still draws, as a box.
  const std::optional<MeshShape> shape = mesh_shape_from_name(r.shape());
  m.shape = shape.value_or(MeshShape::Box);
  m.material = material_desc(r.material().get(), m.shape);
  if (r.secondary_material()) {
    m.has_secondary = true;
    m.secondary = material_desc(r.secondary_material().get(), m.shape);
  }
  return m;
}

/// Whether a material reads as `kept` did (the id aside). Bit for bit: a
/// number that reads differently only draws again.
bool same_look(const Material& kept, const Material& now) {
  // Comparing bits also means that an unchanged NaN equals itself and does not cause a redraw
  // every frame.
  auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  return same(now.color, kept.color) && same(now.tiling, kept.tiling) && same(now.offset, kept.offset) &&
         now.emissive == kept.emissive && same(now.shininess, kept.shininess) && now.texture == kept.texture;
}

/// Shapes whose moving parts turn (see PropMotion).
bool has_moving_parts(MeshShape shape) {
  return shape == MeshShape::ConcreteTruck || shape == MeshShape::Vehicle || shape == MeshShape::Roller ||
         shape == MeshShape::Wheel;
}

// Writes the pose only; the mesh and the part angle of a kept instance stay as they were.
void set_pose(render::MeshInstance& m, const Transform& t) {
  const Transform::Pose pose = t.world_pose();
  m.position = pose.position;
  m.rotation = pose.rotation;
  m.scale = pose.scale;
}

}  // namespace

// Records entry `i` as a user of `m`, along with a copy of the material's present look for
// take_notes to compare against. An entry that later switches material stays listed under the
// former one, which costs a needless remake at most.
void RenderListCache::use(const std::shared_ptr<Material>& m, uint32_t i) {
  if (!m) return;
  auto [it, fresh] = use_of_.try_emplace(m.get(), static_cast<uint32_t>(uses_.size()));
  if (fresh) uses_.push_back({m, *m, {}});
  std::vector<uint32_t>& users = uses_[it->second].entries;
  // An entry can arrive twice, with one material in both roles or on returning to a former one,
  // and is listed once.
  if (std::find(users.begin(), users.end(), i) == users.end()) users.push_back(i);
}

// Replaces the whole instance, so the mesh of a ground and the angle of a turning part are lost
// here; the animated pass in build_render_list puts them back in the same frame.
void RenderListCache::remake(uint32_t i, render::MeshInstance& m) {
  ++remade_;
  Entry& e = entries_[i];
  const MeshRenderer& r = *e.renderer;
  m = drawn_as(r);
  set_pose(m, r.game_object().transform());
  // Compared with the materials noted last time, so this has to happen before they are overwritten
  // below.
  if (e.material != r.material().get()) use(r.material(), i);
  if (e.secondary != r.secondary_material().get()) use(r.secondary_material(), i);
  e.material = r.material().get();
  e.secondary = r.secondary_material().get();
  const bool animated = has_moving_parts(m.shape) || m.shape == MeshShape::Heightmap;
  e.grid = m.shape == MeshShape::Heightmap ? r.game_object().get_component<Heightmap>() : nullptr;
  // Only a change of membership outdates the animated list; it is made again before its next use.
  if (animated != e.animated) animated_stale_ = true;
  e.animated = animated;
}

void RenderListCache::list_animated() {
  animated_.clear();
  for (uint32_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].animated) animated_.push_back(i);
  animated_stale_ = false;
}

namespace {

// `mask` is a power of two less one: a table of 64 slots passes 63 and gets slots 0 to 63.
size_t slot_of(const void* p, size_t mask) {
  // Objects are allocated apart: the low bits say little, a multiply spreads them.
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask;
}

}  // namespace

// Builds an open-addressed table over the pairs added so far; pairs added later are not found
// until this runs again. The table has at least twice as many slots as pairs (20 pairs give 64),
// so empty slots remain and every probe ends.
void RenderListCache::ByObject::index() {
  size_t n = 16;
  while (n < pairs_.size() * 2) n *= 2;
  slots_.assign(n, {nullptr, kEnd});
  links_.resize(pairs_.size());
  // Linked from the last added on: each chain reads in the order added.
  for (size_t k = pairs_.size(); k-- > 0;) {
    const GameObject* o = pairs_[k].first;
    size_t s = slot_of(o, n - 1);
    while (slots_[s].first && slots_[s].first != o) s = (s + 1) & (n - 1);
    // The new link points at the former head, then becomes the head. For the pairs (A,3), (B,5),
    // (A,7), the last is placed first and the first links to it, so each(A) gives 3, then 7.
    links_[k] = {pairs_[k].second, slots_[s].second};
    slots_[s] = {o, static_cast<uint32_t>(k)};
  }
}

template <class F>
void RenderListCache::ByObject::each(const GameObject* o, F&& f) const {
  if (slots_.empty() || !o) return;
  const size_t mask = slots_.size() - 1;
  size_t s = slot_of(o, mask);
  // The probe stops at the object's slot or at an empty one, which means the object has no pairs
  // and `f` is not called.
  while (slots_[s].first != o) {
    if (!slots_[s].first) return;
    s = (s + 1) & mask;
  }
  for (uint32_t k = slots_[s].second; k != kEnd; k = links_[k].second) f(links_[k].first);
}

// Whether instance i of `out` is still what entry i describes: same engine, same list object, not
// stamped by another builder since, and of unchanged length.
bool RenderListCache::kept_for(const Engine& engine, const render::RenderList& out, uint64_t revision_before) const {
  return engine_serial_ == engine.serial() && list_ == &out && revision_ == revision_before &&
         out.instances.size() == entries_.size();
}

// Marks the entries touched since the last reading. On false the engine could not supply the
// changes from read_to_ on, nothing has been marked, and the entries can't be brought up to date
// piece by piece.
bool RenderListCache::take_notes(Engine& engine) {
  const Engine::ObjectChange* first = nullptr;
  size_t count = 0;
  if (!engine.changes_since(read_to_, first, count)) return false;
  read_to_ += count;
  for (size_t k = 0; k < count; ++k) {
    const Engine::ObjectChange& c = first[k];
    // A move shifts everything beneath the object, so it goes to all renderers in its subtree; a
    // change of look concerns the renderers on that object alone.
    if (c.kinds & Engine::kMoved) below_.each(c.object, [&](uint32_t i) { mark(i, kPose); });
    if (c.kinds & Engine::kLook) on_.each(c.object, [&](uint32_t i) { mark(i, kLook); });
  }
  // Material edits are found by comparing each one in use with its kept look. One edited material
  // marks all its users, and the kept look is renewed so that the edit counts once.
  for (MaterialUse& u : uses_) {
    if (same_look(u.look, *u.material)) continue;
    u.look = *u.material;
    for (uint32_t i : u.entries) mark(i, kLook);
  }
  return true;
}

// Lines entries and instances up with the engine's present renderers. Notes are taken first, while
// the old numbering holds, since marks go by old index; then kept entries move to their new
// places, material users are renumbered, and what is new or marked is written.
void RenderListCache::rebuild(Engine& engine, render::RenderList& out, uint64_t revision_before) {
  ++rebuilds_;
  const std::vector<MeshRenderer*> renderers = engine.find_objects_of_type<MeshRenderer>();
  // Renderers drawn last frame and still shown keep their entry and instance
  // (what changed on them since is written again); the others are made.
  const bool carry = kept_for(engine, out, revision_before) && take_notes(engine);
  std::vector<Entry> was;
  was.swap(entries_);
  carried_.swap(out.instances);
  if (!carry) {
    was.clear();
    carried_.clear();
  }
  std::vector<uint32_t>& now_at = now_at_;  // old index -> new one, or kGone
  // With A, B, C before and A, C, D now, this ends as 0, kGone, 1, and D is made from nothing.
  now_at.assign(was.size(), kGone);
  kept_at_.index_renderers(was);
  entries_.assign(renderers.size(), Entry{});
  out.instances.resize(renderers.size());
  for (uint32_t i = 0; i < renderers.size(); ++i) {
    const uint32_t k = kept_at_.find_renderer(renderers[i], kGone);
    if (k != kGone) {
      now_at[k] = i;
      // The dirty bits move along with the entry, so a change noted under the old index is still
      // written in the loop further down.
      entries_[i] = std::move(was[k]);
      out.instances[i] = std::move(carried_[k]);
    }
  }
  // The materials' users as they are numbered now.
  if (carry) {
    // Packs the uses in place: users that are gone drop out, the others get their new index, and a
    // material left without users is dropped. The write position never passes the read position.
    size_t kept_uses = 0;
    use_of_.clear();
    for (MaterialUse& u : uses_) {
      size_t n = 0;
      for (uint32_t e : u.entries)
        if (now_at[e] != kGone) u.entries[n++] = now_at[e];
      u.entries.resize(n);
      if (n == 0) continue;
      use_of_.emplace(u.material.get(), static_cast<uint32_t>(kept_uses));
      // Skipped when nothing was dropped so far, as moving an element onto itself could empty it.
      if (&uses_[kept_uses] != &u) uses_[kept_uses] = std::move(u);
      ++kept_uses;
    }
    uses_.resize(kept_uses);
  } else {
    uses_.clear();
    use_of_.clear();
  }
  on_.clear();
  below_.clear();
  for (uint32_t i = 0; i < renderers.size(); ++i) {
    Entry& e = entries_[i];
    render::MeshInstance& m = out.instances[i];
    // No renderer means a fresh entry. remake registers its materials, so the uses have to be
    // renumbered before this loop.
    if (!e.renderer) {
      e.renderer = renderers[i];
      e.alive = renderers[i];
      remake(i, m);
    } else if (e.dirty & kLook) {
      remake(i, m);
    } else {
      if (e.dirty & kPose) set_pose(m, e.renderer->game_object().transform());
      // Its ground's grid may be another component now.
      if (m.shape == MeshShape::Heightmap) e.grid = e.renderer->game_object().get_component<Heightmap>();
    }
    e.dirty = 0;
    const GameObject* o = &renderers[i]->game_object();
    on_.add(o, i);
    // Files the entry under its own object and every ancestor: a wheel under a truck under a root
    // gets three pairs, and moving the truck reaches the wheel.
    for (; o; o = o->parent()) below_.add(o, i);
  }
  dirty_.clear();
  carried_.clear();
  on_.index();
  below_.index();
  // Made again regardless of the stale flag, because the indexes it holds have been renumbered.
  list_animated();
  engine_serial_ = engine.serial();
  generation_ = engine.structure_generation();
  // Taken from here on (and handed, so that none is added to one read).
  const Engine::ObjectChange* first = nullptr;
  size_t count = 0;
  read_to_ = engine.changes_end();
  engine.changes_since(read_to_, first, count);
}

// The kListed bit keeps an entry in dirty_ once, however many notes reach it, while the kinds add
// up: a move and a change of look leave both bits and one listing.
void RenderListCache::mark(uint32_t i, uint8_t dirty) {
  Entry& e = entries_[i];
  if (!(e.dirty & kListed)) dirty_.push_back(i);
  e.dirty |= dirty | kListed;
}

void RenderListCache::RendererIndex::index_renderers(const std::vector<Entry>& entries) {
  size_t n = 16;
  while (n < entries.size() * 2) n *= 2;
  slots.assign(n, {nullptr, 0});
  for (uint32_t k = 0; k < entries.size(); ++k) {
    // A renderer destroyed since is not found, even when another now has its address.
    const MeshRenderer* r = entries[k].alive.get();
    if (!r) continue;
    size_t s = slot_of(r, n - 1);
    while (slots[s].first) s = (s + 1) & (n - 1);
    slots[s] = {r, k};
  }
}

// `r` must not be null: empty slots hold null, so it would match one and return 0 instead of
// `none`.
uint32_t RenderListCache::RendererIndex::find_renderer(const MeshRenderer* r, uint32_t none) const {
  if (slots.empty()) return none;
  const size_t mask = slots.size() - 1;
  for (size_t s = slot_of(r, mask);; s = (s + 1) & mask) {
    if (slots[s].first == r) return slots[s].second;
    if (!slots[s].first) return none;
  }
}

// Looked up again only for another engine or a changed structure; finding no camera is remembered
// as well.
Camera* RenderListCache::camera(Engine& engine) {
  if (camera_serial_ != engine.serial() || camera_generation_ != engine.structure_generation()) {
    camera_ = main_camera(engine);
    camera_serial_ = engine.serial();
    camera_generation_ = engine.structure_generation();
  }
  return camera_;
}

// Writes the marked entries and lists their indexes in `out.rewritten`. On false no instance has
// been touched and the caller rebuilds. The dirty marks are left standing, since build_render_list
// still reads them.
bool RenderListCache::update(Engine& engine, render::RenderList& out, uint64_t revision_before) {
  if (generation_ != engine.structure_generation() || !kept_for(engine, out, revision_before)) return false;
  if (!take_notes(engine)) return false;
  // Parts of one moved prop share a parent and come one after another: its
  // pose is asked for once, and theirs are worked out together.
  constexpr size_t kBatch = 16;
  const Transform* batch[kBatch];
  Transform::Pose poses[kBatch];
  for (size_t k = 0; k < dirty_.size();) {
    const uint32_t i = dirty_[k];
    Entry& e = entries_[i];
    render::MeshInstance& m = out.instances[i];
    const GameObject& o = e.renderer->game_object();
    const GameObject* p = o.parent();
    // A changed look needs the whole instance, and a root object has no parent pose to share, so
    // these go one at a time.
    if ((e.dirty & kLook) || !p) {
      if (e.dirty & kLook) remake(i, m);
      else set_pose(m, o.transform());
      out.rewritten.push_back(i);
      ++k;
      continue;
    }
    // The run of entries after this one with the same parent, their looks unchanged.
    size_t n = 0;
    // The entry at k always passes the test, so n is at least 1 and the outer loop advances.
    // Twenty parts in a row under one parent go as 16 and then 4.
    for (size_t j = k; j < dirty_.size() && n < kBatch; ++j, ++n) {
      const Entry& f = entries_[dirty_[j]];
      if ((f.dirty & kLook) || f.renderer->game_object().parent() != p) break;
      batch[n] = &f.renderer->game_object().transform();
    }
    Transform::poses_under(p->transform().world_pose(), batch, n, poses);
    for (size_t j = 0; j < n; ++j) {
      const uint32_t at = dirty_[k + j];
      render::MeshInstance& to = out.instances[at];
      to.position = poses[j].position;
      to.rotation = poses[j].rotation;
      to.scale = poses[j].scale;
      out.rewritten.push_back(at);
    }
    k += n;
  }
  return true;
}

void build_render_list(Engine& engine, render::RenderList& out, PropMotion* motion, RenderListCache* cache) {
  out.camera = {};
  out.light = {};
  out.sky = {};
  out.time_s = static_cast<float>(engine.time_s());
  out.rewritten.clear();
  // Kept before the new stamp overwrites it: the cache checks it against the revision it last
  // wrote.
  const uint64_t before = out.revision;
  out.revision = render::next_list_revision();
  out.based_on = 0;
  auto animate = [&](const MeshRenderer& r, render::MeshInstance& m) {
    if (m.shape == MeshShape::Heightmap) m.mesh = heightmap_mesh(r.game_object());
    if (has_moving_parts(m.shape))
      m.part_angle_deg = motion ? motion->part_angle(r, m.shape, m.position, m.rotation * Vec3::forward(),
                                                     m.scale.y, out.time_s)
                                : 0.0f;
  };
  if (!cache) {
    const std::vector<MeshRenderer*> renderers = engine.find_objects_of_type<MeshRenderer>();
    out.instances.resize(renderers.size());
    for (size_t i = 0; i < renderers.size(); ++i) {
      render::MeshInstance& m = out.instances[i];
      m = drawn_as(*renderers[i]);
      set_pose(m, renderers[i]->game_object().transform());
      animate(*renderers[i], m);
    }
  } else {
    if (cache->update(engine, out, before)) {
      out.based_on = before;
    } else {
      cache->rebuild(engine, out, before);
      out.rewritten.clear();
    }
    // Remakes in update may have changed which entries animate, so this comes before the loop.
    if (cache->animated_stale_) cache->list_animated();
    for (uint32_t i : cache->animated_) {
      RenderListCache::Entry& e = cache->entries_[i];
      render::MeshInstance& m = out.instances[i];
      // Written again only when the part turned or the ground was rebuilt.
      bool changed = false;
      if (m.shape == MeshShape::Heightmap) {
        // The instance still holds the old mesh, so a rebuilt one can't have the same address, and
        // comparing pointers is enough. The call also brings `e.grid->built` up to date for the
        // assignment below.
        const void* now = e.grid ? grid_mesh(*e.grid).get() : nullptr;
        if (m.mesh.data.get() != now) {
          m.mesh = e.grid ? std::static_pointer_cast<const render::MeshData>(e.grid->built) : nullptr;
          changed = true;
        }
      }
      if (has_moving_parts(m.shape)) {
        // Asked for every frame, even for a prop at rest, or end_frame would forget its angle. The
        // pose has already been written by now, which the rolling distance depends on.
        const float angle = motion ? motion->part_angle(*e.renderer, m.shape, m.position,
                                                        m.rotation * Vec3::forward(), m.scale.y, out.time_s)
                                   : 0.0f;
        if (std::memcmp(&angle, &m.part_angle_deg, sizeof angle) != 0) {
          m.part_angle_deg = angle;
          changed = true;
        }
      }
      // A listed entry is already in `rewritten` through update, and this keeps it from appearing
      // twice. With based_on at 0 the whole list is new and needs no indexes.
      if (changed && out.based_on && !(e.dirty & RenderListCache::kListed)) out.rewritten.push_back(i);
    }
    // Cleared here and not in update, because the loop above still reads the kListed bits.
    for (uint32_t i : cache->dirty_) cache->entries_[i].dirty = 0;
    cache->dirty_.clear();
    cache->list_ = &out;
    cache->revision_ = out.revision;
  }
  if (motion) motion->end_frame();
  // Without a camera, the defaults set at the top remain.
  if (Camera* cam = cache ? cache->camera(engine) : main_camera(engine)) {
    const Transform& t = cam->game_object().transform();
    out.camera.position = t.position();
    out.camera.rotation = t.rotation();
    out.camera.fov_y_deg = cam->field_of_view;
    out.camera.near_m = cam->near_clip > 0 ? cam->near_clip : 0.1f;
    // Keeps the far plane beyond the near one: near 0.3 with far 0.2 gives far 1.3.
    out.camera.far_m = cam->far_clip > out.camera.near_m ? cam->far_clip : out.camera.near_m + 1;
    out.sky.fog_start_m = std::max(cam->fog_start, 0.0f);
    out.sky.fog_end_m = std::max(cam->fog_end, out.sky.fog_start_m);
    out.sky.horizon = {cam->fog_color.r, cam->fog_color.g, cam->fog_color.b, 1};
    out.sky.zenith = {cam->sky_color.r, cam->sky_color.g, cam->sky_color.b, 1};
    // Fog closes in before the far plane so nothing pops out of view there.
    out.sky.fog_end_m = std::min(out.sky.fog_end_m, out.camera.far_m);
    // Fog gets at least half its end distance to build up. With a far plane at 100, fog from 80 to
    // 300 becomes 50 to 100.
    out.sky.fog_start_m = std::min(out.sky.fog_start_m, out.sky.fog_end_m * 0.5f);
  }
}

namespace {

// Texts brighter than this are drawn with a shadow.
constexpr float kShadowedTextLuma = 0.6f;

// Green weighs most: pure yellow reaches 0.886 and gets a shadow, pure green at 0.587 does not.
float luminance(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

render::UiRect to_rect(const ScreenRect& r) { return {r.x, r.y, r.width, r.height}; }

render::TextAlign to_align(TextAlign a) {
  switch (a) {
    case TextAlign::Left: return render::TextAlign::Left;
    case TextAlign::Right: return render::TextAlign::Right;
    case TextAlign::Center: break;
  }
  return render::TextAlign::Centre;
}

void add_image(const UiDrawItem& item, render::UiDrawList& out) {
  const render::UiRect r = to_rect(item.rect);
  const float side = std::min(r.width, r.height);
  if (item.sprite_name == "star") {
    // A star glyph fills the image's square.
    out.add_text({r, "\u2605", side, item.color, render::TextAlign::Centre, true, false});
    return;
  }
  render::UiImage image;
  image.rect = r;
  image.color = item.color;
  image.fill = item.fill_amount;
  // Half the shorter side rounds a square image into a circle: 40 by 40 gets a radius of 20.
  if (item.sprite_name == "coin" || item.sprite_name == "gem") image.corner_radius_px = side * 0.5f;
  out.add_image(image);
}

/// The commands one draw item is drawn as.
void add_item(const UiDrawItem& item, render::UiDrawList& out) {
  switch (item.kind) {
    case UiDrawItem::Kind::Rect:
      out.add_rect(to_rect(item.rect), item.color);
      break;
    case UiDrawItem::Kind::Image:
      add_image(item, out);
      break;
    case UiDrawItem::Kind::Triangles:
      out.add_triangles(item.triangles, item.color);
      break;
    case UiDrawItem::Kind::Text: {
      if (item.text.empty() || item.color.a <= 0) break;
      // Texts with line breaks of their own keep them; others wrap to their rect.
      const bool wrap = item.text.find('\n') == std::string::npos;
      render::UiText text{to_rect(item.rect), item.text, item.font_size, item.color, to_align(item.align),
                          item.bold, wrap};
      if (luminance(item.color) > kShadowedTextLuma) {
        // Light text gets a soft dark shadow so it reads over sky and road alike.
        render::UiText shadow = text;
        // Six percent of the font size but at least 1: size 50 gives 3, size 10 gives 1.
        const float offset = std::max(1.0f, item.font_size * 0.06f);
        shadow.rect.x += offset;
        shadow.rect.y += offset;
        shadow.color = {0, 0, 0, 0.55f * item.color.a};
        // Added before the text so that the text lies on top; its alpha follows the text's, so
        // both fade together.
        out.add_text(shadow);
      }
      out.add_text(std::move(text));
      break;
    }
  }
}

// Called last on every path of build_ui_list, so the fade covers the items.
void add_fade(Engine& engine, render::UiDrawList& out) {
  const ScreenFade& fade = ScreenFade::instance(engine);
  if (fade.cover() > 0) out.add_fade(fade.cover(), fade.color);
}

}  // namespace

// Has three ways through: draw everything when there is no cache or UI, keep all item commands
// when every stamp matches, or merge kept and new commands item by item. The fade is added afresh
// each time and is not among the commands the cache counts.
void build_ui_list(Engine& engine, render::UiDrawList& out, UiListCache* cache) {
  UiSystem* ui = engine.service<UiSystem>();
  const uint64_t before = out.revision;
  out.revision = render::next_list_revision();
  out.based_on = 0;
  out.kept = 0;
  if (!cache || !ui) {
    out.clear();
    if (ui)
      for (const UiDrawItem& item : ui->build_draw_items()) add_item(item, out);
    add_fade(engine, out);
    // Forgets the kept state, so the next call doesn't take commands from a list filled without
    // it.
    if (cache) *cache = {};
    return;
  }
  const std::vector<UiDrawItem>& items = ui->kept_draw_items();
  const std::vector<uint64_t>& stamps = ui->kept_item_stamps();
  if (cache->list_ == &out && out.commands.size() >= cache->from_items_ && stamps == cache->stamps_) {
    // Every item kept where it was: so are its commands.
    out.commands.resize(cache->from_items_);
    out.based_on = before;
    out.kept = cache->from_items_;
    add_fade(engine, out);
    return;
  }
  // Last frame's commands, taken out of `out` while they are still ours.
  std::vector<render::UiCommand>& last = cache->spare_;
  last.clear();
  const bool ours = cache->list_ == &out && out.commands.size() >= cache->from_items_;
  if (ours) {
    // Cuts off last frame's fade, leaving just the commands that came from items.
    out.commands.resize(cache->from_items_);
    last.swap(out.commands);
  } else {
    // With no stamps left, no item matches below and each is drawn anew.
    cache->stamps_.clear();
    cache->counts_.clear();
  }
  out.commands.clear();
  out.commands.reserve(last.size() + 1);
  std::vector<uint64_t> kept_stamps;
  kept_stamps.swap(cache->stamps_);
  std::vector<uint32_t> kept_counts;
  kept_counts.swap(cache->counts_);
  cache->stamps_.reserve(items.size());
  cache->counts_.reserve(items.size());
  // Matched by draw order, as the UI keeps them: an item kept at the same
  // place takes its commands from last frame's, one built again is drawn anew.
  size_t from = 0;
  // The leading items kept in place keep their commands where they were.
  bool leading = ours;
  for (size_t i = 0; i < items.size(); ++i) {
    const size_t first = out.commands.size();
    if (i < kept_stamps.size() && kept_stamps[i] == stamps[i]) {
      // With counts 2, 1, 1 and only the middle item rebuilt, the first takes commands 0 and 1 and
      // the third takes command 3.
      for (size_t k = from; k < from + kept_counts[i]; ++k) out.commands.push_back(std::move(last[k]));
      if (leading) out.kept = out.commands.size();
    } else {
      leading = false;
      add_item(items[i], out);
    }
    // Advances past a rebuilt item's old commands too, or later items would take the wrong ones.
    if (i < kept_counts.size()) from += kept_counts[i];
    cache->stamps_.push_back(stamps[i]);
    // Counts differ by item: an empty text adds no command, and a light one adds two, shadow and
    // text.
    cache->counts_.push_back(static_cast<uint32_t>(out.commands.size() - first));
  }
  cache->list_ = &out;
  // Taken before the fade is added, so the next frame can tell item commands from the fade.
  cache->from_items_ = out.commands.size();
  if (ours) out.based_on = before;
  add_fade(engine, out);
}

}  // namespace rw
