/*
 * Owns the scene objects and drives them frame by frame. step() advances the clocks, delivers
 * posted messages, starts new components, runs fixed, normal and late updates, then removes what
 * was destroyed and performs a due scene load. Components reach the update phases through
 * per-callback lists, which are blanked on removal and compacted at the end of the frame. Look-ups
 * by name and tag are cached per structure generation, and a change log lets views catch up on
 * altered objects.
 */
#include "engine/engine.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "engine/log.h"
#include "engine/registry.h"

namespace rw {
namespace {
// Rounding can leave the accumulator a hair under a full step; this slack still runs that step in
// the current frame.
constexpr double kTimeEpsilon_s = 1e-9;
constexpr double kMaxFixedBacklog_s = 0.25;  // a stalled frame runs at most this much physics
}  // namespace

namespace {
std::atomic<uint64_t> engines_made{0};
// A frame's changes past this many are dropped with the older ones: the views
// that would read them build afresh instead.
constexpr size_t kMaxKeptChanges = 1 << 16;
}  // namespace

// Counting up first makes the first serial 1; the atomic counter keeps serials distinct when
// engines are made on several threads.
Engine::Engine() : serial_(++engines_made) {}

Engine::~Engine() {
  // Objects go first, with their callbacks, while the services they use live.
  std::vector<GameObject*> roots;
  for (auto& o : objects_)
    if (!o->parent()) roots.push_back(o.get());
  for (auto* r : roots) destroy_now(r);
  objects_.clear();
}

// --- objects ------------------------------------------------------------------

void Engine::register_object(GameObject* object) { object->scene_index_ = scenes_.active_index(); }

GameObject* Engine::create_object(std::string name, GameObject* parent) {
  auto owned = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* o = owned.get();
  register_object(o);
  objects_.push_back(std::move(owned));
  structure_changed();
  if (parent) {
    bool was_loading = loading_;
    loading_ = true;  // attach without activation; done below
    o->set_parent(parent, false);
    loading_ = was_loading;
  }
  // During a scene load nothing is activated here; perform_scene_load does it once the whole scene
  // is built. Otherwise the object becomes active only under an active parent.
  if (!loading_ && o->active_self_ && (!parent || parent->active_in_hierarchy_)) activate_hierarchy(o);
  return o;
}

// activate_hierarchy and deactivate_hierarchy live in object.cpp.

void Engine::component_became_active(Component* c) {
  if (c->on_enable_called_) return;
  // Set before the callback, so a nested activation returns at the check above and on_enable and
  // on_disable stay paired. A component that has already started is not queued again when it is
  // re-enabled.
  c->on_enable_called_ = true;
  list_add(c);
  c->on_enable();
  if (!c->started_) queue_start(c);
}

void Engine::component_became_inactive(Component* c) {
  if (!c->on_enable_called_) return;
  c->on_enable_called_ = false;
  list_remove(c);
  c->on_disable();
}

void Engine::list_add(Component* c) {
  for (int k = 0; k < detail::kCallbackListCount; ++k) {
    // slot_[k] is the component's index in lists_[k], or -1 when it is not listed; the check keeps
    // a component from being listed twice.
    if (!(c->callback_mask_ & detail::callback_bit(detail::CallbackList(k))) || c->slot_[k] >= 0) continue;
    c->slot_[k] = static_cast<int32_t>(lists_[k].size());
    lists_[k].push_back(c);
  }
}

void Engine::list_remove(Component* c) {
  for (int k = 0; k < detail::kCallbackListCount; ++k) {
    if (c->slot_[k] < 0) continue;
    // The entry is blanked, not erased: run_list may be walking this list by index, and the slots
    // of the other components must stay right until compact_lists.
    lists_[k][c->slot_[k]] = nullptr;
    c->slot_[k] = -1;
    lists_dirty_ = true;
  }
}

// Skips blanked entries and components whose start() has not run yet. The size is read again on
// each pass, so a started component re-enabled by a callback is still reached in the same run.
template <class Callback>
void Engine::run_list(detail::CallbackList list, Callback callback) {
  // By index: a callback may add components, which appends to the list.
  auto& components = lists_[list];
  for (size_t i = 0; i < components.size(); ++i)
    if (Component* c = components[i]; c && c->started_) (c->*callback)();
}

void Engine::compact_lists() {
  if (!lists_dirty_) return;
  for (int k = 0; k < detail::kCallbackListCount; ++k) {
    auto& list = lists_[k];
    size_t w = 0;
    // Order is kept and each slot follows its component: [A, null, C] becomes [A, C], with C's
    // slot going from 2 to 1. This must not run while run_list walks a list.
    for (size_t r = 0; r < list.size(); ++r)
      if (list[r]) {
        list[r]->slot_[k] = static_cast<int32_t>(w);
        list[w++] = list[r];
      }
    list.resize(w);
  }
  lists_dirty_ = false;
}

void Engine::queue_start(Component* c) {
  if (c->start_queued_ || c->started_) return;
  c->start_queued_ = true;
  start_queue_.push_back(c);
}

void Engine::run_start_phase() {
  // The queue may grow while it runs: components activated by a start() are
  // started in the same phase, after those queued before them.
  for (size_t i = 0; i < start_queue_.size(); ++i) {
    Component* c = start_queue_[i];
    if (!c) continue;
    // Cleared before the checks, so a component that is inactive now and skipped can be queued
    // again when it is next enabled.
    c->start_queued_ = false;
    if (c->started_ || c->destroy_pending_ || !c->is_active_and_enabled()) continue;
    c->started_ = true;
    c->start();
  }
  start_queue_.clear();
}

void Engine::destroy(GameObject* object) {
  if (!object || object->destroy_pending_) return;
  // Only marks and queues; the object stays in memory until flush_destroyed, so pointers to it
  // hold for the rest of the frame's updates. The mark also prevents a second entry in the queue
  // and hides the object from the look-ups.
  object->destroy_pending_ = true;
  structure_changed();
  destroy_queue_.push_back(object);
}

void Engine::destroy(Component* component) {
  if (!component || component->destroy_pending_) return;
  component->destroy_pending_ = true;
  structure_changed();
  destroy_component_queue_.push_back(component);
}

void Engine::dont_destroy_on_load(GameObject* object) {
  if (!object) return;
  // The whole tree is marked from its root, because a scene load picks what to destroy by root: a
  // persistent child under an ordinary root would go with it.
  GameObject* root = object;
  while (root->parent_) root = root->parent_;
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->persistent_ = true;
    o->scene_index_ = -1;
    for (auto* c : o->children_) stack.push_back(c);
  }
}

// Tears down a subtree at once: deactivation first, then the children, then this object's
// components. Memory is not released here; the object only stops being alive, and the caller
// erases dead entries from objects_ afterwards.
void Engine::destroy_now(GameObject* o) {
  if (!o->alive()) return;
  structure_changed();
  deactivate_hierarchy(o);
  // A copy, because each child erases itself from children_ as it is destroyed.
  std::vector<GameObject*> children = o->children_;
  for (auto* child : children) destroy_now(child);
  for (auto& c : o->components_) {
    if (!c->alive()) continue;
    if (c->awoken_) c->on_destroy();
    scheduler_.stop_routines_of(*c);
    scheduler_.cancel_timers_of(*c);
    list_remove(c.get());
    c->invalidate_links();
  }
  // Blanked rather than erased, since run_start_phase may be walking the queue by index.
  for (auto& q : start_queue_)
    if (q && &q->game_object() == o) q = nullptr;
  if (o->parent_) {
    // A child is listed once; erasing it shifts the rest with one move
    // instead of comparing each of a scene root's many children.
    auto& siblings = o->parent_->children_;
    if (auto it = std::find(siblings.begin(), siblings.end(), o); it != siblings.end()) siblings.erase(it);
    o->parent_ = nullptr;
  }
  o->invalidate_links();
}

void Engine::flush_destroyed() {
  if (destroy_component_queue_.empty() && destroy_queue_.empty()) return;
  structure_changed();
  // Taken out of the member first, so that a destroy() made by a callback below goes into the
  // emptied queue and waits for the next flush. Components are handled before objects, whose
  // removal would free them too.
  auto components = std::move(destroy_component_queue_);
  destroy_component_queue_.clear();
  for (Component* c : components) {
    if (!c->alive()) continue;
    component_became_inactive(c);
    if (c->awoken_) c->on_destroy();
    scheduler_.stop_routines_of(*c);
    scheduler_.cancel_timers_of(*c);
    list_remove(c);
    for (auto& q : start_queue_)
      if (q == c) q = nullptr;
    c->invalidate_links();
    auto& list = c->object_->components_;
    list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }),
               list.end());
  }
  auto objects = std::move(destroy_queue_);
  destroy_queue_.clear();
  for (GameObject* o : objects)
    if (o->alive()) destroy_now(o);
  // One sweep after the loop removes the destroyed objects together with the children that
  // destroy_now reached through them.
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](const auto& p) { return !p->alive(); }),
                 objects_.end());
}

// --- look-ups -------------------------------------------------------------------

namespace {
// Distinct names remembered per generation; host messages may name anything.
constexpr size_t kMaxRememberedNames = 512;
}  // namespace

GameObject* Engine::find(std::string_view name) const {
  // The cache is emptied when the structure generation has moved on or 512 names are held. Misses
  // are stored as null, so repeated look-ups of an absent name do not scan the objects again.
  if (found_by_name_generation_ != structure_generation_ || found_by_name_.size() >= kMaxRememberedNames) {
    found_by_name_.clear();
    found_by_name_generation_ = structure_generation_;
  }
  if (auto it = found_by_name_.find(name); it != found_by_name_.end()) return it->second;
  GameObject* found = nullptr;
  // The scan runs in creation order, so the oldest active object wins among equal names.
  for (const auto& o : objects_)
    if (o->active_in_hierarchy_ && !o->destroy_pending_ && o->name_ == name) {
      found = o.get();
      break;
    }
  found_by_name_.emplace(std::string(name), found);
  return found;
}

void Engine::find(const std::string_view* names, size_t count, GameObject** out) const {
  std::fill(out, out + count, nullptr);
  size_t left = count;
  for (const auto& o : objects_) {
    if (!o->active_in_hierarchy_ || o->destroy_pending_) continue;
    // One walk serves all names, without the cache. There is no break: for the names A, B, A, an
    // object called A fills slots 0 and 2, and `left` drops from 3 to 1.
    for (size_t i = 0; i < count; ++i)
      if (!out[i] && o->name_ == names[i]) {
        out[i] = o.get();
        --left;
      }
    if (left == 0) return;
  }
}

// Unlike find(), this also returns inactive objects, and it scans every time.
GameObject* Engine::find_any(std::string_view name) const {
  for (const auto& o : objects_)
    if (o->alive() && !o->destroy_pending_ && o->name_ == name) return o.get();
  return nullptr;
}

GameObject* Engine::find_with_tag(std::string_view tag) const {
  const std::vector<GameObject*>& all = tagged(tag);
  return all.empty() ? nullptr : all.front();
}

// The returned reference points into the cache and lasts at most until a later call empties it;
// find_all_with_tag gives a copy that can be kept.
const std::vector<GameObject*>& Engine::tagged(std::string_view tag) const {
  if (found_by_tag_generation_ != structure_generation_ || found_by_tag_.size() >= kMaxRememberedNames) {
    found_by_tag_.clear();
    found_by_tag_generation_ = structure_generation_;
  }
  if (auto it = found_by_tag_.find(tag); it != found_by_tag_.end()) return it->second;
  std::vector<GameObject*> out;
  for (const auto& o : objects_)
    if (o->active_in_hierarchy_ && !o->destroy_pending_ && o->tag_ == tag) out.push_back(o.get());
  return found_by_tag_.emplace(std::string(tag), std::move(out)).first->second;
}

std::vector<GameObject*> Engine::find_all_with_tag(std::string_view tag) const { return tagged(tag); }

std::vector<GameObject*> Engine::objects() const {
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  for (const auto& o : objects_)
    if (o->alive()) out.push_back(o.get());
  return out;
}

void Engine::warn_once(std::string_view text) {
  if (warned_.insert(std::string(text)).second) log_warning(std::string(text));
}

void Engine::remove_system(FrameSystem* system) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

// --- scenes ---------------------------------------------------------------------

bool Engine::load_scene_now(SceneKey scene) {
  auto index = scenes_.resolve(scene);
  return index && perform_scene_load(*index);
}

bool Engine::perform_scene_load(int index) {
  // Systems hear of the unload while the old scene's objects still exist.
  for (auto* s : systems_) s->on_scene_unload(*this);
  std::vector<GameObject*> roots;
  for (auto& o : objects_)
    if (o->alive() && !o->parent_ && !o->persistent_) roots.push_back(o.get());
  for (auto* r : roots) destroy_now(r);
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](const auto& p) { return !p->alive(); }),
                 objects_.end());
  destroy_queue_.erase(std::remove_if(destroy_queue_.begin(), destroy_queue_.end(),
                                      [](GameObject* o) { return !o->persistent_; }),
                       destroy_queue_.end());

  scenes_.set_active(index);
  const SceneEntry& entry = *scenes_.at(index);
  // The build appends to objects_, so everything from this index on belongs to the new scene. That
  // range is what gets activated on success or discarded on failure.
  size_t first_new = objects_.size();
  loading_ = true;
  scene_error_.clear();
  bool ok = false;
  try {
    ok = entry.build(*this);
  } catch (const std::exception& e) {
    // The exception ends here and `ok` stays false, so a throwing build takes the same path as one
    // that returns false. The old scene is already gone by then and is not restored.
    report_scene_error("scene \"" + entry.name + "\" failed to build: " + e.what());
  }
  loading_ = false;
  if (!ok) {
    // Throw away what was half built; callbacks never ran for it.
    for (size_t i = first_new; i < objects_.size(); ++i) {
      for (auto& c : objects_[i]->components_) c->invalidate_links();
      objects_[i]->invalidate_links();
    }
    objects_.resize(first_new);
    SceneFailure failure{entry.name, std::move(scene_error_)};
    scene_error_.clear();
    if (scene_failure_handler_) {
      if (failure.reason.empty()) failure.reason = "scene \"" + failure.scene + "\" could not be built";
      scene_failure_handler_(failure);
    } else {
      if (!failure.reason.empty()) log_error(failure.reason);
      log_error("scene \"" + failure.scene + "\" could not be loaded");
    }
    return false;
  }
  // Activation in creation order: every awake/on_enable of the scene runs now,
  // every start at the next frame's start phase.
  std::vector<GameObject*> fresh;
  // Copied out first, because an awake or on_enable may create objects and so grow objects_. Those
  // are activated by create_object, as loading_ is false again.
  for (size_t i = first_new; i < objects_.size(); ++i) fresh.push_back(objects_[i].get());
  for (auto* o : fresh)
    if (o->alive() && !o->parent_ && o->active_self_) activate_hierarchy(o);
  return true;
}

// --- messages -------------------------------------------------------------------

bool Engine::post_message(std::string object_name, std::string operation, std::string text) {
  {
    // warn_dropped_messages takes this same mutex, so it is called only after this scope has
    // released it.
    std::lock_guard lock(posted_mutex_);
    if (posted_.size() < kMaxPostedMessages) {
      posted_.push_back({std::move(object_name), std::move(operation), std::move(text)});
      return true;
    }
    ++posted_dropped_;
  }
  warn_dropped_messages();
  return false;
}

// A flood must not flood the log as well: one line per second at most, naming
// how many were lost since the last line. Called on each drop and each frame,
// so the last drops of a flood are reported too.
void Engine::warn_dropped_messages() {
  std::size_t dropped = 0;
  {
    std::lock_guard lock(posted_mutex_);
    const auto now = std::chrono::steady_clock::now();
    // Drops inside the one-second window stay counted: after a line at 10.0 s, two drops before
    // 11.0 s are reported together by the first call from then on. The log is written after
    // unlocking, so posting threads do not wait for it.
    if (posted_dropped_ == 0 || now - posted_drop_warned_ < std::chrono::seconds(1)) return;
    dropped = posted_dropped_;
    posted_dropped_ = 0;
    posted_drop_warned_ = now;
  }
  log_warning(std::to_string(dropped) + " messages from other threads dropped: the queue holds " +
              std::to_string(kMaxPostedMessages) + " at most");
}

void Engine::deliver_posted() {
  warn_dropped_messages();
  std::vector<PostedMessage> batch;
  {
    std::lock_guard lock(posted_mutex_);
    // At most kMessagesPerFrame are taken, oldest first, and the rest wait for later frames.
    // Operations run after the lock is released, so they may post messages themselves.
    const std::size_t n = std::min(posted_.size(), kMessagesPerFrame);
    batch.assign(std::make_move_iterator(posted_.begin()), std::make_move_iterator(posted_.begin() + n));
    posted_.erase(posted_.begin(), posted_.begin() + n);
  }
  for (auto& m : batch) {
    GameObject* o = find(m.object);
    if (!o) {
      log_warning("message \"" + m.operation + "\" for \"" + m.object + "\" dropped: no such active object");
      continue;
    }
    bool taken = false;
    // Targets are gathered before any call, because an operation may change the object's
    // components; each handle is checked again before its turn. Every component offering the
    // operation to the host receives the message.
    std::vector<Ref<Component>> targets;
    for (auto& c : o->components_)
      if (c->class_info_)
        if (auto* op = c->class_info_->operation(m.operation); op && op->host_callable)
          targets.emplace_back(c.get());
    for (auto& t : targets) {
      Component* c = t.get();
      if (!c) continue;
      c->class_info_->operation(m.operation)->call(*c, Arg(m.text));
      taken = true;
    }
    if (!taken)
      log_warning("message \"" + m.operation + "\" for \"" + m.object + "\" dropped: no such operation");
  }
}

// --- changes since a view last looked ------------------------------------------------

void Engine::note_change(GameObject* object, ChangeKind kind) {
  // Runs of changes to one object (a position, then a rotation) are one
  // entry, while no view has been handed it.
  if (changes_.size() > changes_frame_start_ && changes_end() > changes_handed_ && changes_.back().object == object) {
    // An entry already handed out must stay as it is, since a view resuming after it would miss
    // the added kind. Entries from before changes_frame_start_ are not extended either, as the
    // next age_changes drops them.
    changes_.back().kinds |= kind;
    return;
  }
  if (changes_.size() >= kMaxKeptChanges) {
    // The base moves on by the number dropped, so positions keep counting up and a view left
    // behind the base gets false from changes_since.
    changes_base_ += changes_.size();
    changes_.clear();
    changes_frame_start_ = 0;
  }
  changes_.push_back({object, kind});
}

bool Engine::changes_since(uint64_t from, const ObjectChange*& first, size_t& count) const {
  if (from < changes_base_ || from > changes_end()) return false;
  // Positions count from the first change ever logged: with a base of 100 and five entries, from =
  // 103 yields entries 3 and 4. The pointer holds only until the log next changes.
  first = changes_.data() + (from - changes_base_);
  count = changes_end() - from;
  changes_handed_ = changes_end();
  return true;
}

void Engine::age_changes() {
  // Drops what was logged before the previous call, so a change survives the frame it was made in
  // and the next. With a mark of 3 and 8 entries, 3 go, the base rises by 3 and the mark becomes
  // 5.
  changes_.erase(changes_.begin(), changes_.begin() + static_cast<std::ptrdiff_t>(changes_frame_start_));
  changes_base_ += changes_frame_start_;
  changes_frame_start_ = changes_.size();
}

// --- the frame ----------------------------------------------------------------------

void Engine::step(float frame_seconds) {
  ++clock_.frame;
  age_changes();
  unscaled_delta_s_ = frame_seconds;
  delta_s_ = frame_seconds * time_scale_;
  clock_.time_s += delta_s_;
  unscaled_time_s_ += frame_seconds;

  // Before the start phase, so that components activated by a message are started in this same
  // frame.
  deliver_posted();
  run_start_phase();

  // A delta of 1 s leaves 0.25 s to simulate; the excess is discarded and not caught up later.
  fixed_accumulator_s_ = std::min(fixed_accumulator_s_ + delta_s_, kMaxFixedBacklog_s);
  while (fixed_accumulator_s_ + kTimeEpsilon_s >= kFixedStep_s) {
    fixed_accumulator_s_ -= kFixedStep_s;
    in_fixed_ = true;
    run_list(detail::kFixedUpdateList, &Component::fixed_update);
    if (physics_) physics_->physics_step(*this, kFixedStep_s);
    in_fixed_ = false;
  }

  run_list(detail::kUpdateList, &Component::update);
  // By index, because a system can be added during the loop, for example when ScreenFade::instance
  // is first called from a frame_update.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->frame_update(*this, delta_s_);

  scheduler_.run();

  run_list(detail::kLateUpdateList, &Component::late_update);

  // After the last update phase, so objects destroyed this frame stayed valid throughout it;
  // compaction follows because the flush blanks list entries.
  flush_destroyed();
  compact_lists();

  // Last in the frame, when no callback list is being walked. Entries blanked by the load are
  // skipped by run_list until the next compaction.
  if (auto index = scenes_.take_due(*this)) {
    perform_scene_load(*index);
    scenes_.finish_background();
  }
}

}  // namespace rw
