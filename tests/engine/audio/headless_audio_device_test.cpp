/*
 * Drives the headless audio device by setting its clock by hand and checks what its voices do and
 * what its event log records. A test plays buffers, moves the time in chosen steps, then compares
 * voice state, position and logged events. Since the clock moves only through set_time, no test
 * waits for real time and the expected moments can be worked out exactly. A step may jump far past
 * a sound's end, yet the log must hold the moment at which the sound really ended. Other tests
 * cover pausing, muting, clamping and the choice of voice when all are busy.
 */
#include "engine/audio/headless_audio_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rw {
namespace {

// A mono buffer of the given length; the content does not matter here.
SoundBuffer silent(const std::string& name, double seconds) {
  // The sample count is the length times the rate, cut to a whole number, and the vector fills
  // itself with zeros. A length of 0 gives an empty buffer, which a device refuses.
  return SoundBuffer::from_float(name, std::vector<float>(static_cast<std::size_t>(seconds * kAudioSampleRateHz)));
}

class HeadlessDevice : public ::testing::Test {
 protected:
  // Two voices are enough for the tests that play two sounds side by side. gtest builds a new
  // fixture for each test, so every one starts with a fresh clock and an empty log.
  HeadlessAudioDevice device{2};
  SoundBuffer one_second = silent("one", 1.0);
  SoundBuffer two_seconds = silent("two", 2.0);
};

struct EndCase {
  float pitch;
  // Measured from the start of the sound, not from the device's zero: 2 seconds at pitch 0.5 last
  // 4.
  double expected_end_s;
};

class NonLoopEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(NonLoopEnd, SoundEndsAfterItsDurationDividedByPitchAndRecordsTheExactMoment) {
  HeadlessAudioDevice device;
  const SoundBuffer two = silent("two", 2.0);
  // Starting at 10 rather than 0 shows that the end is counted from the moment of play.
  device.set_time(10.0);
  const VoiceId v = device.play(two, {.pitch = GetParam().pitch});
  const double end = 10.0 + GetParam().expected_end_s;
  device.set_time(end - 0.01);
  EXPECT_TRUE(device.is_playing(v));
  // The step lands half a second late on purpose. At pitch 2 the end is due at 11.0 and the clock
  // jumps to 11.5, but the event must still say 11.0.
  device.set_time(end + 0.5);
  EXPECT_FALSE(device.is_playing(v));
  const auto ends = device.events_of(AudioEventKind::End);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].voice, v);
  EXPECT_EQ(ends[0].sound, "two");
  EXPECT_NEAR(ends[0].time_s, end, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Pitches, NonLoopEnd,
                         ::testing::Values(EndCase{1.0f, 2.0}, EndCase{2.0f, 1.0}, EndCase{0.5f, 4.0}));

TEST_F(HeadlessDevice, KeepsTimeOnlySoALengthOnlyBufferPlaysAndEndsAsItsFullBufferWould) {
  EXPECT_FALSE(device.plays_samples());
  // Has the name and frame count of the full buffer but no samples. A device that only keeps time
  // needs nothing more, so both voices must move and end together.
  const SoundBuffer outline = SoundBuffer::length_only("two", two_seconds.frame_count());
  const VoiceId full = device.play(two_seconds);
  const VoiceId bare = device.play(outline);
  ASSERT_NE(bare, kNoVoice);
  device.set_time(1.99);
  EXPECT_TRUE(device.is_playing(full));
  EXPECT_TRUE(device.is_playing(bare));
  EXPECT_DOUBLE_EQ(device.position_s(bare), device.position_s(full));
  device.set_time(2.01);
  EXPECT_FALSE(device.is_playing(bare));
  const auto ends = device.events_of(AudioEventKind::End);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_DOUBLE_EQ(ends[0].time_s, ends[1].time_s);
}

TEST_F(HeadlessDevice, LoopingSoundNeverEndsAndWrapsItsPosition) {
  const VoiceId v = device.play(one_second, {.loop = true});
  // A hundred whole rounds of the one-second sound and a quarter of the next leave the position at
  // 0.25.
  device.set_time(100.25);
  EXPECT_EQ(device.voice_state(v), VoiceState::Playing);
  EXPECT_NEAR(device.position_s(v), 0.25, 1e-9);
  EXPECT_TRUE(device.events_of(AudioEventKind::End).empty());
}

TEST_F(HeadlessDevice, PitchChangedMidwayMovesTheEnd) {
  const VoiceId v = device.play(two_seconds);
  device.set_time(1.0);  // half way through
  // One second of sound is left, and at double pitch it takes half a second, so the end moves from
  // 2.0 to 1.5. The later jump to 2.0 must not shift the recorded time.
  device.set_pitch(v, 2.0f);
  device.set_time(1.49);
  EXPECT_TRUE(device.is_playing(v));
  device.set_time(2.0);
  ASSERT_EQ(device.events_of(AudioEventKind::End).size(), 1u);
  EXPECT_NEAR(device.events_of(AudioEventKind::End)[0].time_s, 1.5, 1e-9);
  EXPECT_FLOAT_EQ(device.events_of(AudioEventKind::SetPitch)[0].value, 2.0f);
}

TEST_F(HeadlessDevice, GlobalPauseHoldsVoicesAndSoundsStartedDuringItStartPaused) {
  const VoiceId first = device.play(one_second);
  device.set_time(0.5);
  device.set_paused_all(true);
  const VoiceId during = device.play(one_second);
  device.set_time(30.0);
  EXPECT_EQ(device.voice_state(first), VoiceState::Paused);
  EXPECT_EQ(device.voice_state(during), VoiceState::Paused);
  // A paused voice still counts as playing; only voice_state tells the two apart.
  EXPECT_TRUE(device.is_playing(first));
  EXPECT_NEAR(device.position_s(first), 0.5, 1e-9);

  device.set_paused_all(false);
  // The first sound was held at 0.5 from time 0.5 to 30.0, so its other half runs out at 30.5. The
  // second starts from its beginning at 30.0 and has played only 0.6 of its second.
  device.set_time(30.6);
  EXPECT_FALSE(device.is_playing(first));
  EXPECT_TRUE(device.is_playing(during));
  const auto ends = device.events_of(AudioEventKind::End);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_NEAR(ends[0].time_s, 30.5, 1e-9);
  EXPECT_EQ(device.events_of(AudioEventKind::PauseAll).size(), 1u);
  EXPECT_EQ(device.events_of(AudioEventKind::ResumeAll).size(), 1u);
}

TEST_F(HeadlessDevice, SoundThatIgnoresThePausePlaysThroughIt) {
  const VoiceId held = device.play(one_second);
  device.set_paused_all(true);
  const VoiceId ui = device.play(one_second, {.ignore_pause = true});
  EXPECT_EQ(device.voice_state(ui), VoiceState::Playing);
  device.set_time(1.5);
  EXPECT_FALSE(device.is_playing(ui));
  EXPECT_EQ(device.voice_state(held), VoiceState::Paused);
  EXPECT_NEAR(device.events_of(AudioEventKind::End)[0].time_s, 1.0, 1e-9);
}

TEST_F(HeadlessDevice, ARepeatedPauseOrMuteRecordsNothingNew) {
  device.set_paused_all(true);
  device.set_paused_all(true);
  device.set_muted(true);
  device.set_muted(true);
  // One event for the pause and one for the mute: a call that changes nothing leaves no trace in
  // the log.
  EXPECT_EQ(device.events().size(), 2u);
}

TEST_F(HeadlessDevice, MutingSilencesWithoutStoppingTime) {
  const VoiceId v = device.play(one_second);
  device.set_muted(true);
  EXPECT_TRUE(device.muted());
  device.set_time(0.4);
  EXPECT_NEAR(device.position_s(v), 0.4, 1e-9);
  device.set_time(1.2);
  EXPECT_FALSE(device.is_playing(v));
}

struct StealCase {
  const char* behaviour;
  // A larger number means a less important sound, as the case with 200 against 128 shows.
  int first_priority;
  int second_priority;
  int newcomer_priority;
  int expected_victim;  // 0 or 1: which of the two playing sounds is displaced; -1: refused
};

class Stealing : public ::testing::TestWithParam<StealCase> {};

TEST_P(Stealing, NewSoundTakesTheLeastImportantVoiceOnlyIfNoMoreImportantThanItself) {
  const StealCase& c = GetParam();
  HeadlessAudioDevice device(2);
  const SoundBuffer a = silent("a", 1.0), b = silent("b", 1.0), n = silent("new", 1.0);
  const VoiceId va = device.play(a, {.priority = c.first_priority});
  // The small step makes the first sound the older one, which decides between equal priorities.
  device.set_time(0.1);
  const VoiceId vb = device.play(b, {.priority = c.second_priority});
  const VoiceId vn = device.play(n, {.priority = c.newcomer_priority});
  // A refused newcomer gets no voice and must leave both playing sounds untouched.
  if (c.expected_victim < 0) {
    EXPECT_EQ(vn, kNoVoice) << c.behaviour;
    EXPECT_TRUE(device.is_playing(va) && device.is_playing(vb)) << c.behaviour;
    EXPECT_EQ(device.events_of(AudioEventKind::Refused).size(), 1u);
    return;
  }
  ASSERT_NE(vn, kNoVoice) << c.behaviour;
  const VoiceId victim = c.expected_victim == 0 ? va : vb;
  const VoiceId survivor = c.expected_victim == 0 ? vb : va;
  EXPECT_FALSE(device.is_playing(victim)) << c.behaviour;
  EXPECT_TRUE(device.is_playing(survivor)) << c.behaviour;
  const auto stolen = device.events_of(AudioEventKind::Stolen);
  ASSERT_EQ(stolen.size(), 1u);
  EXPECT_EQ(stolen[0].voice, victim);
}

// The candidate is the voice with the largest number, or the oldest among equals, and it yields
// unless the newcomer's number is larger still. With 0 and 10 playing, the candidate is 10, and a
// newcomer at 128 is refused; 256 yields to another 256.
INSTANTIATE_TEST_SUITE_P(
    Priorities, Stealing,
    ::testing::Values(StealCase{"lower priority number wins over the default", 128, 200, 128, 1},
                      StealCase{"equal priorities: the oldest goes", 128, 128, 128, 0},
                      StealCase{"a less important newcomer is refused", 0, 10, 128, -1},
                      StealCase{"lowest priority 256 is taken even by 256", 256, 0, 256, 0}));

TEST_F(HeadlessDevice, CallsOnAVoiceThatEndedOrWasStolenDoNothing) {
  const VoiceId v = device.play(one_second);
  device.set_time(2.0);
  // The log already holds the start and the end of the sound, so it is emptied first; anything in
  // it afterwards would come from the three calls below.
  device.clear_events();
  device.stop(v);
  device.set_pitch(v, 2.0f);
  device.set_volume(v, 0.1f);
  EXPECT_TRUE(device.events().empty());
  // The freed slot gets a fresh id, never the old one.
  const VoiceId next = device.play(one_second);
  EXPECT_NE(next, v);
  EXPECT_FALSE(device.is_playing(v));
}

TEST_F(HeadlessDevice, EmptyBufferIsRefused) {
  EXPECT_EQ(device.play(SoundBuffer{}), kNoVoice);
  EXPECT_EQ(device.events_of(AudioEventKind::Refused).size(), 1u);
}

TEST_F(HeadlessDevice, OutOfRangeParametersAreClamped) {
  // Each value falls outside its range in a different way: the volume is cut to 1, a pitch that is
  // not a number becomes 1, and the priority is brought to the lowest one. The Play event records
  // the limited priority, not the one asked for.
  const VoiceId v = device.play(one_second, {.volume = 3.0f,
                                             .pitch = std::numeric_limits<float>::quiet_NaN(),
                                             .priority = 999});
  EXPECT_FLOAT_EQ(device.volume_of(v), 1.0f);
  EXPECT_FLOAT_EQ(device.pitch_of(v), 1.0f);
  EXPECT_EQ(device.events_of(AudioEventKind::Play)[0].params.priority, kLowestPriority);
  device.set_pitch(v, 100.0f);
  EXPECT_FLOAT_EQ(device.pitch_of(v), kMaxPitch);
  device.set_volume(v, -1.0f);
  EXPECT_FLOAT_EQ(device.volume_of(v), 0.0f);
}

TEST_F(HeadlessDevice, ClockSetBackwardsMovesNoVoice) {
  device.set_time(5.0);
  const VoiceId v = device.play(one_second);
  device.set_time(5.5);
  // Going back changes only the point from which further steps are counted. The voice stays at
  // 0.5, reaches 0.9 when the clock shows 0.4, and is past its one second at 0.6.
  device.set_time(0.0);  // e.g. a new scene's game time
  EXPECT_NEAR(device.position_s(v), 0.5, 1e-9);
  device.set_time(0.4);
  EXPECT_TRUE(device.is_playing(v));
  device.set_time(0.6);
  EXPECT_FALSE(device.is_playing(v));
}

TEST_F(HeadlessDevice, SoundsEndingInOneStepAreRecordedInTimeOrder) {
  // The longer sound starts first, so a log written in starting order would put it first. The ends
  // fall at 1.0 and 2.0, and the shorter one must lead.
  const VoiceId longer = device.play(two_seconds);
  const VoiceId shorter = device.play(one_second);
  device.set_time(5.0);
  const auto ends = device.events_of(AudioEventKind::End);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].voice, shorter);
  EXPECT_EQ(ends[1].voice, longer);
  EXPECT_TRUE(device.live_sounds().empty());
}

TEST(HeadlessDeviceWithoutLog, PlaysExactlyAsTheLoggingDeviceAndLogsNothing) {
  // Two devices driven alike, one keeping no log: voices start, change, get
  // stolen, pause, end and stop the same.
  const SoundBuffer one = silent("one", 1.0), two = silent("two", 2.0), none = silent("none", 0.0);
  // Runs one fixed list of calls and returns the ids it was given, including the empty id of the
  // refused sound, so that two devices can be compared call by call.
  auto drive = [&](HeadlessAudioDevice& d) {
    std::vector<VoiceId> v;
    v.push_back(d.play(two, {.loop = true}));
    v.push_back(d.play(one, {.pitch = 2.0f}));
    v.push_back(d.play(none));                      // refused
    v.push_back(d.play(two, {.priority = 0}));      // steals a voice
    d.set_pitch(v.back(), 0.5f);
    d.set_volume(v[0], 0.3f);
    d.set_paused_all(true);
    d.set_time(0.25);
    d.set_paused_all(false);
    d.set_muted(true);
    d.set_time(1.5);
    v.push_back(d.play(one));
    d.set_time(3.5);                                // ends the last two
    d.stop(v[0]);
    return v;
  };
  HeadlessAudioDevice logged{2}, quiet{2};
  // Logging is switched off before the first call, so the quiet device must stay without events
  // through the whole run.
  quiet.keep_events(false);
  EXPECT_TRUE(logged.keeps_events());
  const std::vector<VoiceId> a = drive(logged), b = drive(quiet);
  // Equal ids come first and are fatal, because the loop below uses an id from one device to
  // question both.
  ASSERT_EQ(a, b);
  for (VoiceId v : a) {
    EXPECT_EQ(logged.voice_state(v), quiet.voice_state(v)) << v;
    EXPECT_EQ(logged.position_s(v), quiet.position_s(v)) << v;
    EXPECT_EQ(logged.pitch_of(v), quiet.pitch_of(v)) << v;
    EXPECT_EQ(logged.volume_of(v), quiet.volume_of(v)) << v;
  }
  EXPECT_EQ(logged.live_sounds(), quiet.live_sounds());
  EXPECT_EQ(logged.muted(), quiet.muted());
  EXPECT_EQ(logged.events_of(AudioEventKind::End).size(), 2u) << "the logging device saw every call";
  EXPECT_GE(logged.events().size(), 10u);
  EXPECT_TRUE(quiet.events().empty());
}

TEST_F(HeadlessDevice, StopAllStopsEveryVoiceAndRecordsEach) {
  // Both sounds loop, so neither can end by itself and the two Stop events can come only from
  // stop_all.
  device.play(one_second, {.loop = true});
  device.play(two_seconds, {.loop = true});
  EXPECT_EQ(device.live_sounds(), (std::vector<std::string>{"one", "two"}));
  device.stop_all();
  EXPECT_TRUE(device.live_sounds().empty());
  EXPECT_EQ(device.events_of(AudioEventKind::Stop).size(), 2u);
}

}  // namespace
}  // namespace rw
