/*
 * Sets up the engine-side services and registers the component classes. Each service is handed to
 * the engine three ways: own keeps it alive, set_service lets components look it up by type, and
 * add_system puts it among the engine's systems.
 */
#include "engine/components/components.h"

#include <memory>

#include "engine/audio/headless_audio_device.h"
#include "engine/components/animator.h"
#include "engine/components/audio_source.h"
#include "engine/components/camera.h"
#include "engine/components/mesh_renderer.h"
#include "engine/components/particle_emitter.h"
#include "engine/components/screen_fade.h"
#include "engine/components/tween.h"
#include "engine/heightmap.h"

namespace rw {

AudioService& install_components(Engine& engine, AudioDevice* device) {
  // The audio service doubles as the mark that installation is done, so a second call ignores its
  // device argument and adds no second tween system.
  if (AudioService* s = engine.service<AudioService>()) return *s;
  if (!device) {
    auto headless = std::make_shared<HeadlessAudioDevice>();
    // AudioService keeps a plain pointer to its device, so the engine must share ownership before
    // the local shared_ptr goes away.
    engine.own(headless);
    device = headless.get();
  }
  auto audio = std::make_shared<AudioService>(*device);
  engine.own(audio);
  engine.set_service<AudioService>(audio.get());
  engine.add_system(audio.get());

  auto tweens = std::make_shared<Tweens>();
  engine.own(tweens);
  engine.set_service<Tweens>(tweens.get());
  engine.add_system(tweens.get());

  ScreenFade::instance(engine);
  return *audio;
}

void register_component_classes() {
  register_class<AudioSource>("AudioSource");
  register_class<Animator>("Animator");
  register_class<MeshRenderer>("MeshRenderer");
  register_class<Heightmap>("Heightmap");
  register_class<Camera>("Camera");
  register_class<ParticleEmitter>("ParticleEmitter");
  register_class<ScreenFadeControl>("ScreenFade");
}

}  // namespace rw
