// scene_list: the scenes the game can load, the active one and the load that
// is due.
//
// Scenes are named by build index (their position in the list) or by name;
// `resolve` turns either into an index and logs the one error for a scene that
// is not in the list. A load is requested at once (`request`, done at the end
// of the frame) or in the background (`start_background`): a background load
// prepares its scene a stage per frame up to progress 0.9, and is due the frame
// after. A requested load replaces a background one, which then fails. The
// engine asks `take_due` once per frame and performs what it returns.
// Main thread only. Depends on: log.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rw {

class Engine;

/// A scene as the scene list knows it: a name, a build index and how to build it.
struct SceneEntry {
  std::string name;
  /// Builds the scene's objects into the engine (scene data or test code).
  /// Returns false when the scene could not be built (errors already logged).
  std::function<bool(Engine&)> build;
  /// Optional staged preparation for background loads (read and parse files):
  /// called once per frame until it returns true.
  std::function<bool(Engine&, float& progress)> prepare;
};

/// A scene named by build index or by name.
struct SceneKey {
  SceneKey(int index) : index(index) {}
  SceneKey(std::string_view name) : name(name), by_name(true) {}
  SceneKey(const char* name) : name(name), by_name(true) {}
  SceneKey(const std::string& name) : name(name), by_name(true) {}

  int index = -1;
  std::string_view name;  // not owned: a key lives for one call
  bool by_name = false;
};

/// A background scene load, observed by loading screens.
class AsyncSceneLoad {
 public:
  /// 0..0.9 while preparing, 1 once the scene is loaded.
  float progress() const { return progress_; }
  bool is_done() const { return done_; }
  /// The scene could not be found or another load replaced this one.
  bool failed() const { return failed_; }

 private:
  friend class SceneList;
  int index_ = -1;
  float progress_ = 0;
  bool done_ = false;
  bool failed_ = false;
};

class SceneList {
 public:
  void add(SceneEntry entry);
  int count() const { return static_cast<int>(scenes_.size()); }
  /// Build index of the first scene named `name`, or -1.
  int index_of(std::string_view name) const;
  /// The scene at `index`, or null when out of range.
  const SceneEntry* at(int index) const;
  /// The build index of `key`; logs an error and returns nothing when the
  /// scene is not in the list.
  std::optional<int> resolve(SceneKey key) const;

  int active_index() const { return active_; }
  /// Name of the active scene; empty before the first load.
  std::string active_name() const;
  /// Records `index` as the active scene and counts the load.
  void set_active(int index);
  /// Number of scene loads performed so far.
  int loads() const { return loads_; }

  /// Asks for `key` to replace the active scene at the end of the frame.
  void request(SceneKey key);
  /// Starts preparing `key` in the background; the returned load has failed
  /// at once when the scene is not in the list. An earlier background load
  /// still preparing fails.
  std::shared_ptr<AsyncSceneLoad> start_background(SceneKey key);
  /// End of frame: the index of the scene to load now, if one is due; advances
  /// a background load by one stage otherwise.
  std::optional<int> take_due(Engine& engine);
  /// Marks the background load handed out by the last `take_due` as loaded.
  void finish_background();

 private:
  std::vector<SceneEntry> scenes_;
  int active_ = -1;
  int loads_ = 0;
  int requested_ = -1;
  std::shared_ptr<AsyncSceneLoad> background_;
  std::shared_ptr<AsyncSceneLoad> loading_;  // handed out by take_due, finished after the load
};

}  // namespace rw
