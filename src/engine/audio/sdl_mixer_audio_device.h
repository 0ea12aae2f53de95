// sdl_mixer_audio_device: the desktop audio device, mixed by SDL2_mixer.
//
// One mixer channel per voice; SDL2_mixer does the channel volumes, the
// global pause (Mix_Pause/Mix_Resume) and the master mute. Buffers are
// converted once to the device format (44.1 kHz stereo int16) and cached by
// buffer id for the life of the device. Pitch is done by a channel effect
// that resamples the voice's source (see voice_render), so every voice can be
// pitched while it plays. Only one device may be open at a time, since SDL's
// audio is process-wide. SDL types stay in the .cpp.
// Dependencies: audio_device, voice_render, log; SDL2, SDL2_mixer.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio_device.h"

namespace rw {

struct SdlAudioOptions {
  int voices = 16;
  int buffer_frames = 1024;  // mixer block; ~23 ms at 44.1 kHz
  /// SDL audio driver to use ("dummy" in CI); empty leaves it to SDL and the
  /// SDL_AUDIODRIVER environment variable.
  std::string driver;
};

class SdlMixerAudioDevice final : public AudioDevice {
 public:
  /// Null, with the reason in `error`, when there is no usable audio device.
  static std::unique_ptr<SdlMixerAudioDevice> open(const SdlAudioOptions& options = {}, std::string* error = nullptr);
  ~SdlMixerAudioDevice() override;
  SdlMixerAudioDevice(const SdlMixerAudioDevice&) = delete;
  SdlMixerAudioDevice& operator=(const SdlMixerAudioDevice&) = delete;

  VoiceId play(const SoundBuffer& buffer, const PlayParams& params = {}) override;
  void stop(VoiceId voice) override;
  void stop_all() override;
  void set_pitch(VoiceId voice, float pitch) override;
  void set_volume(VoiceId voice, float volume) override;
  VoiceState voice_state(VoiceId voice) const override;
  void set_paused_all(bool paused) override;
  bool paused_all() const override;
  void set_muted(bool muted) override;
  bool muted() const override;
  void update() override;
  int voice_count() const override;

  /// The SDL driver in use, e.g. "pulseaudio" or "dummy".
  std::string driver_name() const;
  /// Largest absolute output sample (0..1) mixed since the last call: a meter
  /// for diagnostics and tests.
  float take_output_peak();

 private:
  struct Impl;
  explicit SdlMixerAudioDevice(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace rw
