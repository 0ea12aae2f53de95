#include "engine/object.h"

#include <algorithm>
#include <cstddef>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "engine/engine.h"
#include "engine/registry.h"

namespace rw {

// --- Transform --------------------------------------------------------------

std::uint64_t Transform::refresh() const {
  const GameObject* p = owner_->parent();
  if (!p) return changed_at_;
  // The parent's pose first: once it is up to date, this one holds while
  // neither it nor the parent's has been worked out or changed since.
  const Transform& pt = p->transform();
  const std::uint64_t up = p->parent() ? pt.refresh() : pt.changed_at_;
  if (world_at_ != 0 && changed_at_ <= world_at_ && up <= world_at_) return world_at_;
  compose_into(p->parent() ? pt.world_ : pt.local_pose(), world_);
  world_at_ = clock_;
  return world_at_;
}

void Transform::refresh_stale() const {
  // The parent's pose holds unless something above it changed since it was
  // worked out: a walk up answers that for less than refresh().
  const GameObject* p = owner_->parent();
  const Transform& pt = p->transform();
  const bool parent_is_root = !p->parent();
  if (!parent_is_root && !pt.unchanged_since(pt.world_at_)) pt.refresh();
  compose_into(parent_is_root ? pt.local_pose() : pt.world_, world_);
  world_at_ = clock_;
}

void Transform::changed() {
  changed_at_ = ++clock_;
  owner_->engine().note_change(owner_, Engine::kMoved);
}

Transform::Pose Transform::world_pose_under(const Pose& up) const {
  return owner_->parent() ? compose(up) : local_pose();
}

#if defined(__SSE2__)
namespace {
// Three floats from `p` on, as two and one, lane 3 zero.
inline __m128 load3(const float* p) {
  return _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p)), _mm_load_ss(p + 2));
}
// Lanes 0 to 2 to `p` on, as two floats and one.
inline void store3(float* p, __m128 v) {
  _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
  _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
}
template <int X, int Y, int Z, int W>
__m128 lanes(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(W, Z, Y, X)); }
// a x b, lane by lane as cross(): a.y * b.z - a.z * b.y, ...
__m128 cross(__m128 a, __m128 b) {
  return _mm_sub_ps(_mm_mul_ps(lanes<1, 2, 0, 3>(a), lanes<2, 0, 1, 3>(b)),
                    _mm_mul_ps(lanes<2, 0, 1, 3>(a), lanes<1, 2, 0, 3>(b)));
}
}  // namespace
#endif

namespace {
/// The world pose of a child with local values `lp`, `lr` and `ls` under `up`.
[[gnu::always_inline]] inline void compose_pose(const Transform::Pose& up, const Vec3& lp, const Quat& lr,
                                                const Vec3& ls, Transform::Pose& out) {
#if defined(__SSE2__)
  // Four lanes at once, each doing the very operations of the Vec3 and Quat
  // operators in their order (a - b as a + -b), so the bits match theirs.
  // Three-float parts are read and written as two floats and one, never as
  // a span over two parts: a pose is mostly read just after it was written
  // (a parent's, then its children's), and a read over two writes waits for
  // both to land. Lane 3 of a three-float part carries nothing it keeps.
  const __m128 scale_up = load3(&up.scale.x);
  const __m128 q = _mm_loadu_ps(&up.rotation.x);
  // up.rotation * (up.scale * local position), as Quat * Vec3.
  const __m128 v = _mm_mul_ps(scale_up, load3(&lp.x));
  const __m128 t = _mm_mul_ps(cross(q, v), _mm_set1_ps(2.0f));
  const __m128 turned = _mm_add_ps(_mm_add_ps(v, _mm_mul_ps(t, lanes<3, 3, 3, 3>(q))), cross(q, t));
  const __m128 position = _mm_add_ps(load3(&up.position.x), turned);
  // up.rotation * local rotation, as Quat * Quat: w*o + x*o.wzyx + y*o.zwxy + z*o.yxwz with signs.
  const __m128 o = _mm_loadu_ps(&lr.x);
  const __m128 a = _mm_mul_ps(lanes<3, 3, 3, 3>(q), o);
  const __m128 b = _mm_xor_ps(_mm_mul_ps(lanes<0, 0, 0, 0>(q), lanes<3, 2, 1, 0>(o)), _mm_setr_ps(0.f, -0.f, 0.f, -0.f));
  const __m128 c = _mm_xor_ps(_mm_mul_ps(lanes<1, 1, 1, 1>(q), lanes<2, 3, 0, 1>(o)), _mm_setr_ps(0.f, 0.f, -0.f, -0.f));
  const __m128 d = _mm_xor_ps(_mm_mul_ps(lanes<2, 2, 2, 2>(q), lanes<1, 0, 3, 2>(o)), _mm_setr_ps(-0.f, 0.f, 0.f, -0.f));
  const __m128 r = _mm_add_ps(_mm_add_ps(_mm_add_ps(a, b), c), d);
  // normalized(): the squares summed in order, then each lane divided.
  const __m128 sq = _mm_mul_ps(r, r);
  const float l = std::sqrt(((_mm_cvtss_f32(sq) + _mm_cvtss_f32(lanes<1, 1, 1, 1>(sq))) + _mm_cvtss_f32(lanes<2, 2, 2, 2>(sq))) +
                            _mm_cvtss_f32(lanes<3, 3, 3, 3>(sq)));
  const __m128 rotation = l < 1e-12f ? _mm_setr_ps(0, 0, 0, 1) : _mm_div_ps(r, _mm_set1_ps(l));
  const __m128 scale_out = _mm_mul_ps(scale_up, load3(&ls.x));
  store3(&out.position.x, position);
  _mm_storeu_ps(&out.rotation.x, rotation);
  store3(&out.scale.x, scale_out);
#else
  out = {up.position + up.rotation * scale(up.scale, lp), (up.rotation * lr).normalized(), scale(up.scale, ls)};
#endif
}
}  // namespace

void Transform::compose_into(const Pose& up, Pose& out) const {
  compose_pose(up, local_position_, local_rotation_, local_scale_, out);
}

Transform::Pose Transform::compose(const Pose& up) const {
  Pose out;
  compose_into(up, out);
  return out;
}

void Transform::poses_under(const Pose& up, const Transform* const* transforms, size_t count, Pose* out) {
  for (size_t i = 0; i < count; ++i) {
    const Transform& t = *transforms[i];
    if (t.owner_->parent()) compose_pose(up, t.local_position_, t.local_rotation_, t.local_scale_, out[i]);
    else out[i] = t.local_pose();
  }
}

void Transform::set_position(Vec3 world) {
  const GameObject* p = owner_->parent();
  if (!p) {
    assign(local_position_, world);
    return;
  }
  const Transform& pt = p->transform();
  Vec3 local = pt.rotation().conjugate() * (world - pt.position());
  Vec3 s = pt.lossy_scale();
  assign(local_position_, Vec3{s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0,
                               s.z != 0 ? local.z / s.z : 0});
}

void Transform::set_rotation(Quat world) {
  const GameObject* p = owner_->parent();
  assign(local_rotation_, p ? (p->transform().rotation().conjugate() * world).normalized() : world.normalized());
}

void Transform::look_at(Vec3 target, Vec3 up) {
  Vec3 dir = target - position();
  if (length(dir) < 1e-6f) return;
  set_rotation(Quat::look_rotation(dir, up));
}

void Transform::rotate_local(Vec3 axis, float degrees) {
  assign(local_rotation_, (local_rotation_ * Quat::angle_axis(degrees, axis)).normalized());
}

Vec3 Transform::transform_point(Vec3 local) const {
  return position() + rotation() * scale(lossy_scale(), local);
}

// --- GameObject -------------------------------------------------------------

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(&engine), transform_(*this), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::set_active(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  if (active) {
    bool parent_active = parent_ ? parent_->active_in_hierarchy_ : !engine_->loading_;
    if (parent_active && !destroy_pending_) engine_->activate_hierarchy(this);
  } else {
    engine_->deactivate_hierarchy(this);
  }
}

void GameObject::set_tag(std::string tag) {
  tag_ = std::move(tag);
  engine_->structure_changed();  // the tag look-ups answer by tag
}

void GameObject::set_name(std::string name) {
  name_ = std::move(name);
  engine_->structure_changed();  // find() answers by name
}

GameObject* GameObject::find_child(std::string_view name) const {
  for (auto* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

void GameObject::set_parent(GameObject* parent, bool keep_world) {
  if (parent == parent_ || parent == this) return;
  if (!children_.empty())  // without children no cycle can form; saves a walk up a deep tree
    for (GameObject* p = parent; p; p = p->parent_)
      if (p == this) return;  // would make a cycle
  // Only when kept: the world pose walks every ancestor.
  const Vec3 world_pos = keep_world ? transform_.position() : Vec3{};
  const Quat world_rot = keep_world ? transform_.rotation() : Quat{};
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  transform_.changed();
  engine_->structure_changed();
  if (parent_) {
    parent_->children_.push_back(this);
    persistent_ = parent_->persistent_;
    scene_index_ = parent_->scene_index_;
  }
  if (keep_world) {
    transform_.set_position(world_pos);
    transform_.set_rotation(world_rot);
  }
  if (engine_->loading_) return;
  bool should = active_self_ && (parent_ ? parent_->active_in_hierarchy_ : true);
  if (should && !active_in_hierarchy_) engine_->activate_hierarchy(this);
  if (!should && active_in_hierarchy_) engine_->deactivate_hierarchy(this);
}

Component* GameObject::attach(std::unique_ptr<Component> c, const ClassInfo* info, uint8_t callback_mask) {
  Component* raw = c.get();
  raw->object_ = this;
  raw->class_info_ = info;
  raw->callback_mask_ = callback_mask;
  components_.push_back(std::move(c));
  engine_->structure_changed();
  if (active_in_hierarchy_) {
    raw->awoken_ = true;
    raw->awake();
    if (raw->alive() && raw->enabled_ && active_in_hierarchy_) engine_->component_became_active(raw);
  }
  return raw;
}

Component* GameObject::add_component(const ClassInfo& info) { return info.create(*this); }

bool GameObject::send_message(std::string_view operation) { return send_message(operation, Arg{}); }

bool GameObject::send_message(std::string_view operation, const Arg& arg) {
  bool taken = false;
  // Snapshot: an operation may add or destroy components.
  std::vector<Ref<Component>> targets;
  for (const auto& c : components_)
    if (!c->destroy_pending_ && c->class_info_ && c->class_info_->operation(operation))
      targets.emplace_back(c.get());
  for (auto& ref : targets) {
    Component* c = ref.get();
    if (!c) continue;
    c->class_info_->operation(operation)->call(*c, arg);
    taken = true;
  }
  return taken;
}

// --- Activation of a tree ------------------------------------------------------
// Trees come from scene data, so they are walked with a stack of their own:
// depth first, each child's subtree before its next sibling, over a snapshot
// of the children taken when their parent was entered.

namespace {
struct OpenNode {
  GameObject* object;
  std::vector<GameObject*> children;
  size_t next = 0;
};

// `enter(parent, object)` (parent null for the root) handles one object and
// says whether its children follow; a child moved elsewhere meanwhile is skipped.
template <class Enter>
void walk_down(GameObject* root, Enter enter) {
  if (!enter(nullptr, root)) return;
  std::vector<OpenNode> open;
  open.push_back({root, root->children()});
  while (!open.empty()) {
    OpenNode& top = open.back();
    if (top.next == top.children.size()) {
      open.pop_back();
      continue;
    }
    GameObject* parent = top.object;
    GameObject* child = top.children[top.next++];
    if (child->parent() == parent && enter(parent, child)) open.push_back({child, child->children()});
  }
}
}  // namespace

void Engine::activate_hierarchy(GameObject* root) {
  // Runs the object's components; true when its children are to follow.
  auto enter = [this](GameObject* o) {
    if (o->active_in_hierarchy_ || o->destroy_pending_) return false;
    o->active_in_hierarchy_ = true;
    structure_changed();
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->destroy_pending_) continue;
      if (!c->awoken_) {
        c->awoken_ = true;
        c->awake();
        if (!o->active_in_hierarchy_) return false;  // awake deactivated its own object
      }
      if (c->enabled_) component_became_active(c);
      if (!o->active_in_hierarchy_) return false;
    }
    return true;
  };
  walk_down(root, [&](GameObject* parent, GameObject* o) {
    return (!parent || (o->active_self_ && parent->active_in_hierarchy_)) && enter(o);
  });
}

void Engine::deactivate_hierarchy(GameObject* root) {
  auto leave = [this](GameObject* o) {
    if (!o->active_in_hierarchy_) return false;
    o->active_in_hierarchy_ = false;
    structure_changed();
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      stop_routines_of(c);
      component_became_inactive(c);
    }
    return true;
  };
  walk_down(root, [&](GameObject*, GameObject* o) { return leave(o); });
}

// --- Component --------------------------------------------------------------

Component::~Component() = default;

void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  engine().structure_changed();
  if (!object_->active_in_hierarchy_) return;
  if (enabled) {
    if (!awoken_) {
      awoken_ = true;
      awake();
    }
    engine().component_became_active(this);
  } else {
    engine().component_became_inactive(this);
  }
}

void Component::start_routine(Routine routine) { engine().scheduler_.start(*this, std::move(routine)); }

void Component::stop_all_routines() { engine().scheduler_.stop_routines_of(*this); }

void Component::invoke_repeating(std::function<void()> fn, double first_delay_s, double period_s) {
  if (period_s <= 0) period_s = Engine::kFixedStep_s;
  engine().scheduler_.invoke_repeating(*this, std::move(fn), first_delay_s, period_s);
}

void Component::cancel_invokes() { engine().scheduler_.cancel_timers_of(*this); }

namespace detail {
const ClassInfo* class_info_for(std::type_index type) { return Registry::global().find(type); }

std::uint32_t new_component_kind() {
  static std::uint32_t last = 0;
  return ++last;
}

void remember_cast(CastTable& table, std::uint32_t kind, std::int32_t entry) {
  if (kind >= table.size) {
    // The last one is kept to the end of the program (see CastTable).
    const std::uint32_t size = std::max<std::uint32_t>(kind + 1, table.size * 2);
    auto* entries = new std::int32_t[size];
    std::fill(entries, entries + size, CastTable::kUnknown);
    std::copy(table.entries, table.entries + table.size, entries);
    delete[] table.entries;
    table.entries = entries;
    table.size = size;
  }
  table.entries[kind] = entry;
}
}  // namespace detail

}  // namespace rw
