// host_bridge: the link between the game and the application that hosts it.
//
// The game creates host objects by Java class name and calls their one-text
// methods; the host answers with messages addressed to a scene object. Three
// back-ends: "jni" (a Java VM loaded at run time, or the one already running in
// the process), "desktop" (C++ stand-ins registered by Java class name) and
// "none". No JNI type appears here: the JNI back-end keeps them in its .cpp.
// Depends on: engine/log.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rw {

/// An object living on the host side, e.g. one Java object. Calls block until
/// the host returns; failures are logged, never thrown.
class HostObject {
 public:
  virtual ~HostObject();
  /// Calls `void method(String text)` on the object.
  virtual void invoke(std::string_view method, std::string_view text) = 0;
};

/// Receives (scene object name, operation, text) from the host. Called from any
/// thread, including threads of the host's own; it must be thread-safe.
using HostMessageSink =
    std::function<void(std::string object_name, std::string operation, std::string text)>;

/// What the player can answer in place of a real host (the desktop back-end).
/// Thread-safe: a key binding and the console reader may both call it.
class HostRewardControls {
 public:
  virtual ~HostRewardControls();
  /// Sends {receiver, "GetAndroidMsg", last reward key}; false when no reward
  /// was requested yet or no sink is set.
  virtual bool answer_reward() = 0;
  /// Sends {receiver, "CustomReward", text}; false when no sink is set.
  virtual bool custom_reward(std::string_view text) = 0;
  /// The last "Reward..." text the host received, empty if none.
  virtual std::string last_reward_key() const = 0;
};

class HostBridge {
 public:
  virtual ~HostBridge();
  /// Creates an object of the named class ("com.example.Name") with its
  /// constructor without arguments. Null, with `error` set, when that fails.
  virtual std::unique_ptr<HostObject> create_object(std::string_view java_class,
                                                    std::string& error) = 0;
  /// Replaces the receiver of host messages; an empty sink drops them. Once
  /// this returns, the old sink is no longer being called.
  virtual void set_message_sink(HostMessageSink sink) = 0;
  /// "jni", "desktop" or "none".
  virtual std::string_view backend_name() const = 0;
  /// The player's reward answers, on back-ends that stand in for a host.
  virtual HostRewardControls* reward_controls() { return nullptr; }
};

struct HostOptions {
  /// Scene object that host messages (rewards) are addressed to.
  std::string receiver_object = "ReciveAndroidMsgUtil";
  /// Desktop host log: empty for none, "-" for standard output, else a file
  /// (truncated on start).
  std::string host_log;
  /// Jar or class folder holding com.roadworks.bridge.*; empty searches next to
  /// the executable, then the build tree.
  std::string bridge_classes;
  /// Java roots searched in order for lib/server/libjvm.so. Empty means
  /// $JAVA_HOME, /usr/lib/jvm/default-java, then the JDK the build used.
  std::vector<std::string> java_homes;
  /// Extra options for a Java VM that this process creates (e.g. "-Xmx64m").
  std::vector<std::string> jvm_options;
};

/// Builds the named back-end ("desktop", "jni", "none"). Never null: an
/// unusable "jni" (no Java VM) or an unknown name yields "none", with a
/// one-line reason in `warning` (also logged). `warning` is cleared otherwise,
/// except for non-fatal problems such as an unwritable host log.
std::unique_ptr<HostBridge> make_host_bridge(std::string_view name, const HostOptions& options,
                                             std::string& warning);

/// The names make_host_bridge accepts, for the program's usage text.
std::vector<std::string> host_backend_names();

}  // namespace rw
