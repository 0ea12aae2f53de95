/*
 * Drives a particle emitter by hand through `step` and reads its live particles back, checking
 * emission, motion, bursts and the cap on how many may live. The emitters are built on a fresh
 * engine by `emitter` and moved on in small fixed steps by `run`, so the engine's own frame loop
 * plays no part in these checks. The last test instead goes through scene data: it registers the
 * component classes, builds a scene from JSON and compares the fields of the emitter it finds
 * there.
 */
#include "engine/components/particle_emitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/components/components.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene_data.h"

namespace rw {
namespace {

/// An emitter on an object at `position`, turned by `rotation`.
ParticleEmitter* emitter(Engine& e, Vec3 position = {}, Quat rotation = Quat::identity()) {
  GameObject* o = e.create_object("Nozzle");
  o->transform().set_local_position(position);
  o->transform().set_local_rotation(rotation);
  return o->add_component<ParticleEmitter>();
}

// The small margin keeps rounding in the summed steps from adding one step too many: sixty
// additions of 1/60 may end just below 1, and a 61st step could then emit or age particles beyond
// the time asked for.
void run(ParticleEmitter& p, float seconds, float step_s = 1.0f / 60.0f) {
  for (float t = 0; t < seconds - 1e-4f; t += step_s) p.step(step_s);
}

TEST(ParticleEmitter, EmitsItsRateAlongItsUpAxisWithinItsSpreadAndSpeed) {
  struct Case {
    Quat rotation;
    Vec3 axis;  // the object's up in the world
    float spread_deg;
  };
  // The last case turns the object upside down with no spread, so its particles must head straight
  // down to within the 0.1 degree tolerance.
  const Case cases[] = {{Quat::identity(), {0, 1, 0}, 10},
                        {Quat::euler(90, 0, 0), Quat::euler(90, 0, 0) * Vec3::up(), 30},
                        {Quat::euler(0, 0, 180), {0, -1, 0}, 0}};
  for (const Case& c : cases) {
    Engine e;
    ParticleEmitter* p = emitter(e, {1, 2, 3}, c.rotation);
    p->rate = 30;
    // Longer than the one second run, so no particle dies and the count equals the number emitted.
    p->lifetime = 5;
    p->speed = 4;
    p->spread = c.spread_deg;
    run(*p, 1.0f);
    EXPECT_EQ(p->particles().size(), 30u) << "one second at 30 a second";
    for (const auto& part : p->particles()) {
      const float s = length(part.velocity);
      EXPECT_GE(s, 4 * 0.8f - 1e-3f);
      EXPECT_LE(s, 4 * 1.2f + 1e-3f);
      // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN;
      // the clamp prevents that.
      const float angle_deg = std::acos(std::clamp(dot(part.velocity * (1 / s), c.axis), -1.0f, 1.0f)) * kRadToDeg;
      EXPECT_LE(angle_deg, c.spread_deg + 0.1f);
    }
  }
}

TEST(ParticleEmitter, ParticlesFallWithGravityLeaveTheEmitterBehindAndDieAtTheirLifetime) {
  Engine e;
  ParticleEmitter* p = emitter(e);
  // With no rate and no speed, the burst is the sole source of particles and gravity the sole
  // cause of movement.
  p->rate = 0;
  p->speed = 0;
  p->gravity = 10;
  p->lifetime = 1.0f;
  p->burst(3);
  ASSERT_EQ(p->particles().size(), 3u);
  p->game_object().transform().set_local_position({50, 0, 0});  // the emitter drives off
  run(*p, 0.5f);
  ASSERT_EQ(p->particles().size(), 3u);
  for (const auto& part : p->particles()) {
    EXPECT_NEAR(part.position.x, 0, 1e-4f) << "particles stay where they were made";
    // The exact fall is 1.25; the tolerance leaves room for the error of moving in steps of a
    // sixtieth.
    EXPECT_NEAR(part.position.y, -0.5f * 10 * 0.25f, 0.1f) << "fallen for half a second";
  }
  // The total is now 1.01 s, just past the lifetime of 1 s.
  run(*p, 0.51f);
  EXPECT_TRUE(p->particles().empty());
}

TEST(ParticleEmitter, BurstsComeEvenWhenNotEmittingAndNoMoreThanTheLimitLive) {
  Engine e;
  ParticleEmitter* p = emitter(e);
  p->lifetime = 10;
  p->set_emitting(false);
  run(*p, 1.0f);
  EXPECT_TRUE(p->particles().empty()) << "not emitting";
  p->burst(12);
  EXPECT_EQ(p->particles().size(), 12u);
  p->burst(1000);
  EXPECT_EQ(p->particles().size(), size_t(ParticleEmitter::kMaxParticles));
  p->rate = 500;
  p->set_emitting(true);
  run(*p, 1.0f);
  EXPECT_EQ(p->particles().size(), size_t(ParticleEmitter::kMaxParticles));
}

TEST(ParticleEmitter, TwoRunsMakeTheSameParticlesAndAPausedGameFreezesThem) {
  auto positions = [] {
    Engine e;
    ParticleEmitter* p = emitter(e);
    p->spread = 45;
    p->gravity = 3;
    run(*p, 0.7f);
    std::vector<Vec3> out;
    for (const auto& part : p->particles()) out.push_back(part.position);
    return out;
  };
  // The comparison is exact, so any randomness in the spread has to repeat for a new engine.
  const auto a = positions(), b = positions();
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);

  Engine e;
  ParticleEmitter* p = emitter(e);
  p->burst(5);
  const auto before = p->particles()[0].position;
  p->step(0.0f);
  EXPECT_EQ(p->particles()[0].position, before);
  EXPECT_EQ(p->particles().size(), 5u);
}

TEST(ParticleEmitter, SceneDataSetsEveryField) {
  register_component_classes();
  Engine e;
  install_components(e, nullptr);
  const auto doc = nlohmann::json::parse(R"({"name": "Level", "objects": [
    {"id": "spray", "name": "Spray", "components": [{"class": "ParticleEmitter", "fields": {
      "rate": 40, "lifetime": 0.8, "speed": 5, "spread": 25, "size": 0.2, "color": "#80c0ff",
      "gravity": 9.8, "emitting": false}}]}]})");
  std::string error;
  bool ok = false;
  // The builder runs inside `load_scene_now` and stores its result in `ok`, which is why `ok` and
  // `error` are declared before it and read after the load.
  e.add_scene({"Level", [&](Engine& en) { return ok = build_scene(en, doc, "level.json", error); }, nullptr});
  LogCapture quiet;
  e.load_scene_now(e.scene_count() - 1);
  ASSERT_TRUE(ok) << error;
  auto* p = e.find("Spray")->get_component<ParticleEmitter>();
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->rate, 40);
  EXPECT_FLOAT_EQ(p->lifetime, 0.8f);
  EXPECT_FLOAT_EQ(p->speed, 5);
  EXPECT_FLOAT_EQ(p->spread, 25);
  EXPECT_FLOAT_EQ(p->size, 0.2f);
  EXPECT_NEAR(p->color.b, 1.0f, 1e-3f);
  EXPECT_FLOAT_EQ(p->gravity, 9.8f);
  EXPECT_FALSE(p->emitting);
}

}  // namespace
}  // namespace rw
