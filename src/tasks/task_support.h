// task_support: the guards the construction task scripts share, so that an
// empty editor reference or a short array becomes a logged warning and a
// skipped step instead of a crash.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"

namespace tasks {

/// Logs "<who>: <what>" as a warning.
void Warn(std::string_view who, std::string_view what);

/// Warns once per flag: for checks in code that runs every frame.
void WarnOnce(bool& warned, std::string_view who, std::string_view what);

/// Element `i` of `list`, or null with a warning naming `who` when the index
/// is outside the list or the element is empty.
template <class T>
T* At(const std::vector<rw::Ref<T>>& list, std::int64_t i, std::string_view who) {
  if (i < 0 || i >= static_cast<std::int64_t>(list.size())) {
    Warn(who, "no element " + std::to_string(i) + " (the list has " + std::to_string(list.size()) +
                  "); step skipped");
    return nullptr;
  }
  T* item = list[static_cast<size_t>(i)].get();
  if (!item) Warn(who, "element " + std::to_string(i) + " not set; step skipped");
  return item;
}

/// Activates or deactivates an object; an empty reference logs a warning.
void SetShown(rw::GameObject* object, bool shown, std::string_view who);
void SetShown(const rw::Ref<rw::GameObject>& object, bool shown, std::string_view who);
/// Shows or hides element `i` of `list` (guarded as At).
void SetShownAt(const std::vector<rw::Ref<rw::GameObject>>& list, std::int64_t i, bool shown,
                std::string_view who);

/// Shows or hides the object a component sits on (a button's object).
template <class C>
void SetObjectShown(const rw::Ref<C>& component, bool shown, std::string_view who) {
  if (C* c = component.get())
    c->game_object().set_active(shown);
  else
    Warn(who, "not set; not shown or hidden");
}

/// "who[i]" for warnings.
std::string Indexed(std::string_view who, std::int64_t i);

}  // namespace tasks
