// object: scene objects, their transforms and their components.
//
// A GameObject has a name, tag, layer, an active flag of its own, a parent and
// children, a Transform and components. Objects are owned by the Engine; game
// code keeps `Ref<GameObject>` / `Ref<T>` handles, never owning pointers.
//
// Component callbacks, in the order the engine calls them (see engine.h for a
// frame's phases):
//   awake       once, when the object is first active in the hierarchy (at
//               creation, or at its first activation if it starts inactive)
//   on_enable   after awake, and whenever the component becomes active+enabled
//   start       once, before the component's first frame (queued; see engine.h)
//   fixed_update every physics step      on_trigger_enter/exit after each step
//   update      every frame             late_update after the frame's updates
//   on_disable  when it stops being active+enabled
//   on_destroy  when destroyed (end of frame), if it was awoken
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/routine.h"

namespace rw {

class Engine;
class GameObject;
class Component;
struct ClassInfo;
struct Arg;

/// dynamic_cast<T*>(c) for components: the first cast of each component class
/// to T is remembered, so later ones read a table (main thread only, as the
/// rest of the engine). A look-up for a base class finds derived components.
template <class T>
T* component_cast(Component* c);

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  GameObject& game_object() const { return *owner_; }

  Vec3 local_position() const { return local_position_; }
  Quat local_rotation() const { return local_rotation_; }
  Vec3 local_scale() const { return local_scale_; }
  void set_local_position(Vec3 p) { assign(local_position_, p); }
  void set_local_rotation(Quat q) { assign(local_rotation_, q.normalized()); }
  void set_local_scale(Vec3 s) { assign(local_scale_, s); }
  Vec3 local_euler_angles() const { return local_rotation_.euler_angles(); }
  void set_local_euler_angles(Vec3 degrees) { assign(local_rotation_, Quat::euler(degrees)); }

  Vec3 position() const;
  Quat rotation() const;
  /// Product of the scales up the hierarchy (ignores skew from rotated parents).
  Vec3 lossy_scale() const;
  struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;  // lossy, as lossy_scale()
  };
  /// position(), rotation() and lossy_scale() in one walk up the hierarchy;
  /// kept and handed out again while neither this transform nor any above it
  /// (values or parent) has changed.
  Pose world_pose() const;
  /// world_pose() given the parent's world pose (ignored without a parent):
  /// the same arithmetic, so callers that keep parents' poses get the same
  /// numbers without walking up again.
  Pose world_pose_under(const Pose& parent_pose) const;
  /// world_pose_under(parent_pose) of `count` transforms that share one
  /// parent, into out[0..count): the same numbers, worked out in one loop so
  /// that each pose's arithmetic overlaps the next one's (a moved prop's
  /// parts are asked for together every frame).
  static void poses_under(const Pose& parent_pose, const Transform* const* transforms, size_t count, Pose* out);
  /// A stamp of the transforms' shared change clock: a world pose taken now
  /// holds while unchanged_since(stamp).
  static std::uint64_t change_stamp() { return clock_; }
  /// Whether neither this transform nor any above it (values or parent) has
  /// changed since `stamp` was taken.
  bool unchanged_since(std::uint64_t stamp) const;
  void set_position(Vec3 world);
  void set_rotation(Quat world);
  Vec3 euler_angles() const { return rotation().euler_angles(); }
  void set_euler_angles(Vec3 degrees) { set_rotation(Quat::euler(degrees)); }

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }

  /// Turns so that forward points at `target` with `up` as the up direction.
  void look_at(Vec3 target, Vec3 up = Vec3::up());
  /// Turns by `degrees` about an axis given in the object's own frame.
  void rotate_local(Vec3 axis, float degrees);
  /// Point in this object's frame to world space.
  Vec3 transform_point(Vec3 local) const;

 private:
  friend class GameObject;
  /// Brings the kept world pose up to date (parents first); returns the
  /// clock at which it was last worked out (for a root, its last change).
  std::uint64_t refresh() const;
  /// refresh() for a child whose kept pose is known to be out of date.
  void refresh_stale() const;
  /// The world pose of a child from its parent's.
  Pose compose(const Pose& parent_pose) const;
  /// compose() into `out` (not `parent_pose`).
  void compose_into(const Pose& parent_pose, Pose& out) const;
  Pose local_pose() const { return {local_position_, local_rotation_, local_scale_}; }
  /// Stamps a change of the local values or of the parent, and notes it
  /// with the engine for the views that follow changes.
  void changed();
  /// Sets a local value; the very same bits again change nothing (and keep
  /// the world poses below).
  template <class T>
  void assign(T& field, const T& value) {
    if (std::memcmp(&field, &value, sizeof(T)) == 0) return;
    field = value;
    changed();
  }

  GameObject* owner_;
  Vec3 local_position_{};
  Quat local_rotation_{};
  Vec3 local_scale_{1, 1, 1};
  // One clock for every transform (main thread only): a kept world pose is
  // good while no transform on its way up was stamped after it was worked out.
  static inline std::uint64_t clock_ = 0;
  std::uint64_t changed_at_ = ++clock_;
  mutable Pose world_{};
  mutable std::uint64_t world_at_ = 0;  // clock when world_ was worked out; 0 never
};

class GameObject : public Trackable {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject() override;

  Engine& engine() const { return *engine_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void set_name(std::string name);
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag);
  bool compare_tag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void set_layer(int layer) { layer_ = layer; }

  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  /// Activates or deactivates this object, and with it its children.
  void set_active(bool active);

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  GameObject* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  /// Direct child by exact name, active or not.
  GameObject* find_child(std::string_view name) const;
  /// Re-parents; keeps the world pose unless `keep_world` is false.
  void set_parent(GameObject* parent, bool keep_world = true);

  /// Scene this object belongs to (build index), or -1 for objects that survive loads.
  int scene_index() const { return scene_index_; }
  bool destroy_pending() const { return destroy_pending_; }

  template <class T, class... Args>
  T* add_component(Args&&... args);
  /// Adds a component made by the class registry (scene data); see registry.h.
  Component* add_component(const ClassInfo& info);

  /// First component of kind T on this object, enabled or not.
  template <class T>
  T* get_component() const;
  template <class T>
  std::vector<T*> get_components() const;
  /// First component of kind T on this object or its descendants.
  template <class T>
  T* get_component_in_children(bool include_inactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  /// Calls the named operation on every component of this object that declares
  /// it (registry operations). Returns whether any component took it.
  bool send_message(std::string_view operation, const Arg& arg);
  bool send_message(std::string_view operation);

 private:
  friend class Engine;
  friend class Component;
  Component* attach(std::unique_ptr<Component> c, const ClassInfo* info, uint8_t callback_mask);

  Engine* engine_;
  Transform transform_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;
  bool destroy_pending_ = false;
  bool persistent_ = false;
  int scene_index_ = -1;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

// The walks up the hierarchy are inline: the engine's views ask them of
// every object each frame, and most answers come from the kept poses.

inline bool Transform::unchanged_since(std::uint64_t stamp) const {
  for (const GameObject* o = owner_; o; o = o->parent())
    if (o->transform().changed_at_ > stamp) return false;
  return true;
}

inline Transform::Pose Transform::world_pose() const {
  if (!owner_->parent()) return local_pose();
  // Kept while nothing on the way up changed after it was worked out (never
  // worked out: stamp 0, before every change).
  if (!unchanged_since(world_at_)) refresh_stale();
  return world_;
}

// The world values come from the kept world pose: the same arithmetic as
// walking up for each of them.
inline Vec3 Transform::position() const { return world_pose().position; }
inline Quat Transform::rotation() const { return world_pose().rotation; }
inline Vec3 Transform::lossy_scale() const { return world_pose().scale; }

namespace detail {
/// The engine's per-callback component lists, and the bit of each in a
/// component's callback mask.
enum CallbackList : uint8_t { kUpdateList, kFixedUpdateList, kLateUpdateList };
inline constexpr int kCallbackListCount = 3;
constexpr uint8_t callback_bit(CallbackList list) { return uint8_t(1u << list); }
}  // namespace detail

class Component : public Trackable {
 public:
  ~Component() override;

  GameObject& game_object() const { return *object_; }
  Transform& transform() const { return object_->transform(); }
  Engine& engine() const { return object_->engine(); }
  const ClassInfo* class_info() const { return class_info_; }

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  /// Enabled and on an object active in the hierarchy.
  bool is_active_and_enabled() const { return enabled_ && object_->active_in_hierarchy(); }

  /// Starts a timed sequence owned by this component; it runs at once up to
  /// its first wait.
  void start_routine(Routine routine);
  void stop_all_routines();
  /// Calls `fn` after `first_delay_s` (at once when 0) and then every
  /// `period_s` seconds of game time, until cancel_invokes().
  void invoke_repeating(std::function<void()> fn, double first_delay_s, double period_s);
  void cancel_invokes();

  virtual void awake() {}
  virtual void on_enable() {}
  virtual void start() {}
  virtual void fixed_update() {}
  virtual void update() {}
  virtual void late_update() {}
  virtual void on_disable() {}
  virtual void on_destroy() {}
  /// A trigger contact with `other` (the other collider's object) began or ended.
  virtual void on_trigger_enter(GameObject& other) {}
  virtual void on_trigger_exit(GameObject& other) {}

 protected:
  Component() = default;

 private:
  friend class Engine;
  friend class GameObject;
  GameObject* object_ = nullptr;
  const ClassInfo* class_info_ = nullptr;
  uint8_t callback_mask_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool start_queued_ = false;
  bool on_enable_called_ = false;  // between on_enable and on_disable
  bool destroy_pending_ = false;
  std::uint32_t kind_ = 0;  // the component class's number for component_cast; 0 for none
  int32_t slot_[detail::kCallbackListCount] = {-1, -1, -1};  // positions in the engine's lists, by CallbackList

  template <class T>
  friend T* component_cast(Component* c);
};

namespace detail {
/// Which frame callbacks T overrides, found at compile time so that the engine
/// calls only those (a frame of a thousand idle components stays cheap).
template <class T>
constexpr uint8_t callback_mask() {
  uint8_t m = 0;
  if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) m |= callback_bit(kUpdateList);
  if constexpr (!std::is_same_v<decltype(&T::fixed_update), void (Component::*)()>)
    m |= callback_bit(kFixedUpdateList);
  if constexpr (!std::is_same_v<decltype(&T::late_update), void (Component::*)()>)
    m |= callback_bit(kLateUpdateList);
  return m;
}
const ClassInfo* class_info_for(std::type_index type);

/// Numbers the component classes from 1, in the order of their first component.
std::uint32_t new_component_kind();
template <class T>
std::uint32_t component_kind() {
  static const std::uint32_t kind = new_component_kind();
  return kind;
}

/// What dynamic_cast to one class gives for each component class, by number:
/// the offset of the result from the Component, or one of the two marks.
/// Plain data without a destructor, so that look-ups stay valid at exit.
struct CastTable {
  static constexpr std::int32_t kUnknown = INT32_MIN;
  static constexpr std::int32_t kNone = INT32_MIN + 1;
  std::int32_t* entries = nullptr;
  std::uint32_t size = 0;
};
template <class T>
inline CastTable cast_table{};
/// Notes `entry` for `kind`, growing the table (new entries unknown).
void remember_cast(CastTable& table, std::uint32_t kind, std::int32_t entry);

template <class T>
[[gnu::noinline]] T* learn_cast(Component* c, std::uint32_t kind) {
  T* t = dynamic_cast<T*>(c);
  if (kind != 0)
    remember_cast(cast_table<T>, kind,
                  t ? std::int32_t(reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c))
                    : CastTable::kNone);
  return t;
}
}  // namespace detail

template <class T>
T* component_cast(Component* c) {
  if (!c) return nullptr;
  const std::uint32_t kind = c->kind_;
  const detail::CastTable& table = detail::cast_table<T>;
  if (kind < table.size) {  // entry 0 stays unknown: components without a number always cast
    const std::int32_t entry = table.entries[kind];
    if (entry == detail::CastTable::kNone) return nullptr;
    // The offset is the same for every object of one most-derived class.
    if (entry != detail::CastTable::kUnknown) return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + entry);
  }
  return detail::learn_cast<T>(c, kind);
}

template <class T, class... Args>
T* GameObject::add_component(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = c.get();
  static_cast<Component*>(raw)->kind_ = detail::component_kind<T>();
  attach(std::move(c), detail::class_info_for(typeid(T)), detail::callback_mask<T>());
  return raw;
}

template <class T>
T* GameObject::get_component() const {
  for (const auto& c : components_)
    if (!c->destroy_pending_)
      if (auto* t = component_cast<T>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::get_components() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (!c->destroy_pending_)
      if (auto* t = component_cast<T>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::get_component_in_children(bool include_inactive) const {
  if (!include_inactive && !active_in_hierarchy_) return nullptr;
  if (auto* t = get_component<T>()) return t;
  for (auto* child : children_)
    if (auto* t = child->get_component_in_children<T>(include_inactive)) return t;
  return nullptr;
}

}  // namespace rw
