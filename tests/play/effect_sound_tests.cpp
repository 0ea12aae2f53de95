// The effects' sounds: a looping one plays exactly while its emitter emits,
// at a volume that follows the rate and the effects volume; a one-shot plays
// once per burst; the global audio pause holds them, a finished level's
// stopped time and a scene change end them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/audio/headless_audio_device.h"
#include "engine/components/audio_source.h"
#include "engine/components/components.h"
#include "engine/components/particle_emitter.h"
#include "engine/engine.h"
#include "play/EffectSound.h"

using namespace rw;

namespace {

constexpr float kFrame_s = 0.1f;

// The loop's expected volume is Volume times rate / FullRate, with that fraction held at 1. A
// FullRate of 0 means that the volume does not depend on the rate.
struct LoopingEffect {
  const char* name;
  const char* sound;
  float volume;     // EffectSound Volume
  float full_rate;  // EffectSound FullRate
  float rate;       // the emitter's rate while it runs
  float heard;      // the loop's volume at that rate, before the bus gain
};

void PrintTo(const LoopingEffect& e, std::ostream* os) { *os << e.name; }

class EffectSounds : public ::testing::Test {
 protected:
  EffectSounds() { install_components(engine, &device); }

  /// An effect object: an emitter (not yet emitting), its audio source and its EffectSound.
  GameObject* make_effect(const std::string& name, const std::string& sound, bool loop, float volume = 1,
                          float full_rate = 0) {
    GameObject* o = engine.create_object(name);
    // Kept inactive while its parts are added and filled in, so the object first becomes active
    // with its clip, loop flag and volumes already in place.
    o->set_active(false);
    auto* e = o->add_component<ParticleEmitter>();
    e->emitting = false;
    e->rate = 0;
    auto* s = o->add_component<AudioSource>();
    auto clip = std::make_shared<AudioClip>();
    clip->id = sound;
    // This is the name the device reports, and the one live() and the play events are compared
    // with.
    clip->sound = sound;
    s->clip = clip;
    s->loop = loop;
    auto* fx = o->add_component<EffectSound>();
    fx->Volume = volume;
    fx->FullRate = full_rate;
    o->set_active(true);
    return o;
  }
  static ParticleEmitter& emitter(GameObject* o) { return *o->get_component<ParticleEmitter>(); }
  // The rate is set before emitting is switched on, because an emitter running at rate zero counts
  // as silent.
  static void start(GameObject* o, float rate) {
    emitter(o).rate = rate;
    emitter(o).set_emitting(true);
  }
  void run_s(double seconds) {
    // The half rounds to the nearest frame. 0.1f is slightly more than 0.1, so 0.3 / kFrame_s
    // comes out just under 3 and plain truncation would run 2 frames instead of 3.
    const int frames = static_cast<int>(seconds / kFrame_s + 0.5);
    for (int i = 0; i < frames; ++i) engine.step(kFrame_s);
  }
  int live(const std::string& sound) const {
    const auto names = device.live_sounds();
    return static_cast<int>(std::count(names.begin(), names.end(), sound));
  }
  // Comparing this id before and after a change tells a loop that was adjusted from one that was
  // stopped and started again.
  VoiceId voice_of(GameObject* o) const { return o->get_component<AudioSource>()->voice(); }

  // Declared before the engine so that it is destroyed after it, since the engine is given a
  // pointer to it.
  HeadlessAudioDevice device{8};
  Engine engine;
};

class EachLoopingEffect : public EffectSounds, public ::testing::WithParamInterface<LoopingEffect> {};

TEST_P(EachLoopingEffect, PlaysLoopingOnlyWhileItsEmitterEmitsAtTheVolumeItsRateGives) {
  const LoopingEffect& c = GetParam();
  GameObject* o = make_effect(c.name, c.sound, true, c.volume, c.full_rate);
  run_s(0.5);
  EXPECT_EQ(live(c.sound), 0) << "silent before the effect runs";

  start(o, c.rate);
  run_s(0.5);
  ASSERT_EQ(live(c.sound), 1);
  // The device's log covers the whole test, so its size counts every start so far and not only the
  // voices now sounding.
  const auto plays = device.events_of(AudioEventKind::Play);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_TRUE(plays[0].params.loop);
  EXPECT_NEAR(device.volume_of(voice_of(o)), c.heard, 1e-5f);
  run_s(3.0);
  EXPECT_EQ(live(c.sound), 1) << "loops on while the effect runs";
  EXPECT_EQ(device.events_of(AudioEventKind::Play).size(), 1u) << "one voice, not restarted";

  emitter(o).set_emitting(false);
  run_s(0.2);
  EXPECT_EQ(live(c.sound), 0) << "stops with its effect";
  EXPECT_EQ(device.events_of(AudioEventKind::Stop).size(), 1u);
}

// A quarter of the full rate gives 0.5 * 4 / 16 = 0.125. A rate of 40 against a full rate of 16 is
// held at 1 and stays at 0.5.
INSTANTIATE_TEST_SUITE_P(
    Effects, EachLoopingEffect,
    ::testing::Values(LoopingEffect{"ConcretePour", "concrete_pour", 0.5f, 0, 45, 0.5f},
                      LoopingEffect{"DustAtFullRate", "dust", 0.5f, 16, 16, 0.5f},
                      LoopingEffect{"DustAboveFullRate", "dust", 0.5f, 16, 40, 0.5f},
                      LoopingEffect{"DustAtAQuarterRate", "dust", 0.5f, 16, 4, 0.125f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectSounds, ALoopFollowsItsRateWhilePlayingAndAZeroRateStopsIt) {
  GameObject* dust = make_effect("Dust", "dust", true, 0.6f, 16);
  start(dust, 16);
  run_s(0.3);
  const VoiceId voice = voice_of(dust);
  ASSERT_TRUE(device.is_playing(voice));
  EXPECT_NEAR(device.volume_of(voice), 0.6f, 1e-5f);
  // Half the full rate gives 0.6 * 8 / 16 = 0.3, which has to reach the voice that is already
  // playing.
  emitter(dust).rate = 8;
  run_s(0.3);
  EXPECT_EQ(voice_of(dust), voice) << "the same voice, made quieter";
  EXPECT_NEAR(device.volume_of(voice), 0.3f, 1e-5f);
  emitter(dust).rate = 0;  // emitting, but nothing comes out: at rest
  run_s(0.3);
  EXPECT_FALSE(device.is_playing(voice));
}

TEST_F(EffectSounds, FollowTheEffectsVolumeAndNotTheMusicVolume) {
  GameObject* pour = make_effect("Pour", "concrete_pour", true, 0.5f);
  GameObject* burst = make_effect("LampBurst", "lamp_set", false);
  burst->get_component<AudioSource>()->volume = 0.8f;
  AudioService& audio = *engine.service<AudioService>();
  audio.set_bus_gain(AudioBus::Effects, 0.5f);
  audio.set_bus_gain(AudioBus::Music, 0.1f);
  start(pour, 45);
  emitter(burst).burst(20);
  run_s(0.2);
  // The pour is 0.5 * 0.5 = 0.25. Had the music gain of 0.1 been applied instead, it would be
  // 0.05.
  EXPECT_NEAR(device.volume_of(voice_of(pour)), 0.25f, 1e-5f);
  const auto plays = device.events_of(AudioEventKind::Play);
  ASSERT_EQ(plays.size(), 2u);
  // Looked up by name, as the order in which the two objects start their sounds within a frame
  // does not matter here.
  const auto shot = std::find_if(plays.begin(), plays.end(), [](const AudioEvent& e) { return e.sound == "lamp_set"; });
  ASSERT_NE(shot, plays.end());
  // Volume 0.8 of the source, times 1 of the EffectSound, times 0.5 of the bus. It is read from
  // the play event because a one-shot's voice may already be over.
  EXPECT_NEAR(shot->params.volume, 0.4f, 1e-5f);
  audio.set_bus_gain(AudioBus::Effects, 1.0f);  // moved while it plays
  run_s(0.2);
  EXPECT_NEAR(device.volume_of(voice_of(pour)), 0.5f, 1e-5f);
}

TEST_F(EffectSounds, ABurstsSoundPlaysOnceForEachBurstAndNeverWithoutOne) {
  GameObject* o = make_effect("PatchBurst", "patch_done", false, 0.7f);
  // The one-shot's object is active for a whole second here, which shows that becoming active does
  // not set it off.
  run_s(1.0);
  EXPECT_TRUE(device.events_of(AudioEventKind::Play).empty()) << "no burst, no sound";
  emitter(o).burst(24);
  run_s(0.1);
  ASSERT_EQ(device.events_of(AudioEventKind::Play).size(), 1u);
  EXPECT_EQ(device.events_of(AudioEventKind::Play)[0].sound, "patch_done");
  EXPECT_FALSE(device.events_of(AudioEventKind::Play)[0].params.loop);
  // Long enough for the sound to run out, so live() reaches zero with no stop asked for. The
  // emitter's leftover particles must not start it again either.
  run_s(1.5);
  EXPECT_EQ(live("patch_done"), 0) << "a one-shot ends by itself";
  EXPECT_EQ(device.events_of(AudioEventKind::Play).size(), 1u) << "not again without a burst";
  emitter(o).burst(24);
  run_s(0.1);
  EXPECT_EQ(device.events_of(AudioEventKind::Play).size(), 2u);
}

TEST_F(EffectSounds, TheGlobalPauseHoldsALoopAndStoppedTimeWithoutItEndsIt) {
  GameObject* dust = make_effect("Dust", "dust", true, 0.5f, 16);
  start(dust, 16);
  run_s(0.3);
  const VoiceId voice = voice_of(dust);
  // The pause panel: time stands still and the sound is held where it is.
  engine.set_time_scale(0);
  // Both switches are set before the next frame runs. A frame with time stopped but the sound not
  // paused would look like a finished level and end the loop.
  engine.set_audio_paused(true);
  run_s(0.5);
  EXPECT_EQ(device.voice_state(voice), VoiceState::Paused);
  engine.set_time_scale(1);
  engine.set_audio_paused(false);
  run_s(0.3);
  EXPECT_EQ(device.voice_state(voice), VoiceState::Playing) << "resumes, the same voice";
  // A finished level's panel: time stopped without the pause, the effect frozen.
  engine.set_time_scale(0);
  // The same stopped time as before but without the audio pause, and now the voice is gone instead
  // of held.
  run_s(0.3);
  EXPECT_FALSE(device.is_playing(voice));
}

TEST_F(EffectSounds, AnEffectsObjectHiddenOrItsSceneChangedTakesItsSoundAlong) {
  int built = 0;
  engine.add_scene({"Level", [&](Engine&) {
                      // Counts how often the level is built. It must still be 1 at the end, so the
                      // silence there can't come from a level that was loaded again.
                      ++built;
                      start(make_effect("Spray", "sprinkler", true), 40);
                      start(make_effect("Pour", "concrete_pour", true), 45);
                      return true;
                    },
                    nullptr});
  engine.add_scene({"Menu", [](Engine&) { return true; }, nullptr});
  ASSERT_TRUE(engine.load_scene_now(0));
  run_s(0.3);
  ASSERT_EQ(live("sprinkler") + live("concrete_pour"), 2);
  // Only the spray is hidden. The pour goes on sounding, so the scene change below still has a
  // voice to end.
  engine.find("Spray")->set_active(false);
  run_s(0.1);
  EXPECT_EQ(live("sprinkler"), 0) << "hidden with its object";
  engine.load_scene(1);
  run_s(0.3);
  EXPECT_EQ(built, 1);
  EXPECT_TRUE(device.live_sounds().empty()) << "nothing of the old scene sounds on";
}

}  // namespace
