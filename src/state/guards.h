// guards: how the game's scripts meet an empty editor reference or a short
// list: the step is skipped and reported instead of crashing. A Report says
// how: the task and menu scripts warn "<who>: <what>"; the game-play
// controller logs the error "No <field> has been assigned in the inspector !",
// each text once per controller.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"

namespace guards {

/// Logs "<who>: <what>" as a warning.
void Warn(std::string_view who, std::string_view what);

/// Warns once per flag: for checks in code that runs every frame.
void WarnOnce(bool& warned, std::string_view who, std::string_view what);

/// Logs `text` as an error unless `reported` already holds it.
void ErrorOnce(std::set<std::string>& reported, const std::string& text);

/// How a guard reports what is missing. It refers to the names it is given
/// (and to the controller's set), so make one for the call it is passed to.
class Report {
 public:
  /// Warnings "<who>: <what>"; `who` names the script or its field.
  Report(std::string_view who) : who_(who) {}
  Report(const char* who) : who_(who) {}
  Report(const std::string& who) : who_(who) {}

  /// The controller's errors about `field`, each text once per `reported`.
  static Report Inspector(std::string_view field, std::set<std::string>& reported);

  /// Reports the missing reference; `warning` is the text after "<who>: " of
  /// the warning form (the controller's form names only the field).
  void Missing(std::string_view warning) const;

 private:
  std::string_view who_;
  std::set<std::string>* reported_ = nullptr;
};

/// Entry `i` (from 0) of a vector, or null when it has none there.
template <class List>
auto At(List& list, std::int64_t i) -> decltype(&list[0]) {
  if (i < 0 || i >= static_cast<std::int64_t>(list.size())) return nullptr;
  return &list[static_cast<size_t>(i)];
}

/// What element `i` of a list of references refers to, or null, reported,
/// when the index is outside the list or the element is empty.
template <class T>
T* At(const std::vector<rw::Ref<T>>& list, std::int64_t i, const Report& report) {
  const rw::Ref<T>* entry = At(list, i);
  if (!entry) {
    report.Missing("no element " + std::to_string(i) + " (the list has " + std::to_string(list.size()) +
                   "); step skipped");
    return nullptr;
  }
  T* item = entry->get();
  if (!item) report.Missing("element " + std::to_string(i) + " not set; step skipped");
  return item;
}

/// Activates or deactivates `object`; an empty one is reported and nothing changes.
void SetShown(rw::GameObject* object, bool shown, const Report& report);
void SetShown(const rw::Ref<rw::GameObject>& object, bool shown, const Report& report);
/// Shows or hides element `i` of `list` (guarded as At).
void SetShownAt(const std::vector<rw::Ref<rw::GameObject>>& list, std::int64_t i, bool shown,
                const Report& report);

}  // namespace guards
