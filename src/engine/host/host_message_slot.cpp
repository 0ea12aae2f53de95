/*
 * Keeps one mutex across both replacing and running the sink, so deliveries happen one at a time
 * and a sink must not call send() itself.
 */
#include "engine/host/host_message_slot.h"

namespace rw {

void HostMessageSlot::set(HostMessageSink sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

bool HostMessageSlot::send(std::string object_name, std::string operation,
                           std::string text) const {
  std::lock_guard lock(mutex_);
  if (!sink_) return false;
  sink_(std::move(object_name), std::move(operation), std::move(text));
  return true;
}

}  // namespace rw
