// Dust behind a vehicle: a truck set up as scene data sets one up, driven
// through its controls over ground of each kind, raises a trail behind its
// rear wheels only on loose ground and only at speed, thicker the faster.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "engine/components/particle_emitter.h"
#include "engine/engine.h"
#include "engine/physics/physics.h"
#include "play/DustTrail.h"

using namespace rw;

namespace {

constexpr Vec3 kHull{2.4f, 1.4f, 5.0f};  // m, a truck's box

class DustFixture : public ::testing::Test {
 protected:
  // The ground's top is at y = 0 and it reaches from z = -300 to 300. The truck starts at -250
  // facing +z, which leaves it some 550 m to speed up and hold its speed.
  void SetUp() override {
    ground = engine.create_object("Ground");
    ground->transform().set_position({0, -0.5f, 0});
    ground_box = ground->add_component<BoxCollider>();
    ground_box->size = {600, 1, 600};
    truck = engine.create_object("Truck1");
    truck->transform().set_position({0, 1, -250});
    truck->add_component<Rigidbody>()->mass = 8000;
    auto* hull = truck->add_component<BoxCollider>();
    hull->size = kHull;
    // The centre comes to 1.4 / 2 + 0.25 = 0.95 m, so the hull's underside is 0.25 m above the
    // truck's origin and clear of the ground for the suspension to work.
    hull->center = {0, kHull.y / 2 + 0.25f, 0};
    vc = truck->add_component<VehicleController>();
    vc->top_speed_km_h = 40;
    trail = truck->add_component<DustTrail>();
    for (float side : {-1.0f, 1.0f}) {
      GameObject* o = engine.create_object("Dust", truck);
      // Each emitter sits 2.4 * 0.4 = 0.96 m to one side and 2.2 m behind the truck's origin, just
      // inside the hull's rear end.
      o->transform().set_local_position({side * kHull.x * 0.4f, 0.1f, -kHull.z / 2 + 0.3f});
      o->transform().set_local_rotation(Quat::euler(-55, 0, 0));
      auto* e = o->add_component<ParticleEmitter>();
      // Off and at rate zero to begin with, so any particle a test sees was raised by DustTrail.
      e->emitting = false;
      e->rate = 0;
      e->lifetime = 1.6f;
      e->speed = 1.2f;
      e->spread = 40;
      e->gravity = -0.3f;
      trail->Emitters.emplace_back(e);
      // The comparison gives index 0 for the side at -x and 1 for the side at +x.
      emitters[side > 0] = e;
    }
    run(50);  // settle on the suspension
  }
  void run(int steps) {
    for (int i = 0; i < steps; ++i) engine.step(Engine::kFixedStep_s);
  }
  /// Full throttle until the truck is at `km_h` (false if it never gets there).
  bool speed_up_to(float km_h) {
    // The throttle stays fully open after the return, so the truck goes on gaining speed unless
    // the caller sets another input. The limit of 2000 steps makes an unreachable speed fail the
    // caller's ASSERT instead of looping forever.
    vc->set_input(1, 0, 0);
    for (int i = 0; i < 2000 && vc->speed_km_h() < km_h; ++i) run(1);
    return vc->speed_km_h() >= km_h;
  }
  size_t alive() const { return emitters[0]->particles().size() + emitters[1]->particles().size(); }
  // Reads one emitter to stand for both, and counts a switched-off emitter as zero whatever rate
  // it still holds.
  float rate() const { return emitters[0]->emitting ? emitters[0]->rate : 0; }

  Engine engine;
  PhysicsWorld* world = install_physics(engine);
  GameObject* ground = nullptr;
  BoxCollider* ground_box = nullptr;
  GameObject* truck = nullptr;
  VehicleController* vc = nullptr;
  DustTrail* trail = nullptr;
  ParticleEmitter* emitters[2] = {};
};

struct DustCase {
  const char* name;
  float surface_dust;  // of the ground
  float speed_km_h;    // driven up to, then held; 0: left at rest
  bool dusty;          // a trail is expected
};

void PrintTo(const DustCase& c, std::ostream* os) { *os << c.name; }

class EachSurfaceAndSpeed : public DustFixture, public ::testing::WithParamInterface<DustCase> {};

TEST_P(EachSurfaceAndSpeed, RaisesDustOnlyOnLooseGroundAtSpeed) {
  const DustCase& c = GetParam();
  ground_box->surface_dust = c.surface_dust;
  if (c.speed_km_h > 0) {
    ASSERT_TRUE(speed_up_to(c.speed_km_h));
    vc->set_input(0.6f, 0, 0);  // about holding it
  }
  // Collected over all 60 steps, so a single puff at any moment breaks a case that expects none.
  bool ever = false;
  for (int i = 0; i < 60; ++i) {
    run(1);
    ever = ever || alive() > 0;
  }
  EXPECT_EQ(ever, c.dusty) << "at " << vc->speed_km_h() << " km/h on dust " << vc->ground_dust();
  if (c.dusty) EXPECT_NEAR(vc->ground_dust(), c.surface_dust, 1e-6f) << "the rear wheels read the ground";
}

// Both loose grounds are tried at rest, at 3 km/h and at speed, and asphalt at 30 km/h, so neither
// loose ground nor speed is enough by itself.
INSTANTIATE_TEST_SUITE_P(
    Dust, EachSurfaceAndSpeed,
    ::testing::Values(DustCase{"AsphaltAtRest", 0, 0, false}, DustCase{"AsphaltAtSpeed", 0, 30, false},
                      DustCase{"GravelAtRest", 0.5f, 0, false}, DustCase{"GravelAtWalkingPace", 0.5f, 3, false},
                      DustCase{"GravelAtSpeed", 0.5f, 30, true}, DustCase{"GrassAtRest", 0.8f, 0, false},
                      DustCase{"GrassAtWalkingPace", 0.8f, 3, false}, DustCase{"GrassAtSpeed", 0.8f, 20, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DustFixture, TheTrailGrowsThickerAndItsPuffsLargerWithSpeed) {
  ground_box->surface_dust = 1;
  ASSERT_TRUE(speed_up_to(12));
  // One more step at the speed just reached before the trail is measured. The second reading is
  // taken the same way, so the two can be compared.
  run(1);
  const float slow_rate = rate(), slow_size = emitters[0]->size;
  ASSERT_TRUE(speed_up_to(32));
  run(1);
  EXPECT_GT(slow_rate, 0);
  EXPECT_GT(rate(), slow_rate * 1.5f);
  EXPECT_GT(emitters[0]->size, slow_size);
  EXPECT_LE(rate(), trail->FullRate);
}

TEST_F(DustFixture, TheTrailLeavesFromBehindTheRearWheelsAndStaysFewAndLow) {
  ground_box->surface_dust = 1;  // the dustiest ground, at top speed
  ASSERT_TRUE(speed_up_to(35));
  size_t most = 0;
  for (int i = 0; i < 300; ++i) {
    run(1);
    // Keeps the peak over both emitters together, since the number alive rises and falls as puffs
    // are born and die.
    most = std::max(most, alive());
  }
  EXPECT_GT(most, 20u) << "a trail, not a wisp";
  EXPECT_LE(most, 60u) << "few, large particles";
  // This line lies 2.0 m behind the truck's origin and the emitters 2.2 m behind it, so even a
  // puff just born is 0.2 m past it.
  const float rear_z = truck->transform().position().z - kHull.z / 2 + 0.5f;
  for (const ParticleEmitter* e : emitters)
    for (const ParticleEmitter::Particle& p : e->particles()) {
      EXPECT_LT(p.position.z, rear_z) << "behind the truck, as it drives along +z";
      EXPECT_LT(p.position.y, 4.0f) << "low over the ground";
    }
}

TEST_F(DustFixture, TheTrailDiesAwayWhenTheTruckComesOntoAsphaltOrStops) {
  ground_box->surface_dust = 0.8f;
  ASSERT_TRUE(speed_up_to(25));
  run(10);
  ASSERT_GT(rate(), 0);
  ground_box->surface_dust = 0;  // as if onto asphalt
  run(2);
  EXPECT_EQ(rate(), 0);
  // These steps have to outlast the 1.6 s lifetime of the last puffs, as particles already in the
  // air live on after the rate drops to zero.
  run(120);
  EXPECT_EQ(alive(), 0u) << "the cloud left behind fades";
  // Dusty again while the truck still rolls, so in this half only standing still can end the
  // trail.
  ground_box->surface_dust = 0.8f;
  vc->set_input(0, 1, 0);
  // Brakes almost to a stop, within 600 steps at most. The steps after it let the puffs raised
  // while braking die before the count.
  for (int i = 0; i < 600 && vc->speed_km_h() > 0.1f; ++i) run(1);
  run(120);
  EXPECT_EQ(alive(), 0u) << "none at rest";
}

}  // namespace
