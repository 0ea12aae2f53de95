// engine: the runtime that owns the scene objects and runs the main loop.
//
// One Engine per game (and per test). It holds the loaded objects, game time,
// the start queue, deferred destruction, the message queue from other threads
// and the services that back-ends register (physics, audio, UI...); the scene
// list (scene_list.h) and the timed sequences and timers (scheduler.h) are its
// parts.
//
// A frame, `step(frame_seconds)`, runs these phases in order:
//   1. messages queued from other threads are delivered to the objects named,
//      the oldest kMessagesPerFrame of them
//   2. start phase: queued components get start(), in queue order; components
//      activated during this phase are appended and started in the same phase
//   3. physics: as many fixed steps of 0.02 s of game time as are due; each
//      runs fixed_update() on every component, then the physics world's step,
//      then the trigger contact events of that step (see physics)
//   4. update() on every component, then the frame systems (tweens, fades...)
//   5. timed sequences whose wait is over resume; repeating timers fire
//   6. late_update() on every component
//   7. end of frame: deferred destruction, then a requested scene load (or
//      the next stage of a background load)
// A scene load destroys every object not marked to survive, makes the new
// scene the active scene, creates all its objects (awake and on_enable for
// each active one, in file order) and queues their starts for the next frame.
// Time scale 0 stops game time, the fixed steps, sequences and timers.
// The core lifecycle test records one frame through every phase against this.
#pragma once

#include <any>
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/object.h"
#include "engine/scene_list.h"
#include "engine/scheduler.h"

namespace rw {

struct Arg;

/// A scene that could not be built: its name and why.
struct SceneFailure {
  std::string scene;
  std::string reason;
};

/// Work the engine runs every frame after the updates (tweens, fades, animators).
class FrameSystem {
 public:
  virtual ~FrameSystem() = default;
  virtual void frame_update(Engine& engine, float dt_s) = 0;
  /// Called when a scene load is about to destroy the old scene's objects.
  virtual void on_scene_unload(Engine& engine) {}
};

/// Steps physics; the physics back-end registers one.
class PhysicsStepper {
 public:
  virtual ~PhysicsStepper() = default;
  /// Runs one step of `dt_s` and delivers its trigger events.
  virtual void physics_step(Engine& engine, float dt_s) = 0;
};

/// Screen settings asked for by the game; the front-end decides how to apply them.
struct ScreenSettings {
  int sleep_timeout = -2;  // -1: never sleep; -2: system setting
  int width = 0, height = 0;
  bool fullscreen = false;
  bool resolution_set = false;
};

class Engine {
 public:
  static constexpr float kFixedStep_s = 0.02f;

  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // --- main loop -----------------------------------------------------------
  /// Runs one frame of `frame_seconds` of real time (scaled by the time scale).
  void step(float frame_seconds);
  long long frame_count() const { return clock_.frame; }

  // --- time ----------------------------------------------------------------
  /// Game time since start in seconds; stands still at time scale 0.
  double time_s() const { return clock_.time_s; }
  /// Scaled duration of the current frame (the fixed step inside fixed_update).
  float delta_time_s() const { return in_fixed_ ? kFixedStep_s * 1.0f : delta_s_; }
  float unscaled_delta_time_s() const { return unscaled_delta_s_; }
  double unscaled_time_s() const { return unscaled_time_s_; }
  float time_scale() const { return time_scale_; }
  void set_time_scale(float scale) { time_scale_ = scale < 0 ? 0 : scale; }

  // --- audio pause and screen ----------------------------------------------
  bool audio_paused() const { return audio_paused_; }
  void set_audio_paused(bool paused) { audio_paused_ = paused; }
  ScreenSettings& screen() { return screen_; }
  void request_quit() { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }
  /// Logs `text` as a warning the first time this engine is given it; for a
  /// missing service, which every component needing it would report again.
  void warn_once(std::string_view text);

  // --- objects -------------------------------------------------------------
  /// Creates an object in the active scene (active, at the origin).
  GameObject* create_object(std::string name, GameObject* parent = nullptr);
  /// Destroys at the end of the frame, with its children.
  void destroy(GameObject* object);
  void destroy(Component* component);
  /// Keeps the object (a root) alive across scene loads.
  void dont_destroy_on_load(GameObject* object);

  /// Active object with exactly this name (first in creation order).
  GameObject* find(std::string_view name) const;
  /// find(names[i]) into out[i] for `count` names, in one walk over the
  /// objects (a look for several names, none of them shown, walks once).
  void find(const std::string_view* names, size_t count, GameObject** out) const;
  /// Active object with this tag.
  GameObject* find_with_tag(std::string_view tag) const;
  std::vector<GameObject*> find_all_with_tag(std::string_view tag) const;
  /// find_all_with_tag() without the copy, for look-ups made every frame:
  /// good until the structure changes or another tag is looked up.
  const std::vector<GameObject*>& with_tag(std::string_view tag) const { return tagged(tag); }
  /// Any object, active or not, with this name (scene data and tests).
  GameObject* find_any(std::string_view name) const;
  /// First active and enabled component of kind T in the loaded scenes.
  template <class T>
  T* find_object_of_type() const;
  template <class T>
  std::vector<T*> find_objects_of_type() const;
  /// Every live object in creation order (including inactive ones).
  std::vector<GameObject*> objects() const;
  /// f(object) for each of objects(), without the copy: `f` must create or
  /// destroy no object.
  template <class F>
  void each_object(F&& f) const {
    for (const auto& o : objects_)
      if (o->alive()) f(o.get());
  }
  size_t object_count() const { return objects_.size(); }
  /// Changes whenever an object or component is added, destroyed, enabled,
  /// disabled, activated, deactivated or re-parented: what the look-ups by
  /// kind and the UI walk cache against, so that a frame need not scan again.
  uint64_t structure_generation() const { return structure_generation_; }
  /// This engine's number, unique in the process (a kept view of another
  /// engine at the same address is not this one's).
  uint64_t serial() const { return serial_; }

  // --- changes since a view last looked --------------------------------------
  /// What changed on an object: its transform (or one on its way up: the
  /// view looks below it), or how it is drawn (a renderer's shape or materials).
  enum ChangeKind : uint8_t { kMoved = 1, kLook = 2 };
  struct ObjectChange {
    GameObject* object;  // may be destroyed since: a key, never to be followed
    uint8_t kinds;
  };
  /// Notes a change for the views that keep what they built (the render
  /// list), so that a frame costs them only what changed.
  void note_change(GameObject* object, ChangeKind kind);
  /// Where the changes noted from now on start.
  uint64_t changes_end() const { return changes_base_ + changes_.size(); }
  /// The changes noted since position `from` (from changes_end()), or false
  /// when they are no longer all kept: they are kept from the start of the
  /// frame before the current one on, so a view that looks once a frame
  /// never misses one.
  bool changes_since(uint64_t from, const ObjectChange*& first, size_t& count) const;

  // --- scenes --------------------------------------------------------------
  void add_scene(SceneEntry entry) { scenes_.add(std::move(entry)); }
  int scene_count() const { return scenes_.count(); }
  int scene_index_of(std::string_view name) const { return scenes_.index_of(name); }
  const SceneEntry* scene_at(int index) const { return scenes_.at(index); }
  /// Replaces the current scene after the current frame. Unknown scenes log an error.
  void load_scene(SceneKey scene) { scenes_.request(scene); }
  /// Starts a background load; it replaces the scene when done.
  std::shared_ptr<AsyncSceneLoad> load_scene_async(SceneKey scene) { return scenes_.start_background(scene); }
  /// Loads a scene at once (start of the program and tests); objects created,
  /// starts queued for the next step. False when the scene could not be built.
  bool load_scene_now(SceneKey scene);
  int active_scene_index() const { return scenes_.active_index(); }
  std::string active_scene_name() const { return scenes_.active_name(); }
  /// Receives every scene that fails to build, in place of the error log;
  /// an empty handler logs them again.
  void set_scene_failure_handler(std::function<void(const SceneFailure&)> handler) {
    scene_failure_handler_ = std::move(handler);
  }
  /// A scene's build tells why it fails (the first reason of a build counts).
  void report_scene_error(std::string reason) {
    if (scene_error_.empty()) scene_error_ = std::move(reason);
  }
  /// Number of scene loads performed so far.
  int scene_loads() const { return scenes_.loads(); }

  // --- messages ------------------------------------------------------------
  /// Thread-safe: queues a named message for the active object `object_name`,
  /// delivered at the start of a later frame, at most kMessagesPerFrame per
  /// frame in the order posted. Only operations registered as host-callable
  /// are reached; anything else logs a warning and is dropped. A full queue
  /// (kMaxPostedMessages) drops the message and returns false; drops are
  /// counted in one warning per second at most.
  bool post_message(std::string object_name, std::string operation, std::string text);
  static constexpr std::size_t kMaxPostedMessages = 1024;
  static constexpr std::size_t kMessagesPerFrame = 64;

  // --- services ------------------------------------------------------------
  /// Registers a service object by type (owned by the caller or by the engine).
  template <class T>
  void set_service(T* service) {
    const size_t slot = service_slot<std::remove_cv_t<T>>();  // as typeid, cv aside
    if (services_.size() <= slot) services_.resize(slot + 1, nullptr);
    services_[slot] = service;
  }
  /// Game code asks for services every frame: a look-up by a number of the
  /// type's own, not by its name.
  template <class T>
  T* service() const {
    const size_t slot = service_slot<std::remove_cv_t<T>>();  // as typeid, cv aside
    return slot < services_.size() ? static_cast<T*>(services_[slot]) : nullptr;
  }
  /// Keeps an object alive for the engine's lifetime (services it owns).
  void own(std::shared_ptr<void> object) { owned_.push_back(std::move(object)); }
  void add_system(FrameSystem* system) { systems_.push_back(system); }
  void remove_system(FrameSystem* system);
  void set_physics(PhysicsStepper* physics) { physics_ = physics; }
  PhysicsStepper* physics() const { return physics_; }

 private:
  friend class GameObject;
  friend class Component;
  struct PostedMessage {
    std::string object, operation, text;
  };

  void register_object(GameObject* object);
  void activate_hierarchy(GameObject* object);
  void deactivate_hierarchy(GameObject* object);
  void component_became_active(Component* c);
  void component_became_inactive(Component* c);
  void list_add(Component* c);
  void list_remove(Component* c);
  void queue_start(Component* c);
  void run_start_phase();
  template <class Callback>
  void run_list(detail::CallbackList list, Callback callback);
  void compact_lists();
  void deliver_posted();
  void warn_dropped_messages();
  void flush_destroyed();
  bool perform_scene_load(int index);
  void stop_routines_of(Component* c) { scheduler_.stop_routines_of(*c); }
  void destroy_now(GameObject* object);
  void structure_changed() { ++structure_generation_; }
  /// Live, active and enabled components of kind T (as T*), recomputed only
  /// when the structure changed.
  template <class T>
  const std::vector<void*>& live_of_type() const;

  std::vector<std::unique_ptr<GameObject>> objects_;
  // Components by the frame callback they override; null slots are compacted at frame end.
  std::array<std::vector<Component*>, detail::kCallbackListCount> lists_;
  bool lists_dirty_ = false;
  std::vector<Component*> start_queue_;
  std::vector<GameObject*> destroy_queue_;
  std::vector<Component*> destroy_component_queue_;
  uint64_t structure_generation_ = 1;
  uint64_t serial_;
  std::vector<ObjectChange> changes_;
  uint64_t changes_base_ = 0;     // the position of changes_[0]
  size_t changes_frame_start_ = 0;  // where this frame's changes start in changes_
  mutable uint64_t changes_handed_ = 0;  // the position up to which a view has read them
  /// Forgets the changes of the frame before the one starting now.
  void age_changes();
  struct KindLookup {
    uint64_t generation = 0;
    std::vector<void*> found;
  };
  mutable std::unordered_map<std::type_index, KindLookup> kind_lookups_;
  // find() answers for the current generation (game code looks the same names up every frame).
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  /// The active objects tagged `tag`, in the engine's object order; kept per structure generation.
  const std::vector<GameObject*>& tagged(std::string_view tag) const;
  mutable std::unordered_map<std::string, GameObject*, NameHash, std::equal_to<>> found_by_name_;
  mutable uint64_t found_by_name_generation_ = 0;
  // find_all_with_tag's answers, by tag, for one structure generation.
  mutable std::unordered_map<std::string, std::vector<GameObject*>, NameHash, std::equal_to<>> found_by_tag_;
  mutable uint64_t found_by_tag_generation_ = 0;

  SceneList scenes_;
  bool loading_ = false;  // a scene is being built: objects are not activated yet
  std::string scene_error_;  // reported by the build in progress
  std::function<void(const SceneFailure&)> scene_failure_handler_;

  std::mutex posted_mutex_;
  std::deque<PostedMessage> posted_;
  std::size_t posted_dropped_ = 0;  // since the last warning about it
  std::chrono::steady_clock::time_point posted_drop_warned_{};

  /// A number for each service type, the same in every engine. Defined here so
  /// that code using only a service or two links without the engine's source.
  static size_t next_service_slot() {
    static std::atomic<size_t> next{0};
    return next++;
  }
  template <class T>
  static size_t service_slot() {
    static const size_t slot = next_service_slot();
    return slot;
  }
  std::vector<void*> services_;  // by service_slot()
  std::vector<std::shared_ptr<void>> owned_;
  std::vector<FrameSystem*> systems_;
  PhysicsStepper* physics_ = nullptr;

  GameClock clock_;
  Scheduler scheduler_{clock_};
  double unscaled_time_s_ = 0;
  float delta_s_ = 0;
  float unscaled_delta_s_ = 0;
  float time_scale_ = 1;
  double fixed_accumulator_s_ = 0;
  bool in_fixed_ = false;
  bool audio_paused_ = false;
  bool quit_requested_ = false;
  std::set<std::string, std::less<>> warned_;
  ScreenSettings screen_;
};

template <class T>
const std::vector<void*>& Engine::live_of_type() const {
  KindLookup& l = kind_lookups_[typeid(T)];
  if (l.generation != structure_generation_) {
    l.found.clear();
    for (const auto& o : objects_) {
      if (!o->active_in_hierarchy() || o->destroy_pending()) continue;
      for (const auto& c : o->components())
        if (c->enabled() && !c->destroy_pending_)
          if (auto* t = component_cast<T>(c.get())) l.found.push_back(t);
    }
    l.generation = structure_generation_;
  }
  return l.found;
}

template <class T>
T* Engine::find_object_of_type() const {
  const auto& found = live_of_type<T>();
  return found.empty() ? nullptr : static_cast<T*>(found.front());
}

template <class T>
std::vector<T*> Engine::find_objects_of_type() const {
  const auto& found = live_of_type<T>();
  std::vector<T*> out;
  out.reserve(found.size());
  for (void* p : found) out.push_back(static_cast<T*>(p));
  return out;
}

}  // namespace rw
