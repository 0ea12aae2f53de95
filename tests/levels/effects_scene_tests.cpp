// The game-play scene's effects: every vehicle trails dust on loose ground and
// not on asphalt, each effect carries its sound, and in a level the dust and its
// crunch come and go as the vehicle leaves the road and comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/headless_audio_device.h"
#include "engine/audio/sound_synth.h"
#include "engine/components/audio_source.h"
#include "engine/components/mesh_renderer.h"
#include "engine/components/particle_emitter.h"
#include "engine/physics/physics.h"
#include "level_fixture.h"
#include "play/DustTrail.h"
#include "play/EffectSound.h"
#include "tasks/Level2.h"

namespace {

using levels_test::kFrame_s;
using levels_test::LevelFixture;

// Helpers for reading effects from the outside: by object name, by live voice and by particle
// count, so the tests need no access to the effect classes' inner state.
class SceneEffects : public LevelFixture {
 protected:
  // Matches the exact name among all the engine's objects, switched-off ones included, so callers
  // that need the one in play filter by active_in_hierarchy(). It hides the fixture's named(root,
  // name) inside this class.
  std::vector<rw::GameObject*> named(const std::string& name) {
    std::vector<rw::GameObject*> out;
    for (rw::GameObject* o : engine().objects())
      if (o->name() == name) out.push_back(o);
    return out;
  }
  // Counts voices, not distinct sounds: two voices of one sound give 2, which lets a test demand
  // exactly one.
  int live(const std::string& sound) {
    const auto names = game_->headless_audio()->live_sounds();
    return static_cast<int>(std::count(names.begin(), names.end(), sound));
  }
  // A reference that no longer resolves counts as no particles instead of being followed.
  size_t dust_alive(const DustTrail& trail) {
    size_t n = 0;
    for (const auto& e : trail.Emitters) n += e.get() ? e->particles().size() : 0;
    return n;
  }
  // The cast drops any part of a frame. As kFrame_s is a rounded float, the quotient can also land
  // just under a whole number, so the run may be one step short of the nominal time.
  void run_s(float seconds) {
    for (int i = 0; i < int(seconds / kFrame_s); ++i) game_->step(kFrame_s);
  }
};

TEST_F(SceneEffects, EveryVehicleTrailsFewDustPuffsFromBehindItsRearWheels) {
  start_level(1);
  int vehicles = 0;
  for (rw::GameObject* v : engine().objects()) {
    // Vehicles of levels not being played count too; with level 1 alone the final check for six
    // could not be met.
    if (v->tag() != "Player" || !v->get_component<rw::VehicleController>()) continue;
    ++vehicles;
    const auto* trail = v->get_component<DustTrail>();
    ASSERT_NE(trail, nullptr) << v->name();
    ASSERT_EQ(trail->Emitters.size(), 2u) << v->name();
    const auto* hull = v->get_component<rw::BoxCollider>();
    float most_alive = 0;
    for (const auto& ref : trail->Emitters) {
      const rw::ParticleEmitter* e = ref.get();
      ASSERT_NE(e, nullptr) << v->name();
      EXPECT_EQ(e->game_object().parent(), v);
      // Forward is +z, so a hull 6 long needs its emitters at a local z below -1.5.
      EXPECT_LT(e->game_object().transform().local_position().z, -hull->size.z / 4) << "at the rear";
      EXPECT_GE(e->size, 0.5f) << "large, soft puffs";
      // Rate times lifetime is the steady number of puffs in the air, summed over both emitters. A
      // rate of 20 with a lifetime of 1.5 s gives 30 per emitter and 60 per vehicle, which just
      // meets the limit.
      most_alive += trail->FullRate * e->lifetime;
    }
    EXPECT_LE(most_alive, 60.0f) << v->name();
  }
  EXPECT_GE(vehicles, 6);
}

TEST_F(SceneEffects, TheGroundAndGravelRoadsAreDustyAndAsphaltIsNot) {
  start_level(1);
  rw::GameObject* ground = engine().find_any("Ground");
  ASSERT_NE(ground, nullptr);
  EXPECT_GT(ground->get_component<rw::HeightfieldCollider>()->surface_dust, 0.5f);
  // The two counters keep the loop from passing on nothing: a scene without roads, or with one
  // kind only, fails at the end.
  int asphalt = 0, gravel = 0;
  for (rw::GameObject* road : named("Road")) {
    const std::string material = road->get_component<rw::MeshRenderer>()->material()->id;
    const float dust = road->get_component<rw::BoxCollider>()->surface_dust;
    // Only the exact id "gravel" may be dusty. A road of any other material falls into the else
    // branch and must have a dust of exactly 0, so a new loose surface needs its own case here.
    if (material == "gravel") {
      ++gravel;
      EXPECT_GT(dust, 0) << road->name();
    } else {
      ++asphalt;
      EXPECT_EQ(dust, 0) << material;
    }
  }
  EXPECT_GT(asphalt, 0);
  EXPECT_GT(gravel, 0);
}

TEST_F(SceneEffects, EachEffectCarriesItsSoundOnTheEffectsBus) {
  start_level(1);
  struct Case {
    const char* emitter;
    const char* sound;
    bool loops;
  } cases[] = {{"PatchBurst", "patch_done", false}, {"LampBurst", "lamp_set", false},
               {"ConcretePour", "concrete_pour", true}, {"Dust", "dust", true}};
  for (const Case& c : cases) {
    int with_sound = 0;
    for (rw::GameObject* o : named(c.emitter)) {
      ASSERT_NE(o->get_component<rw::ParticleEmitter>(), nullptr) << c.emitter;
      const auto* source = o->get_component<rw::AudioSource>();
      // An emitter may go without a source, provided at least one of that name has one. A vehicle
      // has two dust emitters, for instance, yet is expected to sound only once.
      if (!source) continue;
      ++with_sound;
      ASSERT_NE(o->get_component<EffectSound>(), nullptr) << c.emitter;
      ASSERT_TRUE(source->clip) << c.emitter;
      EXPECT_EQ(source->clip->sound, c.sound);
      // The clip refers to its sound by name, so the name must also be one that the synthesiser
      // can look up.
      EXPECT_NE(rw::find_sound(c.sound, false), nullptr) << c.sound;
      EXPECT_EQ(source->loop, c.loops) << c.emitter;
      EXPECT_EQ(source->bus, rw::AudioBus::Effects) << c.emitter;
    }
    EXPECT_GT(with_sound, 0) << c.emitter;
  }
}

TEST_F(SceneEffects, OffTheRoadTheVehicleTrailsDustAndCrunchesAndBackOnItBoth) {
  start_level(2);
  rw::GameObject* v = nullptr;
  for (rw::GameObject* o : engine().find_all_with_tag("Player"))
    if (o->active_in_hierarchy() && o->get_component<rw::VehicleController>()) v = o;
  ASSERT_NE(v, nullptr);
  auto* drive = v->get_component<rw::VehicleController>();
  const auto* trail = v->get_component<DustTrail>();
  const rw::Vec3 start = v->transform().position();

  // One second without input comes before the throttle is opened.
  run_s(1);
  drive->set_input(1, 0, 0);
  run_s(3);
  // The speed is asserted before the dust is counted, because a standing vehicle without dust
  // would say nothing about the surface.
  ASSERT_GT(drive->speed_km_h(), 10);
  EXPECT_EQ(dust_alive(*trail), 0u) << "on asphalt";
  EXPECT_EQ(live("dust"), 0);

  // Moved (at speed) onto the grass beside the road, and then back onto the road.
  v->transform().set_position(start + rw::Vec3{9, 0, 0});
  run_s(2);
  // Only the position was set, so the vehicle must still be moving for the dust check to mean
  // anything.
  ASSERT_GT(drive->speed_km_h(), 10);
  EXPECT_GT(dust_alive(*trail), 10u) << "a trail on the grass";
  EXPECT_EQ(live("dust"), 1) << "and its crunch";

  // This is the spawn position, not the place where the vehicle left the road.
  v->transform().set_position(start);
  // Puffs already in the air live out their lifetime, so this wait has to outlast it before the
  // count can reach zero.
  run_s(3);
  ASSERT_GT(drive->speed_km_h(), 10);
  EXPECT_EQ(dust_alive(*trail), 0u) << "the trail has died away on the road";
  EXPECT_EQ(live("dust"), 0);
}

TEST_F(SceneEffects, ThePoursSoundRunsWhileConcretePoursIsHeldByThePauseAndEndsWithThePour) {
  start_level(3);
  // Level 3 is started but the script looked up is Level2: class numbers and level numbers do not
  // match here.
  auto* delivery = engine().find_object_of_type<Level2>();
  ASSERT_NE(delivery, nullptr);
  rw::ParticleEmitter* pour = nullptr;
  for (rw::GameObject* o : named("ConcretePour"))
    if (o->active_in_hierarchy()) pour = o->get_component<rw::ParticleEmitter>();
  ASSERT_NE(pour, nullptr);
  const auto* source = pour->game_object().get_component<rw::AudioSource>();
  rw::GameObject* player = engine().find_all_with_tag("Player").at(0);
  const rw::Vec3 ring = delivery->game_object().transform().position();
  // The vehicle is put on the script object's own x and z, and the half second after it gives the
  // game time to show the unload button, which find() must then return.
  player->transform().set_position({ring.x, 1.2f, ring.z});
  run_s(0.5f);
  rw::GameObject* unload = engine().find("UnloadBtn");
  ASSERT_NE(unload, nullptr);
  auto at = ui().center_of(*unload->get_component<rw::Button>());
  ASSERT_TRUE(at && ui().click_at(*at));

  // Frame by frame, the sound follows the pour (a frame late at most at either end).
  int pouring = 0, apart = 0;
  bool paused_once = false;
  for (int i = 0; i < int(12.0f / kFrame_s); ++i) {
    game_->step(kFrame_s);
    const bool sounding = live("concrete_pour") == 1;
    pouring += pour->emitting;
    apart += pour->emitting != sounding;
    // The flag is needed because pouring stays at 120 if the emitter stops right there, and the
    // block would then run again on later frames.
    if (pouring == 120 && !paused_once) {  // two seconds into the pour: the pause panel
      paused_once = true;
      engine().set_time_scale(0);
      engine().set_audio_paused(true);
      // These frames run inside the block, so they add to neither counter.
      run_s(1);
      // Paused, not ended: the same voice must be able to go on when the pause is lifted.
      EXPECT_EQ(game_->headless_audio()->voice_state(source->voice()), rw::VoiceState::Paused);
      engine().set_time_scale(1);
      engine().set_audio_paused(false);
    }
  }
  EXPECT_TRUE(paused_once);
  // About 360 pouring frames are needed. The loop runs about 720, which leaves room for the pour
  // to end before the last two checks.
  EXPECT_GT(pouring * kFrame_s, 6.0f) << "the pour ran";
  EXPECT_LE(apart, 2);
  EXPECT_FALSE(pour->emitting);
  EXPECT_EQ(live("concrete_pour"), 0);
}

}  // namespace
