// game_sound: the engine sound of the player's vehicle.
//
// One looping "engine" voice on the audio device while a player's vehicle is
// driven in game play; its pitch follows the vehicle's speed (0.8 at rest,
// rising by 1 per 40 km/h, at most 2). It stops when there is no vehicle or
// when game time stands still without the global audio pause (a finished
// level's panel); under the global pause the device holds it with every other
// voice. Its volume follows the effects bus's gain. Depends on rw_audio (device and synthesised sounds).
#pragma once

#include <optional>

#include "engine/audio/audio_device.h"

namespace rw {

class Engine;

/// The engine voice's pitch at a speed (km/h, either direction).
float engine_pitch(float speed_km_h);
/// The engine and exhaust voices' volumes at a throttle (-1..1, either way), before the bus gain.
float engine_volume(float throttle);
float exhaust_volume(float throttle);

class GameSound {
 public:
  explicit GameSound(AudioDevice& device) : device_(device) {}
  ~GameSound();
  GameSound(const GameSound&) = delete;
  GameSound& operator=(const GameSound&) = delete;

  /// Once per frame. `vehicle_speed_km_h`: the player's vehicle's speed, or
  /// nullopt when none is being driven; `throttle`: its throttle (-1..1).
  void update(const Engine& engine, std::optional<float> vehicle_speed_km_h, float throttle = 0);
  bool playing() const { return device_.is_playing(voice_); }
  VoiceId voice() const { return voice_; }
  VoiceId exhaust_voice() const { return exhaust_; }

 private:
  /// Starts `sound` looping on `voice`, or moves it to `pitch` and `volume`.
  void keep_looping(VoiceId& voice, float& applied, const char* sound, float pitch, float volume);
  void stop(VoiceId& voice);

  AudioDevice& device_;
  VoiceId voice_ = kNoVoice;
  VoiceId exhaust_ = kNoVoice;
  float volume_ = 0;          // as last given to the device
  float exhaust_volume_ = 0;  // as last given to the device
};

}  // namespace rw
