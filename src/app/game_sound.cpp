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
}  // namespace

float engine_pitch(float speed_km_h) {
  return std::min(kIdlePitch + std::fabs(speed_km_h) * kPitchPerKmH, kTopPitch);
}

GameSound::~GameSound() { device_.stop(voice_); }

void GameSound::update(const Engine& engine, std::optional<float> vehicle_speed_km_h) {
  const bool wanted = vehicle_speed_km_h && (engine.time_scale() > 0 || engine.audio_paused());
  if (!wanted) {
    if (voice_ != kNoVoice) device_.stop(voice_);
    voice_ = kNoVoice;
    return;
  }
  const float pitch = engine_pitch(*vehicle_speed_km_h);
  // An effect: it follows the player's effects volume.
  const AudioService* audio = engine.service<AudioService>();
  const float volume = kEngineVolume * (audio ? audio->bus_gain(AudioBus::Effects) : 1.0f);
  if (!device_.is_playing(voice_)) {
    const SoundBuffer* engine_sound = find_sound("engine", device_.plays_samples());
    if (!engine_sound) return;
    PlayParams p;
    p.loop = true;
    p.volume = volume;
    p.pitch = pitch;
    p.priority = kDefaultPriority;
    voice_ = device_.play(*engine_sound, p);
    volume_ = volume;
    return;
  }
  device_.set_pitch(voice_, pitch);
  if (volume != volume_) device_.set_volume(voice_, volume);
  volume_ = volume;
}

}  // namespace rw
