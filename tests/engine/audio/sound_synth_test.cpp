/*
 * Checks the synthesised sounds by measuring their samples, since there are no recordings to
 * compare them with. A parameterised suite puts each named sound through the same checks of
 * format, level, ends, repeatability and length-only form. Plain tests then cover the catalog and
 * the lookup by name, and the character of single sounds. For the last, small helpers reduce a
 * sample vector to one number, such as a mean frequency or a crossing rate, which is held against
 * wide bounds or against another part of the same sound.
 */
#include "engine/audio/sound_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace rw {
namespace {

// Copies the samples out, so that two sounds can be compared by value with ==.
std::vector<float> samples_of(const SoundBuffer& b) {
  return {b.float_samples().begin(), b.float_samples().end()};
}

// The root mean square of the differences between neighbouring samples. n samples have n - 1
// steps, so the signal needs at least two.
double rms_step(const std::vector<float>& s) {
  double sum = 0.0;
  for (std::size_t i = 1; i < s.size(); ++i) sum += double(s[i] - s[i - 1]) * (s[i] - s[i - 1]);
  return std::sqrt(sum / double(s.size() - 1));
}

// The energy-weighted mean frequency of a signal, Hz: for a sine of f Hz the
// rms of its sample steps is 2 sin(pi f / rate) times its own rms.
double mean_frequency(const std::vector<float>& s) {
  double sum = 0.0;
  for (float x : s) sum += double(x) * x;
  // Solves the formula above for f. A 1000 Hz sine at 44100 Hz has a ratio of about 0.1424;
  // asin(0.0712) * 44100 / pi gives 1000 again.
  const double ratio = rms_step(s) / std::sqrt(sum / double(s.size()));
  // The ratio can pass 2 because n - 1 steps are averaged against n samples: {0.5, -1, 0.5} gives
  // 1.5 / 0.707 = 2.12. Without the min, asin would return NaN.
  return std::asin(std::min(1.0, ratio / 2.0)) * double(kAudioSampleRateHz) / 3.141592653589793;
}

// Zero crossings per second over [from, to) of the buffer: a rough pitch.
double crossing_rate(const std::vector<float>& s, std::size_t from, std::size_t to) {
  // A sine crosses zero twice a cycle, so 440 Hz gives about 880. The result therefore serves for
  // comparing two windows, not as a frequency. The window must lie inside the buffer and must not
  // be empty.
  int n = 0;
  for (std::size_t i = from + 1; i < to; ++i)
    if ((s[i - 1] < 0.0f) != (s[i] < 0.0f)) ++n;
  return n * double(kAudioSampleRateHz) / double(to - from);
}

class EverySound : public ::testing::TestWithParam<std::string> {
 protected:
  const SoundBuffer& sound() const {
    const SoundBuffer* b = find_sound(GetParam());
    EXPECT_NE(b, nullptr);
    return *b;
  }
};

TEST_P(EverySound, IsAMonoBufferAtTheDeviceRateWithAudibleContentAndNoClipping) {
  const SoundBuffer& b = sound();
  EXPECT_EQ(b.name(), GetParam());
  EXPECT_EQ(b.channels(), 1);
  EXPECT_EQ(b.sample_rate_hz(), kAudioSampleRateHz);
  EXPECT_GT(b.duration_s(), 0.01);
  EXPECT_LT(b.duration_s(), 12.0);
  const auto s = samples_of(b);
  float peak = 0.0f;
  for (float x : s) {
    // Has to come before the max: std::max(peak, NaN) returns peak, so a NaN sample would
    // otherwise go unnoticed.
    ASSERT_TRUE(std::isfinite(x));
    peak = std::max(peak, std::abs(x));
  }
  // Samples beyond 1.0 would be cut off when the buffer is converted to 16 bits, and a peak of 0.3
  // or less counts as too quiet.
  EXPECT_LE(peak, 1.0f);
  EXPECT_GT(peak, 0.3f);
}

TEST_P(EverySound, LoopsJoinWithoutAJumpAndOneShotsStartAndEndAtSilence) {
  const auto s = samples_of(sound());
  if (sound_loops(GetParam())) {
    // The seam is one more step of the signal: no larger than its typical steps.
    EXPECT_LE(std::abs(s.front() - s.back()), 4.0 * rms_step(s)) << GetParam();
  } else {
    // A one-shot that began or ended away from zero would be heard as a click.
    EXPECT_LT(std::abs(s.front()), 0.01f);
    EXPECT_LT(std::abs(s.back()), 0.01f);
  }
}

// Samples are compared exactly, with no tolerance, so any noise in a sound has to come out the
// same on each synthesis.
TEST_P(EverySound, IsTheSameOnEverySynthesis) {
  const SoundBuffer again = synthesize_sound(GetParam());
  EXPECT_EQ(samples_of(again), samples_of(sound()));
}

// Passing false asks for an outline, which knows its name, format and exact frame count but holds
// no samples. It is not empty() although has_samples() is false, and reading a sample from it
// gives 0.
TEST_P(EverySound, HasALengthOnlyFormOfItsExactLengthWithoutSamples) {
  const SoundBuffer* outline = find_sound(GetParam(), false);
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->name(), GetParam());
  EXPECT_EQ(outline->frame_count(), synthesize_sound(GetParam()).frame_count());
  EXPECT_EQ(outline->channels(), sound().channels());
  EXPECT_EQ(outline->sample_rate_hz(), sound().sample_rate_hz());
  EXPECT_FALSE(outline->empty());
  EXPECT_FALSE(outline->has_samples());
  EXPECT_TRUE(sound().has_samples());
  EXPECT_EQ(outline->sample(outline->frame_count() / 2, 0), 0.0f);
  // Compares addresses: asking for the outline first must not replace the full buffer, and true is
  // the same request as leaving the argument out.
  EXPECT_EQ(find_sound(GetParam(), true), &sound());
}

// The lambda uses the sound's name as the test's name suffix, where googletest accepts letters,
// digits and underscores, so sound names must keep to those.
INSTANTIATE_TEST_SUITE_P(Catalog, EverySound,
                         ::testing::Values("music_menu", "music_level", "level_complete", "level_failed", "countdown",
                                           "sprinkler", "concrete", "engine", "click", "dust", "concrete_pour",
                                           "exhaust", "patch_done", "lamp_set"),
                         [](const auto& info) { return info.param; });

TEST(SoundSynth, CatalogListsEachSoundOnceWithTheLoopsTheGamePlaysLooping) {
  std::set<std::string> names;
  for (const SoundInfo& info : sound_catalog()) {
    // insert() reports false in second when the name is already in the set, which is how a
    // duplicate entry shows.
    EXPECT_TRUE(names.insert(std::string(info.name)).second) << info.name;
    EXPECT_EQ(sound_loops(info.name), info.loop);
  }
  // The same number of names is written out for EverySound above, so a new sound has to be added
  // there and counted here.
  EXPECT_EQ(names.size(), 14u);
  for (const char* looping :
       {"music_menu", "music_level", "countdown", "sprinkler", "engine", "dust", "concrete_pour", "exhaust"})
    EXPECT_TRUE(sound_loops(looping)) << looping;
  for (const char* once : {"level_complete", "level_failed", "click", "patch_done", "lamp_set"})
    EXPECT_FALSE(sound_loops(once)) << once;
}

// An unknown name is an ordinary answer in each call: null, an empty buffer or false.
TEST(SoundSynth, UnknownNameHasNoSound) {
  EXPECT_EQ(find_sound("trumpet"), nullptr);
  EXPECT_EQ(find_sound("trumpet", false), nullptr);
  EXPECT_TRUE(synthesize_sound("trumpet").empty());
  EXPECT_FALSE(sound_loops("trumpet"));
}

TEST(SoundSynth, RegistryHandsOutTheSameBufferEachTime) {
  preload_sounds();
  // Compares pointers, not samples: both lookups must reach one stored buffer.
  EXPECT_EQ(find_sound("engine"), find_sound("engine"));
}

TEST(SoundSynth, DifferentSoundsHaveDifferentSamples) {
  EXPECT_NE(samples_of(*find_sound("music_menu")), samples_of(*find_sound("music_level")));
  EXPECT_NE(samples_of(*find_sound("level_complete")), samples_of(*find_sound("level_failed")));
}

TEST(SoundSynth, CompletionJingleRisesAndFailureFalls) {
  const auto up = samples_of(*find_sound("level_complete"));
  const auto down = samples_of(*find_sound("level_failed"));
  const std::size_t q = kAudioSampleRateHz / 10;  // 100 ms windows inside the first and the last note
  // Compares 450 to 550 ms with 50 to 150 ms. The two crossings per cycle cancel out, so the later
  // note must be more than 1.5 times as high.
  EXPECT_GT(crossing_rate(up, 4 * q + q / 2, 5 * q + q / 2), 1.5 * crossing_rate(up, q / 2, q + q / 2));
  EXPECT_LT(crossing_rate(down, 12 * q, 13 * q), crossing_rate(down, q, 2 * q));
}

TEST(SoundSynth, EngineHumIsLowPitched) {
  // Diesel idle: the waveform repeats 40 times a second.
  const auto s = samples_of(*find_sound("engine"));
  // Integer division: 44100 / 40 gives 1102 frames, half a frame short of the true period.
  const std::size_t period = kAudioSampleRateHz / 40;
  double diff = 0.0, energy = 0.0;
  for (std::size_t i = 0; i + period < s.size(); ++i) {
    // Compares the signal with itself one period later. An exact repeat would give 0, while
    // unrelated noise would differ by at least its own level, so a sum under 0.8 of the energy
    // shows the repeat.
    diff += std::abs(s[i + period] - s[i]);
    energy += std::abs(s[i]);
  }
  EXPECT_LT(diff, 0.8 * energy);
}

TEST(SoundSynth, EffectSoundsSitInTheirOwnRegisters) {
  // Where each sound's energy lies (its mean frequency, Hz): the rumbles low,
  // the lamp's chime high, the tyres' crunch and the pour in between.
  struct Case {
    const char* sound;
    double low_hz, high_hz;
  } cases[] = {{"concrete_pour", 100, 700}, {"exhaust", 100, 700},     {"patch_done", 60, 700},
               {"dust", 900, 3000},         {"lamp_set", 1200, 4000},   {"sprinkler", 4000, 16000}};
  // The bounds are wide on purpose of the check: they tell registers apart and leave room to
  // retune a sound within its own.
  for (const Case& c : cases) {
    const double hz = mean_frequency(samples_of(*find_sound(c.sound)));
    EXPECT_GT(hz, c.low_hz) << c.sound;
    EXPECT_LT(hz, c.high_hz) << c.sound;
  }
}

TEST(SoundSynth, ExhaustPuffsRepeatAtTheEnginesFiring) {
  // 40 puffs a second, as the engine fires: the loudness repeats every 1/40 s.
  const auto s = samples_of(*find_sound("exhaust"));
  const std::size_t period = kAudioSampleRateHz / 40;
  std::vector<double> level(period, 0.0);
  // Folds the sound onto one period, adding up the loudness found at each phase. Puffs at 40 Hz
  // pile up at the same phases, while steady noise would fill all of them about equally and bring
  // loud / quiet near 1.
  for (std::size_t i = 0; i < s.size(); ++i) level[i % period] += std::abs(s[i]);
  const auto [quiet, loud] = std::minmax_element(level.begin(), level.end());
  EXPECT_GT(*loud, 5.0 * *quiet);
}

}  // namespace
}  // namespace rw
