/*
 * Chooses a back-end by name and falls back to a bridge that refuses every creation, so the caller
 * gets a bridge object either way. Successful choices return early; an unusable "jni" and an
 * unknown name each set a warning and meet at the shared logging and fallback at the end. Asking
 * for "none" by name is a normal choice and leaves the warning empty.
 */
#include "engine/host/host_bridge.h"

#include "engine/host/desktop_host.h"
#include "engine/host/jni_host.h"
#include "engine/log.h"

namespace rw {

HostObject::~HostObject() = default;
HostRewardControls::~HostRewardControls() = default;
HostBridge::~HostBridge() = default;

namespace {

// No host at all: every creation fails, so nothing is ever sent.
class NoneHostBridge : public HostBridge {
 public:
  std::unique_ptr<HostObject> create_object(std::string_view java_class,
                                            std::string& error) override {
    error = "no host: cannot create " + std::string(java_class);
    return nullptr;
  }
  void set_message_sink(HostMessageSink) override {}
  std::string_view backend_name() const override { return "none"; }
};

}  // namespace

std::unique_ptr<HostBridge> make_host_bridge(std::string_view name, const HostOptions& options,
                                             std::string& warning) {
  warning.clear();
  if (name == "desktop") return make_desktop_host_bridge(options, warning);
  if (name == "none") return std::make_unique<NoneHostBridge>();
  if (name == "jni") {
    std::string error;
    // A null bridge drops out of this branch, and the reason in error becomes part of the warning.
    if (auto bridge = make_jni_host_bridge(options, error)) return bridge;
    warning = "host bridge: no Java VM, running without a host (" + error + ")";
  } else {
    warning = "host bridge: unknown back-end '" + std::string(name) + "', running without a host";
  }
  log_warning(warning);
  return std::make_unique<NoneHostBridge>();
}

std::vector<std::string> host_backend_names() { return {"desktop", "jni", "none"}; }

}  // namespace rw
