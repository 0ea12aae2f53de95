// bridge: registration of the host bridge classes and the wiring of the
// host's messages into the engine.
// Depends on: engine, engine/host/host_bridge.h.
#pragma once

#include "engine/engine.h"
#include "engine/host/host_bridge.h"

/// Registers "SendMsgAndroidUtil", "CustomClickEvent" and "ReciveAndroidMsgUtil"
/// (and the UI classes CustomClickEvent needs). Call before components are added.
void register_bridge_classes();

/// Makes `engine` the host bridge's service and routes the host's messages
/// into engine.post_message (queued, delivered on the main thread next frame).
/// Either may be destroyed first: once the engine is gone, messages are dropped.
void connect_host_bridge(rw::Engine& engine, rw::HostBridge& bridge);
