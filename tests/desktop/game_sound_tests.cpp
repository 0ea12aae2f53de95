// The engine sound: a looping voice whose pitch follows the vehicle's speed,
// heard only while a vehicle is driven, with exhaust puffs while the throttle is held.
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

// The device is declared before the sound built on it. Members are destroyed in reverse order, so
// the sound goes first.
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
  // One Play event after two updates proves that the voice was re-pitched and not started again.
  ASSERT_EQ(device.events_of(AudioEventKind::Play).size(), 1u);
  EXPECT_TRUE(device.events_of(AudioEventKind::Play)[0].params.loop);
}

TEST_F(EngineSound, StopsWithoutAVehicle) {
  sound.update(engine, 10.0f);
  sound.update(engine, std::nullopt);
  EXPECT_FALSE(sound.playing());
}

// Time scale 0 occurs in both halves, so it cannot decide alone: with the audio-paused flag set
// the voice is kept, and without the flag it is stopped. The test pauses the device itself, beside
// setting the engine's flag.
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

// The 0.02 rows show that a slight throttle still counts as none, in either direction.
TEST(ExhaustVolume, IsNoneWithoutThrottleAndRisesWithItEitherWay) {
  struct Case {
    float throttle;
    bool heard;
  } cases[] = {{0, false}, {0.02f, false}, {-0.02f, false}, {0.3f, true}, {-0.3f, true}, {1, true}, {-1, true}};
  for (const Case& c : cases) EXPECT_EQ(exhaust_volume(c.throttle) > 0, c.heard) << c.throttle;
  EXPECT_FLOAT_EQ(exhaust_volume(-0.3f), exhaust_volume(0.3f));
  EXPECT_GT(exhaust_volume(1), exhaust_volume(0.3f));
  EXPECT_FLOAT_EQ(exhaust_volume(2), exhaust_volume(1)) << "levels off at full throttle";
  EXPECT_GT(engine_volume(1), engine_volume(0)) << "the engine itself grows louder";
}

TEST_F(EngineSound, PuffsLoopAtTheEnginesPitchWhileTheThrottleIsHeldAndStopWithIt) {
  sound.update(engine, 10.0f, 0.0f);
  EXPECT_FALSE(device.is_playing(sound.exhaust_voice())) << "idling: no puffs";
  // Kept for the comparison below: the speed stays at 10, so a louder engine can come from the
  // throttle alone.
  const float idle_engine = device.volume_of(sound.voice());
  sound.update(engine, 10.0f, 1.0f);
  const VoiceId puffs = sound.exhaust_voice();
  ASSERT_TRUE(device.is_playing(puffs));
  EXPECT_EQ(device.sound_of(puffs), "exhaust");
  EXPECT_FLOAT_EQ(device.pitch_of(puffs), device.pitch_of(sound.voice()));
  EXPECT_FLOAT_EQ(device.volume_of(puffs), exhaust_volume(1));
  EXPECT_GT(device.volume_of(sound.voice()), idle_engine);
  // Speed and throttle change together while the voice id must stay, so volume and pitch are both
  // adjusted on the running loop.
  sound.update(engine, 30.0f, 0.3f);
  EXPECT_EQ(sound.exhaust_voice(), puffs) << "the same voice, softer and higher";
  EXPECT_FLOAT_EQ(device.volume_of(puffs), exhaust_volume(0.3f));
  EXPECT_FLOAT_EQ(device.pitch_of(puffs), engine_pitch(30));
  sound.update(engine, 30.0f, 0.0f);
  EXPECT_FALSE(device.is_playing(puffs));
  EXPECT_TRUE(sound.playing()) << "the engine runs on";
}

// Puffs follow the engine sound's rules even with the throttle held throughout. The voice is asked
// for again after time restarts, since the id in puffs belongs to the loop that was stopped.
TEST_F(EngineSound, PuffsArePausedAndStoppedWithTheEngine) {
  sound.update(engine, 10.0f, 1.0f);
  const VoiceId puffs = sound.exhaust_voice();
  engine.set_time_scale(0);
  engine.set_audio_paused(true);
  device.set_paused_all(true);
  sound.update(engine, 10.0f, 1.0f);
  EXPECT_EQ(device.voice_state(puffs), VoiceState::Paused);
  engine.set_audio_paused(false);
  device.set_paused_all(false);
  sound.update(engine, 10.0f, 1.0f);
  EXPECT_FALSE(device.is_playing(puffs)) << "a finished level";
  engine.set_time_scale(1);
  sound.update(engine, 10.0f, 1.0f);
  ASSERT_TRUE(device.is_playing(sound.exhaust_voice()));
  sound.update(engine, std::nullopt, 1.0f);
  EXPECT_FALSE(device.is_playing(sound.exhaust_voice())) << "no vehicle";
}

}  // namespace
