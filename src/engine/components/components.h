// components: installs the engine-side component layers into an Engine and
// registers their classes for scene data.
//
// install_components() creates, on the engine and owned by it, the audio
// service (on the given device, or on a headless device of its own when the
// device is null), the tween system and the shared screen fade. Calling it
// again returns the installed audio service. register_component_classes()
// registers "AudioSource", "Animator", "MeshRenderer", "Camera" and
// "ScreenFade" with the class registry (idempotent).
// Dependencies: engine core, rw_audio.
#pragma once

#include "engine/engine.h"

namespace rw {

class AudioDevice;
class AudioService;

/// `device` is not owned and must outlive the engine; null means headless.
AudioService& install_components(Engine& engine, AudioDevice* device);

void register_component_classes();

}  // namespace rw
