/*
 * Creates host objects from C++ factories looked up by Java class name. The bridge passes creation
 * to its registry and sinks to its slot, which the registered objects share in order to send
 * messages back.
 */
#include "engine/host/in_process_host.h"

namespace rw {

void HostObjectRegistry::add(std::string java_class, HostObjectFactory factory) {
  // Assignment through operator[] replaces an earlier factory of the same name; emplace would keep
  // the old one.
  factories_[std::move(java_class)] = std::move(factory);
}

bool HostObjectRegistry::contains(std::string_view java_class) const {
  return factories_.find(java_class) != factories_.end();
}

std::unique_ptr<HostObject> HostObjectRegistry::create(std::string_view java_class,
                                                       std::string& error) const {
  auto it = factories_.find(java_class);
  // An empty std::function counts as not registered, because calling it would throw
  // std::bad_function_call. On success error is left untouched.
  if (it == factories_.end() || !it->second) {
    error = "host class not found: " + std::string(java_class);
    return nullptr;
  }
  auto object = it->second();
  if (!object) error = "host class " + std::string(java_class) + " could not be constructed";
  return object;
}

std::vector<std::string> HostObjectRegistry::class_names() const {
  std::vector<std::string> names;
  for (const auto& [name, factory] : factories_) names.push_back(name);
  return names;
}

// slot_ is never null after construction, so set_message_sink needs no check. A slot made here is
// unknown to the registered factories unless they are handed it through slot().
InProcessHostBridge::InProcessHostBridge(HostObjectRegistry registry,
                                         std::shared_ptr<HostMessageSlot> slot,
                                         std::string backend_name,
                                         std::shared_ptr<HostRewardControls> controls)
    : registry_(std::move(registry)),
      slot_(slot ? std::move(slot) : std::make_shared<HostMessageSlot>()),
      backend_name_(std::move(backend_name)),
      controls_(std::move(controls)) {}

std::unique_ptr<HostObject> InProcessHostBridge::create_object(std::string_view java_class,
                                                               std::string& error) {
  return registry_.create(java_class, error);
}

void InProcessHostBridge::set_message_sink(HostMessageSink sink) { slot_->set(std::move(sink)); }

}  // namespace rw
