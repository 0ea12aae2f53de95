/*
 * Turns a vehicle's speed and throttle into two looping voices, the engine and its exhaust. Each
 * update() works out pitch and volume, and keep_looping() starts a voice or adjusts the one
 * already playing. voice_ and exhaust_ remember the voices between calls.
 */
#include "app/game_sound.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/sound_synth.h"
#include "engine/components/audio_source.h"
#include "engine/engine.h"

namespace rw {

namespace {
constexpr float kIdlePitch = 0.8f;
constexpr float kPitchPerKmH = 1.0f / 40.0f;
constexpr float kTopPitch = 2.0f;
constexpr float kEngineVolume = 0.45f;  // under the music and the task sounds
constexpr float kEngineThrottleBoost = 0.25f;  // share louder at full throttle
constexpr float kExhaustVolume = 0.35f;        // at full throttle
constexpr float kExhaustIdle = 0.2f;           // share of it at the lightest throttle
constexpr float kThrottleHeard = 0.05f;        // less is no throttle: no exhaust voice

float throttle_share(float throttle) { return std::clamp(std::fabs(throttle), 0.0f, 1.0f); }
}  // namespace

float engine_pitch(float speed_km_h) {
  // 20 km/h gives 0.8 + 0.5 = 1.3, and the cap of 2.0 is reached at 48 km/h. Reversing sounds like
  // driving forward.
  return std::min(kIdlePitch + std::fabs(speed_km_h) * kPitchPerKmH, kTopPitch);
}

float engine_volume(float throttle) { return kEngineVolume * (1 + kEngineThrottleBoost * throttle_share(throttle)); }

float exhaust_volume(float throttle) {
  const float t = throttle_share(throttle);
  if (t < kThrottleHeard) return 0;
  // Half throttle gives 0.35 * (0.2 + 0.8 * 0.5) = 0.21.
  return kExhaustVolume * (kExhaustIdle + (1 - kExhaustIdle) * t);
}

GameSound::~GameSound() {
  device_.stop(voice_);
  device_.stop(exhaust_);
}

void GameSound::stop(VoiceId& voice) {
  if (voice != kNoVoice) device_.stop(voice);
  voice = kNoVoice;
}

void GameSound::keep_looping(VoiceId& voice, float& applied, const char* sound, float pitch, float volume) {
  // A voice the device no longer plays is started afresh. If the sound is not found, nothing plays
  // and the next call tries again.
  if (!device_.is_playing(voice)) {
    const SoundBuffer* buffer = find_sound(sound, device_.plays_samples());
    if (!buffer) return;
    PlayParams p;
    p.loop = true;
    p.volume = volume;
    p.pitch = pitch;
    p.priority = kDefaultPriority;
    voice = device_.play(*buffer, p);
    applied = volume;
    return;
  }
  device_.set_pitch(voice, pitch);
  // The volume is sent only when it differs from the last one applied.
  if (volume != applied) device_.set_volume(voice, volume);
  applied = volume;
}

void GameSound::update(const Engine& engine, std::optional<float> vehicle_speed_km_h, float throttle) {
  // A time scale of 0 ends both loops, unless the audio is paused: then they are kept.
  const bool wanted = vehicle_speed_km_h && (engine.time_scale() > 0 || engine.audio_paused());
  if (!wanted) {
    stop(voice_);
    stop(exhaust_);
    return;
  }
  const float pitch = engine_pitch(*vehicle_speed_km_h);
  // An effect: it follows the player's effects volume.
  const AudioService* audio = engine.service<AudioService>();
  const float gain = audio ? audio->bus_gain(AudioBus::Effects) : 1.0f;
  keep_looping(voice_, volume_, "engine", pitch, engine_volume(throttle) * gain);
  const float puffs = exhaust_volume(throttle);
  if (puffs > 0)
    keep_looping(exhaust_, exhaust_volume_, "exhaust", pitch, puffs * gain);
  else
    stop(exhaust_);
}

}  // namespace rw
