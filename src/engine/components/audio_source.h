// audio_source: sounds played by scene objects, through the engine's audio
// service on an AudioDevice.
//
// A clip names a synthesised sound (AudioClip::sound); the buffer comes from
// the synth registry. A source has one main sound (play/stop) and any number
// of one-shots on top (play_one_shot), which play once with the source's
// volume, pitch and priority and are not touched by play(). Disabling the
// source, deactivating its object or destroying it stops everything it plays;
// a play_on_awake source starts its clip whenever it becomes active, so a
// looping one plays exactly while its object is active.
//
// The AudioService polls Engine::audio_paused() every frame (and before every
// play) and holds every voice through the global pause, except those of
// sources with ignore_pause. With a HeadlessAudioDevice the service drives the
// device clock with game time, so recorded events carry the game time at which
// they happened; at time scale 0 headless voices stand still.
// Every source plays on one of two buses, music or effects, each with a gain
// (linear, 0..1, default 1) that the player's settings set; a change of gain
// reaches the sounds already playing within a frame.
// Limits: no 3D positioning (every source is heard at its own volume).
// Dependencies: engine core, rw_audio (audio_device, sound_synth).
#pragma once

#include <memory>
#include <vector>

#include "engine/assets.h"
#include "engine/audio/audio_device.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/registry.h"

namespace rw {

class HeadlessAudioDevice;

/// Which of the player's volumes a sound follows.
enum class AudioBus { Effects, Music };
template <>
struct EnumNames<AudioBus> {
  static constexpr std::pair<AudioBus, const char*> values[] = {{AudioBus::Effects, "Effects"},
                                                                {AudioBus::Music, "Music"}};
};

/// The engine's audio service: owns nothing but the link to the device.
class AudioService : public FrameSystem {
 public:
  explicit AudioService(AudioDevice& device);

  AudioDevice& device() const { return *device_; }
  /// The device as headless, or null when it is a real back-end.
  HeadlessAudioDevice* headless() const { return headless_; }

  /// Brings the device clock (headless) and the global pause up to date.
  void sync(Engine& engine);
  /// Starts a clip's sound; kNoVoice (with a warning) for an unknown sound.
  VoiceId play(Engine& engine, const AudioClip& clip, const PlayParams& params);

  void frame_update(Engine& engine, float dt_s) override;

  /// The bus's gain, multiplied into every volume of its sounds; clamped to [0, 1].
  void set_bus_gain(AudioBus bus, float gain);
  float bus_gain(AudioBus bus) const { return bus_gain_[static_cast<int>(bus)]; }

 private:
  float bus_gain_[2] = {1, 1};
  AudioDevice* device_;
  HeadlessAudioDevice* headless_ = nullptr;
  bool paused_applied_ = false;
};

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  int priority = kDefaultPriority;  // 0 most important .. 256 least
  float volume = 1;                 // linear gain 0..1
  float pitch = 1;                  // playback-rate factor
  bool loop = false;
  bool play_on_awake = false;  // with loop: plays while its object is active
  bool ignore_pause = false;   // keeps playing through the global audio pause
  AudioBus bus = AudioBus::Effects;

  /// Plays the clip from its start, replacing the main sound (not the one-shots).
  void play();
  /// Stops the main sound and every one-shot of this source.
  void stop();
  /// The main sound has neither ended nor been stopped (held by the global pause counts).
  bool is_playing() const;
  void play_one_shot(const std::shared_ptr<AudioClip>& c);
  /// One-shots of this source still sounding.
  int one_shots_playing() const;
  VoiceId voice() const { return voice_; }

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
  void update() override;

  static void reflect(ClassBuilder<AudioSource>& c);

 private:
  AudioService* service() const;
  PlayParams params(bool looping) const;
  void stop_all_voices();

  VoiceId voice_ = kNoVoice;
  std::vector<VoiceId> one_shots_;
  float applied_volume_ = 1, applied_pitch_ = 1, applied_gain_ = 1;
};

}  // namespace rw
