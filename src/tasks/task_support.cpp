#include "tasks/task_support.h"

#include "engine/log.h"

namespace tasks {

void Warn(std::string_view who, std::string_view what) {
  std::string text(who);
  text += ": ";
  text += what;
  rw::log_warning(text);
}

void WarnOnce(bool& warned, std::string_view who, std::string_view what) {
  if (warned) return;
  warned = true;
  Warn(who, what);
}

void SetShown(rw::GameObject* object, bool shown, std::string_view who) {
  if (object)
    object->set_active(shown);
  else
    Warn(who, "not set; not shown or hidden");
}

void SetShown(const rw::Ref<rw::GameObject>& object, bool shown, std::string_view who) {
  SetShown(object.get(), shown, who);
}

void SetShownAt(const std::vector<rw::Ref<rw::GameObject>>& list, std::int64_t i, bool shown,
                std::string_view who) {
  if (rw::GameObject* o = At(list, i, who)) o->set_active(shown);
}

std::string Indexed(std::string_view who, std::int64_t i) {
  return std::string(who) + "[" + std::to_string(i) + "]";
}

}  // namespace tasks
