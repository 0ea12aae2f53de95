/*
 * Connects scene sounds to an audio device. An AudioSource builds PlayParams from its fields and
 * its bus gain, AudioService::play finds the buffer and starts a voice, and the source keeps the
 * returned ids to stop or adjust later. Each source also remembers the volume, pitch and gain it
 * last applied, so update calls the device only when one of them has changed. The service brings
 * clock and pause up to date before starting a voice as well as once per frame.
 */
#include "engine/components/audio_source.h"

#include <algorithm>

#include "engine/audio/headless_audio_device.h"
#include "engine/audio/sound_synth.h"
#include "engine/field_readers.h"
#include "engine/log.h"

namespace rw {

// The cast is made once; headless_ stays null for another kind of device, and sync then leaves the
// clock alone.
AudioService::AudioService(AudioDevice& device)
    : device_(&device), headless_(dynamic_cast<HeadlessAudioDevice*>(&device)) {}

void AudioService::sync(Engine& engine) {
  if (headless_ && headless_->time_s() != engine.time_s()) headless_->set_time(engine.time_s());
  if (engine.audio_paused() != paused_applied_) {
    // Recorded before the device is told, so the call is made on a change of pause state and not
    // on every sync.
    paused_applied_ = engine.audio_paused();
    device_->set_paused_all(paused_applied_);
  }
}

VoiceId AudioService::play(Engine& engine, const AudioClip& clip, const PlayParams& params) {
  // A source may play before this frame's frame_update has run; without this the voice would start
  // under the previous clock and pause state.
  sync(engine);
  const SoundBuffer* buffer = find_sound(clip.sound, device_->plays_samples());
  if (!buffer) {
    log_warning("AudioSource: clip \"" + clip.id + "\" names no known sound \"" + clip.sound + "\"");
    return kNoVoice;
  }
  return device_->play(*buffer, params);
}

// The enum value is the array index (Effects 0, Music 1), so a new bus also needs a larger
// bus_gain_.
void AudioService::set_bus_gain(AudioBus bus, float gain) { bus_gain_[static_cast<int>(bus)] = clamp_volume(gain); }

void AudioService::frame_update(Engine& engine, float) {
  sync(engine);
  device_->update();
}

// --- AudioSource ---------------------------------------------------------------

AudioService* AudioSource::service() const { return engine().service<AudioService>(); }

PlayParams AudioSource::params(bool looping) const {
  PlayParams p;
  AudioService* s = service();
  // Volume 0.5 on a bus at 0.5 plays at 0.25; with no service the gain counts as 1.
  p.volume = volume * (s ? s->bus_gain(bus) : 1.0f);
  p.pitch = pitch;
  p.loop = looping;
  p.priority = priority;
  p.ignore_pause = ignore_pause;
  return p;
}

void AudioSource::play() {
  AudioService* s = service();
  if (!s) {
    log_warning("AudioSource on \"" + game_object().name() + "\": no audio service, nothing plays");
    return;
  }
  // The old voice is stopped before the clip is checked, so play() without a clip still silences
  // the previous sound.
  if (voice_ != kNoVoice) s->device().stop(voice_);
  voice_ = kNoVoice;
  if (!clip) {
    log_warning("AudioSource on \"" + game_object().name() + "\": play() without a clip");
    return;
  }
  voice_ = s->play(engine(), *clip, params(loop));
  // These match what params() has just sent, so the next update does not send the same values
  // again.
  applied_volume_ = volume;
  applied_gain_ = s->bus_gain(bus);
  applied_pitch_ = pitch;
}

void AudioSource::stop() {
  if (service()) stop_all_voices();
  voice_ = kNoVoice;
  one_shots_.clear();
}

// Forgets the ids as it stops them, so a destroy that follows a disable finds nothing left to
// stop.
void AudioSource::stop_all_voices() {
  AudioService* s = service();
  if (!s) return;
  if (voice_ != kNoVoice) s->device().stop(voice_);
  for (VoiceId v : one_shots_) s->device().stop(v);
  voice_ = kNoVoice;
  one_shots_.clear();
}

bool AudioSource::is_playing() const {
  AudioService* s = service();
  return s && voice_ != kNoVoice && s->device().is_playing(voice_);
}

void AudioSource::play_one_shot(const std::shared_ptr<AudioClip>& c) {
  AudioService* s = service();
  if (!s) {
    log_warning("AudioSource on \"" + game_object().name() + "\": no audio service, nothing plays");
    return;
  }
  if (!c) {
    log_warning("AudioSource on \"" + game_object().name() + "\": play_one_shot() without a clip");
    return;
  }
  // Finished one-shots are dropped here, because update does not remove them and the list would
  // grow with repeated plays.
  std::erase_if(one_shots_, [&](VoiceId v) { return !s->device().is_playing(v); });
  if (VoiceId v = s->play(engine(), *c, params(false)); v != kNoVoice) one_shots_.push_back(v);
}

int AudioSource::one_shots_playing() const {
  AudioService* s = service();
  if (!s) return 0;
  return static_cast<int>(
      std::count_if(one_shots_.begin(), one_shots_.end(), [&](VoiceId v) { return s->device().is_playing(v); }));
}

void AudioSource::on_enable() {
  if (play_on_awake && clip) play();
}

void AudioSource::on_disable() { stop_all_voices(); }

void AudioSource::on_destroy() { stop_all_voices(); }

void AudioSource::update() {
  if (voice_ == kNoVoice && one_shots_.empty()) return;
  AudioService* s = service();
  if (!s) return;
  const float gain = s->bus_gain(bus);
  // A change of volume alone does not reach running one-shots; when the gain moves they take the
  // source's current volume along with it.
  if (gain != applied_gain_)  // the player's volume moved: the one-shots follow it too
    for (VoiceId v : one_shots_) s->device().set_volume(v, volume * gain);
  if (voice_ != kNoVoice && (volume != applied_volume_ || gain != applied_gain_))
    s->device().set_volume(voice_, volume * gain);
  if (voice_ != kNoVoice && pitch != applied_pitch_) s->device().set_pitch(voice_, pitch);
  // Stored last, because the comparisons above need the old values and the gain is compared twice.
  applied_volume_ = volume;
  applied_pitch_ = pitch;
  applied_gain_ = gain;
}

void AudioSource::reflect(ClassBuilder<AudioSource>& c) {
  c.field("clip", &AudioSource::clip)
      .field("priority", &AudioSource::priority)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::play_on_awake)
      .field("ignorePause", &AudioSource::ignore_pause)
      .field("bus", &AudioSource::bus)
      .op("Play", &AudioSource::play)
      .op("Stop", &AudioSource::stop);
}

}  // namespace rw
