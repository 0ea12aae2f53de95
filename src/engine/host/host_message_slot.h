// host_message_slot: the one place a back-end's host messages pass through.
//
// Holds the current HostMessageSink behind a mutex that is kept while the sink
// runs, so replacing the sink waits for calls in flight: after set() returns the
// old sink is never called again. A sink must not call set() itself.
// Depends on: host_bridge.h.
#pragma once

#include <mutex>
#include <string>

#include "engine/host/host_bridge.h"

namespace rw {

class HostMessageSlot {
 public:
  void set(HostMessageSink sink);
  /// False when no sink is set; the message is then dropped.
  bool send(std::string object_name, std::string operation, std::string text) const;

 private:
  mutable std::mutex mutex_;
  HostMessageSink sink_;
};

}  // namespace rw
