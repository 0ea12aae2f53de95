// The engine sound is an effect: its volume follows the effects bus's gain.
#include <gtest/gtest.h>

#include "app/game_sound.h"
#include "engine/audio/headless_audio_device.h"
#include "engine/components/audio_source.h"
#include "engine/components/components.h"
#include "engine/engine.h"

using namespace rw;

namespace {

// The effects bus at half and the music bus low, so a sound that followed
// the wrong bus would show.
class EngineSoundVolume : public ::testing::Test {
 protected:
  EngineSoundVolume() : audio(install_components(engine, &device)) {
    audio.set_bus_gain(AudioBus::Effects, 0.5f);
    audio.set_bus_gain(AudioBus::Music, 0.1f);
  }
  HeadlessAudioDevice device;
  Engine engine;
  AudioService& audio;
  GameSound sound{device};
};

TEST_F(EngineSoundVolume, FollowsTheEffectsGainAtStartAndLive) {
  sound.update(engine, 10.0f);
  ASSERT_TRUE(sound.playing());
  const float half = device.volume_of(sound.voice());
  EXPECT_GT(half, 0);

  audio.set_bus_gain(AudioBus::Effects, 1.0f);
  sound.update(engine, 10.0f);
  EXPECT_FLOAT_EQ(device.volume_of(sound.voice()), half * 2);
  audio.set_bus_gain(AudioBus::Effects, 0);
  sound.update(engine, 10.0f);
  EXPECT_EQ(device.volume_of(sound.voice()), 0);
  EXPECT_TRUE(sound.playing()) << "silenced, still running";
}

TEST_F(EngineSoundVolume, ExhaustPuffsFollowTheEffectsGainToo) {
  sound.update(engine, 10.0f, 1.0f);
  ASSERT_TRUE(device.is_playing(sound.exhaust_voice()));
  EXPECT_FLOAT_EQ(device.volume_of(sound.exhaust_voice()), exhaust_volume(1) * 0.5f);
  audio.set_bus_gain(AudioBus::Effects, 1.0f);
  sound.update(engine, 10.0f, 1.0f);
  EXPECT_FLOAT_EQ(device.volume_of(sound.exhaust_voice()), exhaust_volume(1));
}

}  // namespace
