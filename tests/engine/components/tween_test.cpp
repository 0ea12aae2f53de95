/*
 * Exercises scale tweens, which move an object's scale over game time, together with their easing
 * curves, delays, loops and replacement. The fixture installs the components before a test starts
 * a tween, because the tweens are run by a service of the engine. Tests then step frames of 0.02
 * s, so a tween of 0.1 s takes five frames and the expected scales can be counted by hand. Values
 * along the way are compared with a tolerance, while end values are compared exactly. The final
 * test leaves the service out and expects a warning.
 */
#include "engine/components/tween.h"

#include <gtest/gtest.h>

#include "engine/components/components.h"
#include "engine/log.h"

namespace rw {
namespace {

constexpr float kFrame_s = 0.02f;

void expect_near(Vec3 a, Vec3 b, float eps, const std::string& what = {}) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

class TweenTest : public ::testing::Test {
 protected:
  TweenTest() {
    install_components(engine, nullptr);
    target = engine.create_object("Target");
  }
  // Valid only after `install_components`, which the constructor calls; without the service this
  // would dereference null.
  Tweens& tweens() { return *engine.service<Tweens>(); }
  Vec3 scale() const { return target->transform().local_scale(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.step(kFrame_s);
  }
  Engine engine;
  GameObject* target;
};

struct EaseCase {
  Ease ease;
  float t, expected;
};
class EaseValues : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseValues, CurveGivesTheExpectedFraction) {
  EXPECT_NEAR(ease_value(GetParam().ease, GetParam().t), GetParam().expected, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Curves, EaseValues,
    ::testing::Values(EaseCase{Ease::Linear, 0.25f, 0.25f}, EaseCase{Ease::Linear, 1.5f, 1.0f},
                      EaseCase{Ease::InOutQuad, 0.25f, 0.125f}, EaseCase{Ease::InOutQuad, 0.5f, 0.5f},
                      EaseCase{Ease::InOutQuad, 0.75f, 0.875f}, EaseCase{Ease::OutBack, 0.0f, 0.0f},
                      EaseCase{Ease::OutBack, 0.5f, 1.0876975f},  // overshoots past the target
                      EaseCase{Ease::OutBack, 1.0f, 1.0f}, EaseCase{Ease::InOutQuad, -1.0f, 0.0f}));

// A pop-in like the completion star's: on activation, scale from (6, 6, z) back to its own scale.
struct PopIn : Component {
  // Takes z from the current scale, so the pop-in leaves that axis unchanged.
  void on_enable() override { tween_scale_from(game_object(), {6, 6, transform().local_scale().z}, {0.1f}); }
};

TEST_F(TweenTest, ScaleFromJumpsToTheStartAndReturnsLinearlyToTheOwnScaleExactlyAtTheEnd) {
  // Inactive while it is set up, so that `on_enable` runs only at the activation below, when the
  // object's own scale is already in place to return to.
  target->set_active(false);
  target->transform().set_local_scale({1, 1, 0.5f});
  target->add_component<PopIn>();
  target->set_active(true);
  EXPECT_EQ(scale(), (Vec3{6, 6, 0.5f})) << "no frame at the full size first";
  frames(1);
  // The way from 6 to 1 takes five frames, one unit each: 5 after the first frame and 3 after the
  // third.
  expect_near(scale(), {5, 5, 0.5f}, 1e-4f);
  frames(2);
  expect_near(scale(), {3, 3, 0.5f}, 1e-4f);
  frames(2);
  EXPECT_EQ(scale(), (Vec3{1, 1, 0.5f})) << "exact end value";
  EXPECT_EQ(tweens().active_count(), 0u);
  frames(3);
  EXPECT_EQ(scale(), (Vec3{1, 1, 0.5f}));
}

struct StartsTweenInUpdate : Component {
  // Keeps later updates from starting the tween afresh, which would stop it from ever reaching its
  // end on time.
  bool done = false;
  void update() override {
    if (!done) tween_scale_to(game_object(), {2, 2, 2}, {0.1f});
    done = true;
  }
};

TEST_F(TweenTest, ATweenStartedDuringAFrameCountsGameTimeFromTheNextFrame) {
  target->add_component<StartsTweenInUpdate>();
  frames(1);  // starts the component, whose first update creates the tween
  EXPECT_EQ(scale(), Vec3::one());
  frames(1);
  // The first frame to count is one of five, so the scale has gone a fifth of the way from 1 to 2.
  expect_near(scale(), {1.2f, 1.2f, 1.2f}, 1e-4f);
  frames(4);
  EXPECT_EQ(scale(), (Vec3{2, 2, 2}));
}

TEST_F(TweenTest, ScaleToWaitsOutItsDelayAndTakesItsStartWhenTheDelayEnds) {
  tween_scale_to(*target, {0, 0, 0}, {.duration_s = 0.2f, .delay_s = 0.1f});
  frames(3);
  EXPECT_EQ(scale(), Vec3::one()) << "still in the delay";
  target->transform().set_local_scale({2, 2, 2});  // changed during the delay
  frames(2);                                        // 0.1 s of delay over at the end of this
  expect_near(scale(), {2, 2, 2}, 1e-4f);
  frames(5);
  // Halfway through the 0.2 s, from 2 to 0. Had the start been taken at the call, when the scale
  // was 1, this would be 0.5.
  expect_near(scale(), {1, 1, 1}, 1e-4f);
  frames(5);
  EXPECT_EQ(scale(), Vec3::zero());
}

struct LoopCase {
  const char* what;
  LoopMode loop;
  int loop_count;
  int frames;  // of 0.02 s; one cycle is 0.1 s (5 frames)
  float expected_x;
  bool still_running;
};

TEST_F(TweenTest, LoopModesRepeatOrBounceAndFiniteLoopsEndOnTheirLastCycle) {
  // Six frames are one cycle and one frame: a loop has restarted and stands at 1.2, a ping-pong is
  // on its way back at 1.8. Eleven frames put the ping-pong in its third cycle, going out again at
  // 1.2. Twelve frames run past the ten that two cycles need, so those tweens have ended.
  const LoopCase cases[] = {
      {"none stops at the target", LoopMode::None, -1, 7, 2.0f, false},
      {"loop restarts from the start", LoopMode::Loop, -1, 6, 1.2f, true},
      {"loop after many cycles", LoopMode::Loop, -1, 51, 1.2f, true},
      {"ping-pong comes back", LoopMode::PingPong, -1, 6, 1.8f, true},
      {"ping-pong third cycle goes out again", LoopMode::PingPong, -1, 11, 1.2f, true},
      {"two loops end on the target", LoopMode::Loop, 2, 12, 2.0f, false},
      {"two ping-pongs end back at the start", LoopMode::PingPong, 2, 12, 1.0f, false},
  };
  for (const auto& c : cases) {
    // A new engine for each case, so no tween or scale carries over from the one before.
    Engine e;
    install_components(e, nullptr);
    GameObject* o = e.create_object("O");
    tween_scale_to(*o, {2, 2, 2}, {.duration_s = 0.1f, .loop = c.loop, .loop_count = c.loop_count});
    for (int i = 0; i < c.frames; ++i) e.step(kFrame_s);
    EXPECT_NEAR(o->transform().local_scale().x, c.expected_x, 1e-3f) << c.what;
    EXPECT_EQ(e.service<Tweens>()->has_tween(*o), c.still_running) << c.what;
    // A running tween is checked with a tolerance only; a finished one must have been set to its
    // end value without rounding error.
    if (!c.still_running) {
      EXPECT_EQ(o->transform().local_scale().x, c.expected_x) << c.what << ": exact";
    }
  }
}

TEST_F(TweenTest, TimeScaleZeroFreezesATweenAndItResumesWhereItStood) {
  tween_scale_to(*target, {2, 2, 2}, {.duration_s = 0.1f});
  frames(2);
  const Vec3 held = scale();
  engine.set_time_scale(0);
  frames(20);
  EXPECT_EQ(scale(), held);
  engine.set_time_scale(1);
  // Two of the five frames ran before the freeze, so three more finish the tween; the twenty
  // frozen frames count for nothing.
  frames(3);
  EXPECT_EQ(scale(), (Vec3{2, 2, 2}));
}

TEST_F(TweenTest, ATweenOnADestroyedObjectEndsQuietly) {
  // An endless loop would not stop by itself, so the empty count below must come from the
  // destroyed object.
  tween_scale_to(*target, {2, 2, 2}, {.duration_s = 1.0f, .loop = LoopMode::Loop});
  frames(2);
  LogCapture log;
  engine.destroy(target);
  frames(3);
  EXPECT_EQ(tweens().active_count(), 0u);
  EXPECT_TRUE(log.entries().empty());
}

TEST_F(TweenTest, ANewScaleTweenReplacesTheRunningOneFromWhereItStands) {
  tween_scale_to(*target, {3, 3, 3}, {.duration_s = 0.1f});
  // One of five frames from 1 towards 3: 1 + 2 * 0.2 = 1.4.
  frames(1);  // at 1.4
  tween_scale_to(*target, {0, 0, 0}, {.duration_s = 0.1f});
  EXPECT_EQ(tweens().active_count(), 1u);
  frames(1);
  // A fifth of the way from 1.4 to 0 leaves 1.4 * 0.8 = 1.12.
  expect_near(scale(), {1.4f * 0.8f, 1.4f * 0.8f, 1.4f * 0.8f}, 1e-4f);
  frames(4);
  EXPECT_EQ(scale(), Vec3::zero());
  EXPECT_FALSE(kill_scale_tween(*target)) << "nothing left to stop";
}

TEST_F(TweenTest, EasedTweenFollowsItsCurveIncludingOvershoot) {
  tween_scale_to(*target, {2, 2, 2}, {.duration_s = 0.1f, .ease = Ease::OutBack});
  frames(3);  // t = 0.6
  // The scale goes from 1 to 2, a distance of 1, so the curve's fraction is simply added to the
  // start.
  const float expected = 1 + ease_value(Ease::OutBack, 0.6f);
  EXPECT_NEAR(scale().x, expected, 1e-4f);
  EXPECT_GT(scale().x, 2.0f) << "OutBack passes the target before settling";
  frames(2);
  EXPECT_EQ(scale(), (Vec3{2, 2, 2}));
}

TEST(TweenWithoutSystem, LogsAWarningAndLeavesTheScale) {
  Engine e;
  GameObject* o = e.create_object("Star");
  LogCapture log;
  // With a tween system this would jump to the start scale at once, so the unchanged scale below
  // shows that the jump is skipped too.
  tween_scale_from(*o, {6, 6, 1}, {0.1f});
  EXPECT_TRUE(log.contains(LogLevel::Warning, "Tween on \"Star\": no tween system installed, the tween is skipped"));
  EXPECT_EQ(o->transform().local_scale(), Vec3::one());
}

}  // namespace
}  // namespace rw
