// The engine sound: a looping voice whose pitch follows the vehicle's speed,
// heard only while a vehicle is driven.
#include <gtest/gtest.h>

#include "app/game_sound.h"
#include "engine/audio/headless_audio_device.h"
#include "engine/engine.h"

using namespace rw;

namespace {

TEST(EnginePitch, RisesWithSpeedEitherWayAndLevelsOff) {
  struct Case {
    float speed_km_h, pitch;
  } cases[] = {{0, 0.8f}, {20, 1.3f}, {-20, 1.3f}, {40, 1.8f}, {200, 2.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(engine_pitch(c.speed_km_h), c.pitch) << c.speed_km_h;
}

class EngineSound : public ::testing::Test {
 protected:
  Engine engine;
  HeadlessAudioDevice device;
  GameSound sound{device};
};

TEST_F(EngineSound, LoopsTheEngineSoundAndFollowsTheSpeed) {
  sound.update(engine, 0.0f);
  ASSERT_TRUE(sound.playing());
  EXPECT_EQ(device.sound_of(sound.voice()), "engine");
  EXPECT_FLOAT_EQ(device.pitch_of(sound.voice()), 0.8f);
  const VoiceId voice = sound.voice();
  sound.update(engine, 20.0f);
  EXPECT_EQ(sound.voice(), voice);  // the same voice, re-pitched
  EXPECT_FLOAT_EQ(device.pitch_of(voice), 1.3f);
  ASSERT_EQ(device.events_of(AudioEventKind::Play).size(), 1u);
  EXPECT_TRUE(device.events_of(AudioEventKind::Play)[0].params.loop);
}

TEST_F(EngineSound, StopsWithoutAVehicle) {
  sound.update(engine, 10.0f);
  sound.update(engine, std::nullopt);
  EXPECT_FALSE(sound.playing());
}

TEST_F(EngineSound, StopsWhenTimeStandsStillButIsHeldByTheGlobalPause) {
  sound.update(engine, 10.0f);
  engine.set_time_scale(0);
  engine.set_audio_paused(true);  // the pause menu: held, not stopped
  device.set_paused_all(true);
  sound.update(engine, 10.0f);
  EXPECT_EQ(device.voice_state(sound.voice()), VoiceState::Paused);
  engine.set_audio_paused(false);  // a finished level: time stopped, sound goes
  device.set_paused_all(false);
  sound.update(engine, 10.0f);
  EXPECT_FALSE(sound.playing());
}

}  // namespace
