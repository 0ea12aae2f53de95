// The music and effects buses: a bus's gain scales every volume of its
// sources, at play and live on the sounds already playing, one-shots too,
// and leaves the other bus alone; the engine sound is an effect.
#include <gtest/gtest.h>

#include "engine/audio/headless_audio_device.h"
#include "engine/components/audio_source.h"
#include "engine/components/components.h"

namespace rw {
namespace {

// The clip refers to its sound by name; the id differs from it on purpose of telling the two
// apart.
std::shared_ptr<AudioClip> clip_of(const std::string& sound) {
  auto c = std::make_shared<AudioClip>();
  c->id = sound + "_clip";
  c->sound = sound;
  return c;
}

class AudioBuses : public ::testing::Test {
 protected:
  // Returns a source that is already playing. The object is inactive while the fields are filled
  // in, so that play_on_awake finds the clip, bus and volume when the object is activated.
  AudioSource* source(const char* name, const char* sound, AudioBus bus, float volume) {
    GameObject* o = engine.create_object(name);
    o->set_active(false);
    auto* s = o->add_component<AudioSource>();
    s->clip = clip_of(sound);
    s->loop = true;
    s->play_on_awake = true;
    s->bus = bus;
    s->volume = volume;
    o->set_active(true);
    return s;
  }
  // Changes to a gain or a volume reach voices that are already playing during a step, so tests
  // call this before reading the device.
  void frame() { engine.step(0.02f); }

  // Declared before the engine so that it is destroyed after it, as the installed audio service
  // plays through this device.
  HeadlessAudioDevice device{8};
  Engine engine;
  AudioService& audio = install_components(engine, &device);
};

TEST_F(AudioBuses, EachBusScalesOnlyItsOwnSoundsAtPlayAndLive) {
  audio.set_bus_gain(AudioBus::Music, 0.5f);
  AudioSource* music = source("Music", "music_level", AudioBus::Music, 0.6f);
  AudioSource* sprinkler = source("Sprinkler", "sprinkler", AudioBus::Effects, 0.8f);
  // 0.6 * 0.5 from the moment it plays, without a frame in between. The effects bus was not set,
  // and its gain of 1 leaves 0.8 as it is.
  EXPECT_FLOAT_EQ(device.volume_of(music->voice()), 0.3f);
  EXPECT_FLOAT_EQ(device.volume_of(sprinkler->voice()), 0.8f);

  audio.set_bus_gain(AudioBus::Effects, 0.25f);
  frame();
  EXPECT_FLOAT_EQ(device.volume_of(sprinkler->voice()), 0.2f);
  EXPECT_FLOAT_EQ(device.volume_of(music->voice()), 0.3f) << "the music bus did not move";

  audio.set_bus_gain(AudioBus::Music, 0);
  frame();
  EXPECT_EQ(device.volume_of(music->voice()), 0);
  EXPECT_TRUE(music->is_playing()) << "silenced, not stopped: it comes back in time";

  music->volume = 1.0f;  // the source's own volume still counts
  audio.set_bus_gain(AudioBus::Music, 0.9f);
  frame();
  EXPECT_FLOAT_EQ(device.volume_of(music->voice()), 0.9f);
}

TEST_F(AudioBuses, OneShotsPlayAtTheBusGainAndFollowItsChanges) {
  AudioSource* fx = source("FX", "sprinkler", AudioBus::Effects, 0.5f);
  // Ends the looping main sound, so that the one-shot is the voice left to look at.
  fx->stop();
  audio.set_bus_gain(AudioBus::Effects, 0.6f);
  fx->play_one_shot(clip_of("level_complete"));
  const auto plays = device.events_of(AudioEventKind::Play);
  ASSERT_FALSE(plays.empty());
  // Events are in order of time, so the last Play belongs to the one-shot.
  const VoiceId shot = plays.back().voice;
  EXPECT_FLOAT_EQ(device.volume_of(shot), 0.3f);
  audio.set_bus_gain(AudioBus::Effects, 0.2f);
  frame();
  // The source's volume of 0.5 still applies: 0.5 * 0.6 = 0.3 before and 0.5 * 0.2 = 0.1 now.
  EXPECT_FLOAT_EQ(device.volume_of(shot), 0.1f);
}

// Gains are held between 0 and 1, so a bus can lower its sources but not raise them above their
// own volume.
TEST_F(AudioBuses, GainsAreClampedAndSourcesStartOnTheEffectsBus) {
  audio.set_bus_gain(AudioBus::Music, 3);
  EXPECT_EQ(audio.bus_gain(AudioBus::Music), 1);
  audio.set_bus_gain(AudioBus::Effects, -1);
  EXPECT_EQ(audio.bus_gain(AudioBus::Effects), 0);
  EXPECT_EQ(AudioSource().bus, AudioBus::Effects);
}

}  // namespace
}  // namespace rw
