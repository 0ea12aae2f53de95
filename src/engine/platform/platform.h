// platform: the platform services the game talks to — the alert dialog, the
// ad service and the address opener — installed as engine services, in their
// desktop forms by the program and in their recording forms by tests.
#pragma once

#include "engine/platform/ad_service.h"
#include "engine/platform/dialogs.h"
#include "engine/platform/url_opener.h"

namespace rw {

class Engine;

/// The recording forms, owned by the engine they were installed on.
struct RecordingPlatform {
  RecordingDialogs& dialogs;
  RecordingAdService& ads;
  RecordingUrlOpener& opener;
};

/// Installs the in-game alert, the logging ad service and the spawning opener
/// (collected every frame). Once per engine.
void install_desktop_platform(Engine& engine);
/// Installs the recording forms. Once per engine.
RecordingPlatform install_recording_platform(Engine& engine);

}  // namespace rw
