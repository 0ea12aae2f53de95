/*
 * Drives AudioSource components through an Engine with a headless device, which records each play,
 * stop, end and refusal as an event with its time. Sound time advances with engine steps, not real
 * time, so lengths and positions can be checked exactly. A test activates a source or calls its
 * methods, runs some frames, then asks the source whether it plays and the device what it was
 * told. install_components() must have connected the engine to a device before a source can play.
 */
#include "engine/components/audio_source.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/headless_audio_device.h"
#include "engine/audio/sound_synth.h"
#include "engine/components/components.h"
#include "engine/log.h"

namespace rw {
namespace {

constexpr float kFrame_s = 0.1f;

// Names a sound in the catalog; with an unknown name the source warns and plays nothing, as a
// later test shows.
std::shared_ptr<AudioClip> clip_of(const std::string& sound) {
  auto c = std::make_shared<AudioClip>();
  c->id = sound + "_clip";
  c->sound = sound;
  return c;
}

// The sound must exist, as the lookup's result is used directly.
double length_of(const std::string& sound) { return find_sound(sound)->duration_s(); }

class AudioSources : public ::testing::Test {
 protected:
  // Runs after device and engine are built, as both are members. Eight voices are enough that no
  // sound is stolen by accident.
  AudioSources() { install_components(engine, &device); }

  // A source set up on an inactive object, so that on_enable sees its fields.
  AudioSource* make_source(const std::string& name, const std::string& sound, bool loop, bool on_awake,
                           int priority = kDefaultPriority) {
    // The object is still inactive on return, so a test has to activate it before anything can
    // sound.
    GameObject* o = engine.create_object(name);
    o->set_active(false);
    auto* s = o->add_component<AudioSource>();
    s->clip = clip_of(sound);
    s->loop = loop;
    s->play_on_awake = on_awake;
    s->priority = priority;
    return s;
  }
  void run_s(double seconds) {
    // Rounds to the nearest whole frame. 0.1f is slightly above 0.1, so 1.0 / kFrame_s is just
    // under 10 and a plain cast would run 9 frames.
    const int frames = static_cast<int>(seconds / kFrame_s + 0.5);
    for (int i = 0; i < frames; ++i) engine.step(kFrame_s);
  }
  // Counts voices rather than asking whether there is one, so a sound started twice by mistake
  // shows as 2.
  int live(const std::string& sound) const {
    auto names = device.live_sounds();
    return static_cast<int>(std::count(names.begin(), names.end(), sound));
  }

  // Declared before the engine, so that it outlives the components that play through it.
  HeadlessAudioDevice device{8};
  Engine engine;
};

TEST_F(AudioSources, LoopingPlayOnAwakeSourcePlaysExactlyWhileItsObjectIsActive) {
  AudioSource* music = make_source("Music", "music_level", true, true);
  run_s(1.0);
  EXPECT_EQ(live("music_level"), 0) << "inactive object: silent";

  music->game_object().set_active(true);
  EXPECT_TRUE(music->is_playing());
  // Two full lengths and a second more, so the loop must pass its seam at least twice.
  run_s(length_of("music_level") * 2 + 1);
  EXPECT_TRUE(music->is_playing()) << "a loop never ends on its own";

  const double off_at = engine.time_s();
  music->game_object().set_active(false);
  EXPECT_FALSE(music->is_playing());
  EXPECT_EQ(live("music_level"), 0);
  auto stops = device.events_of(AudioEventKind::Stop);
  ASSERT_EQ(stops.size(), 1u);
  // The stop happens inside set_active(), without waiting for a frame, so it carries the time of
  // deactivation.
  EXPECT_NEAR(stops[0].time_s, off_at, 1e-9);

  run_s(0.5);
  music->game_object().set_active(true);
  auto plays = device.events_of(AudioEventKind::Play);
  ASSERT_EQ(plays.size(), 2u);
  // The source was activated after run_s(1.0), so its first play is at 1.0 s, and the second comes
  // half a second after the stop.
  EXPECT_NEAR(plays[0].time_s, 1.0, 1e-6);
  EXPECT_NEAR(plays[1].time_s, off_at + 0.5, 1e-6);
  EXPECT_TRUE(plays[1].params.loop);
  EXPECT_DOUBLE_EQ(device.position_s(music->voice()), 0.0) << "starts again from the start";
}

TEST_F(AudioSources, DeactivatingAParentOrDestroyingTheObjectSilencesTheSource) {
  GameObject* root = engine.create_object("Root");
  AudioSource* warning = make_source("Countdown", "countdown", true, true);
  warning->game_object().set_parent(root);
  warning->game_object().set_active(true);
  ASSERT_TRUE(warning->is_playing());
  // The source's own active flag does not change here; the inactive parent is enough to silence
  // it, and reactivating the parent starts it again.
  root->set_active(false);
  EXPECT_EQ(live("countdown"), 0);
  root->set_active(true);
  EXPECT_EQ(live("countdown"), 1);
  engine.destroy(root);
  engine.step(kFrame_s);
  EXPECT_EQ(live("countdown"), 0);
}

TEST_F(AudioSources, NonLoopingSourceEndsAfterItsSoundAndPlayRestartsIt) {
  AudioSource* s = make_source("Fx", "level_complete", false, false);
  s->game_object().set_active(true);
  EXPECT_FALSE(s->is_playing()) << "without play_on_awake nothing starts on activation";
  s->play();
  run_s(length_of("level_complete") / 2);
  // Remembered before the second play(), after which voice() refers to the new voice.
  VoiceId first = s->voice();
  s->play();
  EXPECT_FALSE(device.is_playing(first)) << "play() replaces the main sound";
  EXPECT_DOUBLE_EQ(device.position_s(s->voice()), 0.0);
  run_s(length_of("level_complete") + 0.2);
  EXPECT_FALSE(s->is_playing());
  // The replaced voice was cut off half way and leaves no End event; the one that ran out does.
  EXPECT_EQ(device.events_of(AudioEventKind::End).size(), 1u);
}

TEST_F(AudioSources, OneShotsPlayOnTopAndPlayLeavesThemAloneWhileStopEndsEverything) {
  AudioSource* fx = make_source("FX_AudioSource", "music_level", true, true);
  fx->game_object().set_active(true);
  fx->play_one_shot(clip_of("click"));
  fx->play_one_shot(clip_of("level_complete"));
  EXPECT_TRUE(fx->is_playing()) << "one-shots do not stop the main sound";
  EXPECT_EQ(fx->one_shots_playing(), 2);
  // The main sound and both one-shots each hold a voice of their own.
  EXPECT_EQ(live("music_level") + live("click") + live("level_complete"), 3);
  for (const auto& e : device.events_of(AudioEventKind::Play))
    if (e.sound != "music_level") {
      // The source itself loops, but a one-shot does not take over that setting.
      EXPECT_FALSE(e.params.loop) << e.sound;
    }

  // Restarts the main sound; one-shots are tracked apart from it and keep their voices.
  fx->play();
  EXPECT_EQ(fx->one_shots_playing(), 2);
  run_s(length_of("click") + 0.1);
  EXPECT_EQ(live("click"), 0) << "a one-shot plays once";
  // The jingle is longer than the click and is still playing.
  EXPECT_EQ(fx->one_shots_playing(), 1);

  fx->stop();
  EXPECT_TRUE(device.live_sounds().empty());
  EXPECT_FALSE(fx->is_playing());
}

TEST_F(AudioSources, GlobalPauseHoldsEveryVoiceExceptThoseThatIgnoreIt) {
  AudioSource* music = make_source("Music", "music_level", true, true);
  AudioSource* ui = make_source("Ui", "music_menu", true, true);
  ui->ignore_pause = true;
  music->game_object().set_active(true);
  ui->game_object().set_active(true);
  run_s(1.0);

  engine.set_audio_paused(true);
  // A sound started once the pause is set starts held, even before the next frame's poll.
  AudioSource* late = make_source("Late", "engine", true, false);
  late->game_object().set_active(true);
  late->play();
  EXPECT_EQ(device.voice_state(late->voice()), VoiceState::Paused);
  // The engine's pause setting is passed on to the device during a step, which holds the voices
  // already playing.
  engine.step(kFrame_s);
  EXPECT_TRUE(device.paused_all());
  EXPECT_EQ(device.voice_state(music->voice()), VoiceState::Paused);
  EXPECT_EQ(device.voice_state(ui->voice()), VoiceState::Playing);
  EXPECT_TRUE(music->is_playing()) << "held, not stopped";
  // The position is compared after another second of frames: a held voice must not move on
  // silently.
  const double held_at = device.position_s(music->voice());
  run_s(1.0);
  EXPECT_DOUBLE_EQ(device.position_s(music->voice()), held_at);

  engine.set_audio_paused(false);
  engine.step(kFrame_s);
  EXPECT_FALSE(device.paused_all());
  EXPECT_EQ(device.voice_state(music->voice()), VoiceState::Playing);
  EXPECT_EQ(device.voice_state(late->voice()), VoiceState::Playing);
  // Many frames ran under the pause, yet one event each way shows that the device is told of
  // changes, not of the state on each frame.
  EXPECT_EQ(device.events_of(AudioEventKind::PauseAll).size(), 1u);
  EXPECT_EQ(device.events_of(AudioEventKind::ResumeAll).size(), 1u);
}

TEST_F(AudioSources, PriorityVolumeAndPitchReachTheDeviceAndPriorityDecidesStealing) {
  // Uses an engine and a device of its own, because the fixture's eight voices would never fill
  // up.
  HeadlessAudioDevice two_voices{2};
  Engine e;
  install_components(e, &two_voices);
  // The objects are active from the start and play_on_awake is not set, so the order of the play()
  // calls below decides who gets a voice.
  auto add = [&](const char* name, const char* sound, int priority) {
    GameObject* o = e.create_object(name);
    auto* s = o->add_component<AudioSource>();
    s->clip = clip_of(sound);
    s->loop = true;
    s->priority = priority;
    s->volume = 0.5f;
    s->pitch = 1.5f;
    return s;
  };
  AudioSource* a = add("A", "music_level", 200);
  AudioSource* b = add("B", "sprinkler", 200);
  AudioSource* vip = add("Vip", "countdown", 0);
  AudioSource* low = add("Low", "engine", 256);
  // a and b fill both voices at priority 200. vip, at 0, outranks both and takes the older one, a;
  // low, at 256, outranks neither 200 nor 0 and is refused.
  a->play();
  b->play();
  vip->play();
  low->play();
  auto plays = two_voices.events_of(AudioEventKind::Play);
  // Only granted voices count as Play events; the fourth request is recorded as Refused.
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_EQ(plays[2].sound, "countdown");
  EXPECT_EQ(plays[2].params.priority, 0);
  EXPECT_FLOAT_EQ(plays[2].params.volume, 0.5f);
  EXPECT_FLOAT_EQ(plays[2].params.pitch, 1.5f);
  EXPECT_FALSE(a->is_playing()) << "the oldest of the least important gave way";
  EXPECT_TRUE(b->is_playing());
  EXPECT_TRUE(vip->is_playing());
  EXPECT_FALSE(low->is_playing()) << "a less important sound takes no busy voice";
  ASSERT_EQ(two_voices.events_of(AudioEventKind::Refused).size(), 1u);
  EXPECT_EQ(two_voices.events_of(AudioEventKind::Refused)[0].params.priority, 256);
}

TEST_F(AudioSources, VolumeAndPitchChangedWhilePlayingApplyOnTheNextFrame) {
  AudioSource* s = make_source("Engine", "engine", true, true);
  s->game_object().set_active(true);
  engine.step(kFrame_s);  // starts the component
  // Plain fields, so setting them sends nothing; the next step compares them and passes on the
  // change.
  s->volume = 0.25f;
  s->pitch = 2.0f;
  engine.step(kFrame_s);
  EXPECT_FLOAT_EQ(device.volume_of(s->voice()), 0.25f);
  EXPECT_FLOAT_EQ(device.pitch_of(s->voice()), 2.0f);
  EXPECT_EQ(device.events_of(AudioEventKind::SetVolume).size(), 1u);
  engine.step(kFrame_s);
  // The count is still 1 after a further step with the same volume.
  EXPECT_EQ(device.events_of(AudioEventKind::SetVolume).size(), 1u) << "unchanged values are not sent again";
}

TEST(AudioSourceFaults, MissingPiecesLogAWarningAndPlayNothing) {
  struct Case {
    const char* what;
    bool install;
    const char* sound;  // nullptr: no clip
    const char* expected;
  };
  const Case cases[] = {
      {"no audio service", false, "click", "AudioSource on \"S\": no audio service, nothing plays"},
      {"no clip", true, nullptr, "AudioSource on \"S\": play() without a clip"},
      {"unknown sound", true, "trumpet", "AudioSource: clip \"trumpet_clip\" names no known sound \"trumpet\""},
  };
  for (const auto& c : cases) {
    // Each case gets a new device and engine, so neither a service nor an event is left over from
    // the one before.
    HeadlessAudioDevice device;
    Engine e;
    if (c.install) install_components(e, &device);
    auto* s = e.create_object("S")->add_component<AudioSource>();
    if (c.sound) s->clip = clip_of(c.sound);
    // Created after the setup and before play(), so that it catches the warnings of play() and of
    // the frame after it.
    LogCapture log;
    s->play();
    e.step(kFrame_s);
    EXPECT_TRUE(log.contains(LogLevel::Warning, c.expected)) << c.what;
    EXPECT_FALSE(s->is_playing()) << c.what;
    EXPECT_TRUE(device.events_of(AudioEventKind::Play).empty()) << c.what;
  }
}

TEST(AudioInstall, WithoutADeviceTheServiceUsesAHeadlessOneAndInstallingTwiceKeepsTheFirst) {
  Engine e;
  AudioService& first = install_components(e, nullptr);
  // headless() gives the device the service made for itself when it was handed none.
  ASSERT_NE(first.headless(), nullptr);
  EXPECT_EQ(&install_components(e, nullptr), &first);
  auto* s = e.create_object("S")->add_component<AudioSource>();
  s->clip = clip_of("click");
  e.step(kFrame_s);
  s->play();
  ASSERT_EQ(first.headless()->events_of(AudioEventKind::Play).size(), 1u);
  // The step before play() moved the device's clock to 0.1 s, so the event's time shows that it
  // follows the engine without a device from outside.
  EXPECT_NEAR(first.headless()->events_of(AudioEventKind::Play)[0].time_s, kFrame_s, 1e-6);
}

}  // namespace
}  // namespace rw
