// in_process_host: hosts written in C++ and registered by Java class name.
//
// A registry maps class names to factories; the bridge creates objects from it.
// Objects that talk back get the bridge's message slot from their factory. The
// desktop build's AndroidHelper stand-in is one such host (desktop_host.h).
// Depends on: host_bridge.h, host_message_slot.h.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/host_bridge.h"
#include "engine/host/host_message_slot.h"

namespace rw {

using HostObjectFactory = std::function<std::unique_ptr<HostObject>()>;

class HostObjectRegistry {
 public:
  /// Registers (or replaces) the factory for a Java class name.
  void add(std::string java_class, HostObjectFactory factory);
  bool contains(std::string_view java_class) const;
  /// Null with `error` set when the class is not registered or the factory
  /// returns null.
  std::unique_ptr<HostObject> create(std::string_view java_class, std::string& error) const;
  std::vector<std::string> class_names() const;

 private:
  std::map<std::string, HostObjectFactory, std::less<>> factories_;
};

class InProcessHostBridge : public HostBridge {
 public:
  /// `slot` is shared with the registered objects so that they can send; a
  /// null slot gets a fresh one.
  InProcessHostBridge(HostObjectRegistry registry, std::shared_ptr<HostMessageSlot> slot,
                      std::string backend_name = "desktop",
                      std::shared_ptr<HostRewardControls> controls = nullptr);

  std::unique_ptr<HostObject> create_object(std::string_view java_class,
                                            std::string& error) override;
  void set_message_sink(HostMessageSink sink) override;
  std::string_view backend_name() const override { return backend_name_; }
  HostRewardControls* reward_controls() override { return controls_.get(); }

  const HostObjectRegistry& registry() const { return registry_; }
  const std::shared_ptr<HostMessageSlot>& slot() const { return slot_; }

 private:
  HostObjectRegistry registry_;
  std::shared_ptr<HostMessageSlot> slot_;
  std::string backend_name_;
  std::shared_ptr<HostRewardControls> controls_;
};

}  // namespace rw
