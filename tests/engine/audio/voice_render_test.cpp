/*
 * Checks the two steps that turn a sound into output. to_stereo_s16 converts a buffer to
 * interleaved 16-bit stereo at the wanted rate, and render_voice reads such samples at a pitch
 * into an output block. A VoiceCursor carries the position and the loop and ended flags from call
 * to call, so the tests look at the cursor as well as the samples. Even indexes are left, odd ones
 * right.
 */
#include "engine/audio/voice_render.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rw {
namespace {

// Stereo source whose left sample is 100 * frame index and right is the negative.
std::vector<std::int16_t> ramp(int frames) {
  // On a straight line, interpolation at position p gives 100 * p, which makes expected values
  // easy to work out. Tests should read no further than frame 327, as 32800 no longer fits in 16
  // bits.
  std::vector<std::int16_t> s;
  for (int i = 0; i < frames; ++i) {
    s.push_back(static_cast<std::int16_t>(100 * i));
    s.push_back(static_cast<std::int16_t>(-100 * i));
  }
  return s;
}

TEST(ToStereoS16, MonoFloatIsCopiedToBothSidesAndClamped) {
  const SoundBuffer b = SoundBuffer::from_float("m", {0.0f, 0.5f, -2.0f, 1.5f});
  const auto s = to_stereo_s16(b, kAudioSampleRateHz);
  ASSERT_EQ(s.size(), 8u);
  // Indexes 2 and 3 are the two sides of frame 1: 0.5 * 32767 = 16383.5, rounded to 16384.
  EXPECT_EQ(s[2], 16384);
  EXPECT_EQ(s[3], 16384);
  // -2.0 is clamped to -1.0 before scaling by 32767, hence -32767 and not -32768.
  EXPECT_EQ(s[4], -32767);
  EXPECT_EQ(s[7], 32767);
}

TEST(ToStereoS16, StereoInt16KeepsItsSides) {
  const SoundBuffer b = SoundBuffer::from_int16("s", {1000, -1000, 2000, -2000}, 2);
  const auto s = to_stereo_s16(b, kAudioSampleRateHz);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_NEAR(s[0], 1000, 1);
  EXPECT_NEAR(s[1], -1000, 1);
  EXPECT_NEAR(s[3], -2000, 1);
}

TEST(ToStereoS16, OtherRateIsResampledToTheSameDuration) {
  const SoundBuffer b = SoundBuffer::from_float("r", std::vector<float>(22050, 0.25f), 1, 22050);
  const auto s = to_stereo_s16(b, kAudioSampleRateHz);
  // 22050 frames at 22050 Hz last 1 s, which is 44100 frames at the device rate. The value checked
  // next is 0.25 * 32767, rounded.
  EXPECT_NEAR(double(s.size() / 2), 44100.0, 2.0);
  EXPECT_NEAR(s[20000], 8192, 1);
}

struct PitchCase {
  float pitch;
  int frames_consumed_per_10_out;
};

class RenderPitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(RenderPitch, PitchIsTheSourceFramesReadPerOutputFrameWithInterpolation) {
  const auto src = ramp(1000);
  VoiceCursor cursor;
  std::vector<std::int16_t> out(20);
  render_voice(src, GetParam().pitch, cursor, out);
  // Ten output frames move the cursor by 10 * pitch; dividing by 1.0 merely turns the int into a
  // double.
  EXPECT_DOUBLE_EQ(cursor.position_frames, GetParam().frames_consumed_per_10_out / 1.0);
  for (int o = 0; o < 10; ++o) {
    // At pitch 0.5, output frame 3 reads position 1.5, half way between 100 and 200, and gives
    // 150.
    EXPECT_NEAR(out[2 * o], 100.0 * o * GetParam().pitch, 1.0);
    EXPECT_NEAR(out[2 * o + 1], -100.0 * o * GetParam().pitch, 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Pitches, RenderPitch,
                         ::testing::Values(PitchCase{1.0f, 10}, PitchCase{2.0f, 20}, PitchCase{0.5f, 5}));

TEST(RenderVoice, OneShotEndsAndTheRestIsSilence) {
  const auto src = ramp(4);
  VoiceCursor cursor;
  // Filled with 7 beforehand, so the zeros checked below must have been written by render_voice.
  std::vector<std::int16_t> out(20, 7);
  render_voice(src, 1.0f, cursor, out);
  EXPECT_TRUE(cursor.ended);
  // The last source frame, 3, lands at index 6; from index 8 on the source has run out.
  EXPECT_EQ(out[6], 300);
  for (std::size_t i = 8; i < out.size(); ++i) EXPECT_EQ(out[i], 0) << i;
}

// Five frames fill the block exactly. The end must be reported in this call, not in a later one
// that would render pure silence.
TEST(RenderVoice, OneShotEndingExactlyAtTheBufferEndIsEnded) {
  const auto src = ramp(5);
  VoiceCursor cursor;
  std::vector<std::int16_t> out(10);
  render_voice(src, 1.0f, cursor, out);
  EXPECT_TRUE(cursor.ended);
}

TEST(RenderVoice, LoopWrapsAndInterpolatesAcrossTheSeam) {
  const auto src = ramp(4);  // 0, 100, 200, 300
  VoiceCursor cursor{.position_frames = 3.5, .loop = true};
  std::vector<std::int16_t> out(6);
  render_voice(src, 1.0f, cursor, out);
  EXPECT_FALSE(cursor.ended);
  EXPECT_EQ(out[0], 150);  // half way from 300 back to 0
  // The position goes from 3.5 to 4.5, which wraps to 0.5 in the 4-frame loop, between 0 and 100.
  EXPECT_EQ(out[2], 50);
  EXPECT_EQ(out[4], 150);
  EXPECT_DOUBLE_EQ(cursor.position_frames, 2.5);
}

// Without frames there is nothing to interpolate, so the block is cleared and the voice ends at
// once.
TEST(RenderVoice, EmptySourceIsSilentAndEnded) {
  VoiceCursor cursor;
  std::vector<std::int16_t> out(4, 9);
  render_voice({}, 1.0f, cursor, out);
  EXPECT_TRUE(cursor.ended);
  EXPECT_EQ(out, std::vector<std::int16_t>(4, 0));
}

}  // namespace
}  // namespace rw
