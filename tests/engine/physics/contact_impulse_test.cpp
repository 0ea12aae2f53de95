// Each body's largest solid contact impulse of the last step: what a bump
// gives it, nothing from triggers, and only its weight while resting.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/physics/physics.h"
#include "physics_test_support.h"

namespace rw {
namespace {

using test::PhysicsFixture;

/// 1000 kg crates without gravity, each sliding at its own speed (m/s) into
/// one long wall 3 m ahead, in lanes 6 m apart.
struct CrashFixture : PhysicsFixture {
  std::vector<Rigidbody*> crates;
  void build(std::vector<float> speeds_m_s, bool trigger_wall = false) {
    world->set_gravity({0, 0, 0});
    add_box("Wall", {0, 0, 4}, {60, 4, 1}, trigger_wall);
    for (size_t i = 0; i < speeds_m_s.size(); ++i) {
      GameObject* o = add_box("Crate" + std::to_string(i), {float(i) * 6.0f, 0, 0}, {2, 2, 2});
      auto* rb = o->add_component<Rigidbody>();
      rb->mass = 1000;
      rb->set_velocity({0, 0, speeds_m_s[i]});
      crates.push_back(rb);
    }
  }
  /// Each crate's largest impulse over `steps` steps, N·s.
  std::vector<float> peaks_over(int steps) {
    std::vector<float> peak(crates.size(), 0.0f);
    for (int s = 0; s < steps; ++s) {
      run(1);
      for (size_t i = 0; i < crates.size(); ++i) peak[i] = std::max(peak[i], crates[i]->contact_impulse_ns());
    }
    return peak;
  }
};

TEST_F(CrashFixture, AHitGivesAnImpulseOfTheOrderOfTheMomentumItStopsAndGrowsWithTheSpeed) {
  const std::vector<float> speeds = {2, 8};
  build(speeds);
  const std::vector<float> peak = peaks_over(120);
  for (size_t i = 0; i < speeds.size(); ++i) {
    // Stopped within a step or a few: at least a third of m·v in one step, at most a full bounce.
    EXPECT_GT(peak[i], 1000 * speeds[i] / 3) << speeds[i] << " m/s";
    EXPECT_LT(peak[i], 1000 * speeds[i] * 2) << speeds[i] << " m/s";
  }
  EXPECT_GT(peak[1], peak[0] * 2);
}

TEST_F(CrashFixture, ATriggerInTheWayGivesNoImpulse) {
  build({8}, /*trigger_wall=*/true);
  EXPECT_EQ(peaks_over(120)[0], 0) << "it passes through the trigger";
}

TEST_F(CrashFixture, AfterTheHitTheImpulseFallsBackToZero) {
  build({8});
  peaks_over(120);
  EXPECT_EQ(crates[0]->contact_impulse_ns(), 0) << "only the last step counts";
}

TEST_F(PhysicsFixture, ABodyRestingOnTheGroundFeelsOnlyItsWeightEachStep) {
  add_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  GameObject* o = add_box("Crate", {0, 1, 0}, {2, 2, 2});
  auto* rb = o->add_component<Rigidbody>();
  rb->mass = 1000;
  run(300);
  const float weight_per_step = 1000 * 9.81f * Engine::kFixedStep_s;
  EXPECT_NEAR(rb->contact_impulse_ns(), weight_per_step, weight_per_step * 0.5f);
}

}  // namespace
}  // namespace rw
