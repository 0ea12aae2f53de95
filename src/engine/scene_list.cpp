/*
 * Turns scene requests into at most one due load per call. Both kinds of request go through
 * resolve, so later steps work with a valid index alone. An immediate request waits in requested_,
 * a background one in background_, and take_due serves the immediate one first. The caller builds
 * the returned scene, then calls finish_background to complete the shared handle.
 */
#include "engine/scene_list.h"

#include <algorithm>
#include <utility>

#include "engine/log.h"

namespace rw {
namespace {
// Stages and progress of a background load; the last stage is the load itself.
constexpr float kPreparedProgress = 0.9f;
constexpr float kBelowPrepared = 0.89f;  // the most a prepare that is not done yet may show
// Two steps reach 0.9, so an entry without prepare is due on the third take_due call.
constexpr float kStageWithoutPrepare = 0.45f;
}  // namespace

void SceneList::add(SceneEntry entry) { scenes_.push_back(std::move(entry)); }

int SceneList::index_of(std::string_view name) const {
  for (size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].name == name) return static_cast<int>(i);
  return -1;
}

const SceneEntry* SceneList::at(int index) const {
  return index >= 0 && index < count() ? &scenes_[index] : nullptr;
}

std::optional<int> SceneList::resolve(SceneKey key) const {
  const int index = key.by_name ? index_of(key.name) : key.index;
  // An unknown name gives -1, which at() rejects like any other index out of range.
  if (at(index)) return index;
  const std::string which = key.by_name ? "Scene '" + std::string(key.name) + "'"
                                        : "Scene with build index " + std::to_string(key.index);
  log_error(which + " couldn't be loaded because it is not in the scene list");
  return std::nullopt;
}

std::string SceneList::active_name() const {
  const SceneEntry* s = at(active_);
  return s ? s->name : std::string();
}

void SceneList::set_active(int index) {
  active_ = index;
  ++loads_;
}

void SceneList::request(SceneKey key) {
  // A key that fails to resolve leaves an earlier pending request in place; a valid one overwrites
  // it.
  if (auto index = resolve(key)) requested_ = *index;
}

std::shared_ptr<AsyncSceneLoad> SceneList::start_background(SceneKey key) {
  auto op = std::make_shared<AsyncSceneLoad>();
  auto index = resolve(key);
  if (!index) {
    op->failed_ = true;
    return op;
  }
  op->index_ = *index;
  if (background_) background_->failed_ = true;  // nobody would ever see it finish
  background_ = op;
  return op;
}

std::optional<int> SceneList::take_due(Engine& engine) {
  if (requested_ >= 0) {
    const int index = std::exchange(requested_, -1);
    if (background_) {
      background_->failed_ = true;
      background_.reset();
    }
    return index;
  }
  if (!background_) return std::nullopt;
  AsyncSceneLoad& op = *background_;
  if (op.progress_ < kPreparedProgress) {
    const SceneEntry& entry = scenes_[op.index_];
    if (entry.prepare) {
      float p = 0;
      const bool ready = entry.prepare(engine, p);
      op.progress_ = ready ? kPreparedProgress : std::min(kBelowPrepared, p * kPreparedProgress);
    } else {
      op.progress_ = std::min(kPreparedProgress, op.progress_ + kStageWithoutPrepare);
    }
    return std::nullopt;
  }
  // Moving the handle out empties background_, so a background load started during the build
  // neither fails nor replaces this one.
  loading_ = std::move(background_);
  return loading_->index_;
}

void SceneList::finish_background() {
  // Nothing is held here after an immediate request, so the call is then harmless.
  if (!loading_) return;
  loading_->progress_ = 1.0f;
  loading_->done_ = true;
  loading_.reset();
}

}  // namespace rw
