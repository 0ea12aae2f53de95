// Runs the real mixer code on SDL's "dummy" driver (set by CTest), which
// consumes audio in real time without a sound card.
#include "engine/audio/sdl_mixer_audio_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace rw {
namespace {

using namespace std::chrono_literals;

// The step of 0.05 radians per sample makes a sine of about 351 Hz at 44100 Hz (0.05 * 44100 / 2
// pi). Its peak is 0.5, well above the 0.2 that the tests below take as audible.
SoundBuffer tone(const std::string& name, double seconds) {
  std::vector<float> s(static_cast<std::size_t>(seconds * kAudioSampleRateHz));
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
  return SoundBuffer::from_float(name, std::move(s));
}

// Gives each test a fresh device with two voices and closes it with the fixture, since a second
// device cannot be open at the same time. Two voices are few enough for the stealing test to fill
// them all.
class SdlMixerDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    device = SdlMixerAudioDevice::open({.voices = 2, .buffer_frames = 512, .driver = "dummy"}, &error);
    // A fatal failure in SetUp skips the test body, so the tests can use device without a null
    // check.
    ASSERT_NE(device, nullptr) << error;
  }

  // Calls update() until the voice stops or the time runs out; true if it stopped.
  bool wait_until_stopped(VoiceId v, std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      // Polled about every 5 ms. A looping voice would use up the whole limit and give false, so
      // callers pass voices that end by themselves; the longest sound here is 1 s at normal pitch.
      device->update();
      if (!device->is_playing(v)) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // Peak output over a stretch of real time.
  float peak_over(std::chrono::milliseconds span) {
    // Called for its side effect: it clears the peak gathered so far, so that the second call
    // returns the peak of this span alone.
    device->take_output_peak();
    std::this_thread::sleep_for(span);
    return device->take_output_peak();
  }

  std::unique_ptr<SdlMixerAudioDevice> device;
  SoundBuffer short_tone = tone("short", 0.1);
  SoundBuffer long_tone = tone("long", 1.0);
};

TEST_F(SdlMixerDevice, OpensOnTheRequestedDriverWithItsVoices) {
  EXPECT_EQ(device->driver_name(), "dummy");
  EXPECT_EQ(device->voice_count(), 2);
}

// The fixture already holds a device, so this open() must give null and a reason.
TEST_F(SdlMixerDevice, OnlyOneDeviceCanBeOpenAtATime) {
  std::string error;
  EXPECT_EQ(SdlMixerAudioDevice::open({.driver = "dummy"}, &error), nullptr);
  EXPECT_FALSE(error.empty());
}

// A plain TEST, not TEST_F: the fixture's open device would make the first open() fail for another
// reason and the last one fail too.
TEST(SdlMixerDeviceOpen, FailsCleanlyWithAReasonWhenThereIsNoSuchDriver) {
  std::string error;
  EXPECT_EQ(SdlMixerAudioDevice::open({.driver = "no_such_driver"}, &error), nullptr);
  EXPECT_NE(error.find("audio"), std::string::npos) << error;
  // Nothing is left half open: a working driver opens afterwards.
  EXPECT_NE(SdlMixerAudioDevice::open({.driver = "dummy"}, &error), nullptr) << error;
}

TEST_F(SdlMixerDevice, OneShotEndsWhileALoopKeepsPlaying) {
  const VoiceId loop = device->play(short_tone, {.loop = true});
  const VoiceId once = device->play(short_tone);
  ASSERT_NE(once, kNoVoice);
  EXPECT_TRUE(wait_until_stopped(once));
  // The loop is the same 0.1 s sound and started first, so by now it has passed its own end and
  // wrapped.
  EXPECT_EQ(device->voice_state(loop), VoiceState::Playing);
  // With the one-shot over, this output can come from the loop alone.
  EXPECT_GT(peak_over(100ms), 0.2f);
  device->stop(loop);
  EXPECT_FALSE(device->is_playing(loop));
}

TEST_F(SdlMixerDevice, LowerPitchMakesTheSameSoundLastLonger) {
  // 0.1 s of sound at a quarter of the pitch takes 0.4 s, so about 0.3 s remain when the normal
  // voice ends.
  const VoiceId slow = device->play(short_tone, {.pitch = 0.25f});
  const VoiceId normal = device->play(short_tone);
  ASSERT_TRUE(wait_until_stopped(normal));
  // Slowed to a quarter, it needs four times the audio the normal one took.
  EXPECT_TRUE(device->is_playing(slow));
  EXPECT_TRUE(wait_until_stopped(slow));
}

TEST_F(SdlMixerDevice, RaisedPitchWhilePlayingShortensTheRest) {
  // Same length and started first, so this voice would also end first if set_pitch() had no
  // effect.
  const VoiceId normal = device->play(long_tone);
  const VoiceId raised = device->play(long_tone);
  device->set_pitch(raised, kMaxPitch);
  ASSERT_TRUE(wait_until_stopped(raised));
  EXPECT_TRUE(device->is_playing(normal));
}

TEST_F(SdlMixerDevice, GlobalPauseHoldsVoicesSilentUntilResumed) {
  const VoiceId before = device->play(short_tone);
  device->set_paused_all(true);
  const VoiceId during = device->play(short_tone);
  // 300 ms is three times the sound's length: a voice that ran on silently would have ended and
  // could not be Paused below.
  EXPECT_LT(peak_over(300ms), 0.01f);
  device->update();
  EXPECT_EQ(device->voice_state(before), VoiceState::Paused);
  EXPECT_EQ(device->voice_state(during), VoiceState::Paused);
  device->set_paused_all(false);
  EXPECT_TRUE(wait_until_stopped(before));
  EXPECT_TRUE(wait_until_stopped(during));
}

TEST_F(SdlMixerDevice, SoundThatIgnoresThePausePlaysThroughIt) {
  const VoiceId held = device->play(short_tone);
  device->set_paused_all(true);
  const VoiceId ui = device->play(short_tone, {.ignore_pause = true});
  // Half of the sound's 0.1 s, so the peak is taken while it still plays.
  EXPECT_GT(peak_over(50ms), 0.2f);
  EXPECT_TRUE(wait_until_stopped(ui));
  EXPECT_EQ(device->voice_state(held), VoiceState::Paused);
}

TEST_F(SdlMixerDevice, MuteSilencesOutputButVoicesRunOn) {
  const VoiceId v = device->play(long_tone, {.loop = true});
  // Shows that the voice is audible first; without this the silence below would prove nothing
  // about muting.
  ASSERT_GT(peak_over(100ms), 0.2f);
  device->set_muted(true);
  std::this_thread::sleep_for(50ms);  // let a block mixed before muting drain
  EXPECT_LT(peak_over(150ms), 0.01f);
  EXPECT_TRUE(device->is_playing(v));
  device->set_muted(false);
  EXPECT_GT(peak_over(100ms), 0.2f);
}

TEST_F(SdlMixerDevice, VolumeScalesTheOutput) {
  const VoiceId v = device->play(long_tone, {.volume = 1.0f, .loop = true});
  const float full = peak_over(100ms);
  device->set_volume(v, 0.25f);
  // A block of 512 frames lasts about 12 ms. The wait lets blocks mixed at full volume go by,
  // since a single one would set the peak.
  std::this_thread::sleep_for(50ms);
  const float quarter = peak_over(100ms);
  EXPECT_NEAR(quarter, full / 4.0f, 0.03f);
}

TEST_F(SdlMixerDevice, StealsTheLeastImportantVoiceAndTheStolenIdGoesQuiet) {
  // A larger number means less important. With both voices busy, priority 0 takes the voice of 200
  // and leaves the one of 128.
  const VoiceId music = device->play(long_tone, {.loop = true, .priority = 200});
  const VoiceId fx = device->play(long_tone, {.loop = true, .priority = 128});
  const VoiceId urgent = device->play(short_tone, {.loop = true, .priority = 0});
  ASSERT_NE(urgent, kNoVoice);
  EXPECT_FALSE(device->is_playing(music));
  EXPECT_TRUE(device->is_playing(fx));
  device->set_pitch(music, 2.0f);  // stale id: no effect on the voice that took its channel
  device->stop(music);
  EXPECT_TRUE(device->is_playing(urgent));
  // 256 is less important than both 0 and 128, so no voice is stolen and play() gives kNoVoice.
  EXPECT_EQ(device->play(short_tone, {.priority = 256}), kNoVoice);
}

TEST_F(SdlMixerDevice, PlaysStereoInt16AndRefusesEmptyBuffers) {
  // 4410 stereo frames, 0.1 s. The values are interleaved, so 40 of them are 20 frames and both
  // sides carry the same 2205 Hz square wave.
  std::vector<std::int16_t> s(2 * 4410);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = (i % 40 < 20) ? 12000 : -12000;
  const VoiceId v = device->play(SoundBuffer::from_int16("square", std::move(s), 2));
  ASSERT_NE(v, kNoVoice);
  EXPECT_TRUE(wait_until_stopped(v));
  EXPECT_EQ(device->play(SoundBuffer{}), kNoVoice);
}

}  // namespace
}  // namespace rw
