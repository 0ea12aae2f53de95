#include "tasks/task_support.h"

namespace tasks {

std::string Indexed(std::string_view who, std::int64_t i) {
  return std::string(who) + "[" + std::to_string(i) + "]";
}

}  // namespace tasks
