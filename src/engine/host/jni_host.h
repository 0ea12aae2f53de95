// jni_host: the back-end that talks to a Java VM through JNI.
//
// The VM library is loaded at run time with dlopen, so the program starts
// without Java; a VM already running in the process (as in an Android app) is
// used as it is. Internal to the host library: make_host_bridge picks it.
// Depends on: host_bridge.h, engine/log, libdl, jni.h (in the .cpp only).
#pragma once

#include <memory>
#include <string>

#include "engine/host/host_bridge.h"

namespace rw {

/// Java class of ours whose static native send(objectName, operation, text)
/// carries host messages to the game.
inline constexpr const char* kGameBridgeClass = "com.roadworks.bridge.GameBridge";

/// Null with a one-line reason in `error` when no Java VM can be had.
std::unique_ptr<HostBridge> make_jni_host_bridge(const HostOptions& options, std::string& error);

/// The process's JavaVM* once a jni bridge has been made, else null. Typed
/// void* to keep jni.h out of this header; tests cast it back.
void* current_java_vm();

}  // namespace rw
