/*
 * Registers the bridge components and links a host's message sink to an engine through one shared
 * target, whose mutex guards the engine pointer between host threads and the engine's teardown.
 */
#include "bridge/bridge.h"

#include <mutex>

#include "bridge/CustomClickEvent.h"
#include "bridge/ReciveAndroidMsgUtil.h"
#include "bridge/SendMsgAndroidUtil.h"
#include "engine/registry.h"
#include "engine/ui/ui.h"

void register_bridge_classes() {
  rw::register_ui_classes();
  rw::register_class<SendMsgAndroidUtil>("SendMsgAndroidUtil");
  rw::register_class<CustomClickEvent>("CustomClickEvent");
  rw::register_class<ReciveAndroidMsgUtil>("ReciveAndroidMsgUtil");
}

namespace {
// The sink runs on host threads; the engine clears `engine` when it goes away.
struct SinkTarget {
  std::mutex mutex;
  rw::Engine* engine = nullptr;
};
}  // namespace

void connect_host_bridge(rw::Engine& engine, rw::HostBridge& bridge) {
  auto target = std::make_shared<SinkTarget>();
  target->engine = &engine;
  // The int carries no data: its deleter is the hook that clears the pointer when the engine lets
  // go of it. Taking the lock makes it wait for a message being posted.
  engine.own(std::shared_ptr<int>(new int(0), [target](int* token) {
    std::lock_guard lock(target->mutex);
    target->engine = nullptr;
    delete token;
  }));
  engine.set_service<rw::HostBridge>(&bridge);
  bridge.set_message_sink([target](std::string object_name, std::string operation, std::string text) {
    std::lock_guard lock(target->mutex);
    if (target->engine)
      target->engine->post_message(std::move(object_name), std::move(operation), std::move(text));
  });
}
