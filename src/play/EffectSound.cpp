/*
 * Keeps an audio source in step with the particle emitter on the same object. A source that does
 * not loop is triggered by a change in the emitter's burst count, while a looping one is started,
 * stopped and given its volume from the emission rate.
 */
#include "play/EffectSound.h"

#include <algorithm>

#include "engine/components/audio_source.h"
#include "engine/components/particle_emitter.h"
#include "engine/engine.h"
#include "engine/field_readers.h"

float EffectSound::VolumeFor(float rate) const {
  const float v = std::clamp(Volume, 0.0f, 1.0f);
  if (!(FullRate > 0)) return v;
  // Volume 0.8 and FullRate 200 at a rate of 50 give 0.8 * 0.25 = 0.2.
  return v * std::clamp(rate / FullRate, 0.0f, 1.0f);
}

void EffectSound::update() {
  auto* emitter = game_object().get_component<rw::ParticleEmitter>();
  auto* source = game_object().get_component<rw::AudioSource>();
  if (!emitter || !source || !source->enabled()) return;
  if (!source->loop) {
    if (emitter->burst_count() != heard_bursts_ && source->clip) source->play_one_shot(source->clip);
    // Updated even without a clip, so bursts that passed in silence do not sound once a clip is
    // set.
    heard_bursts_ = emitter->burst_count();
    return;
  }
  const bool time_runs = engine().time_scale() > 0 || engine().audio_paused();
  const bool emits = emitter->enabled() && emitter->emitting && emitter->rate > 0 && time_runs;
  if (!emits) {
    if (source->is_playing()) source->stop();
    return;
  }
  source->volume = VolumeFor(emitter->rate);
  if (!source->is_playing()) source->play();
}

void EffectSound::on_disable() {
  if (auto* source = game_object().get_component<rw::AudioSource>(); source && source->loop) source->stop();
}

void EffectSound::reflect(rw::ClassBuilder<EffectSound>& c) {
  c.field("Volume", &EffectSound::Volume, rw::editor_range(0, 1))
      .field("FullRate", &EffectSound::FullRate, rw::editor_range(0, 1000));
}
