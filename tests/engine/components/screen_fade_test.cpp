/*
 * Checks the full-screen fade: one shared instance per engine, a cover that moves linearly between
 * 0 and 1 in game time, and a bounded history of past cover values. The fixture owns a fresh
 * engine for each test, and `run_s` advances it in whole frames, so expected covers follow from
 * the frames run since the fade began.
 */
#include "engine/components/screen_fade.h"

#include <gtest/gtest.h>

#include "engine/components/components.h"

namespace rw {
namespace {

constexpr float kFrame_s = 0.1f;

class FadeTest : public ::testing::Test {
 protected:
  // Rounds to the nearest frame count. As a float, 0.1 is slightly above a tenth, so 0.3 /
  // kFrame_s falls just below 3 and a plain cast would give 2 frames.
  void run_s(double seconds) {
    const int frames = static_cast<int>(seconds / kFrame_s + 0.5);
    for (int i = 0; i < frames; ++i) engine.step(kFrame_s);
  }
  Engine engine;
};

TEST_F(FadeTest, TheSharedInstanceIsMadeOnFirstUseBlackAndUncoveredOnePerEngine) {
  EXPECT_EQ(engine.service<ScreenFade>(), nullptr);
  ScreenFade& fade = ScreenFade::instance(engine);
  EXPECT_EQ(&ScreenFade::instance(engine), &fade);
  EXPECT_EQ(engine.service<ScreenFade>(), &fade);
  EXPECT_EQ(fade.color, Color::black());
  EXPECT_EQ(fade.cover(), 0.0f);
  Engine other;
  EXPECT_NE(&ScreenFade::instance(other), &fade);
  install_components(engine, nullptr);
  EXPECT_EQ(&ScreenFade::instance(engine), &fade) << "installing keeps the instance already made";
}

TEST_F(FadeTest, CoverRisesAndFallsLinearlyOverTheGivenSecondsOfGameTime) {
  ScreenFade& fade = ScreenFade::instance(engine);
  run_s(1.0);
  fade.fade_in(1.5f);  // as the parking sequence: cover over 1.5 s ...
  run_s(0.3);
  // 0.3 s of 1.5 s gives 0.2; after 0.9 s more it is 1.2 / 1.5 = 0.8.
  EXPECT_NEAR(fade.cover(), 0.2f, 1e-4f);
  run_s(0.45 * 2);
  EXPECT_NEAR(fade.cover(), 0.8f, 1e-4f);
  run_s(0.3);
  EXPECT_EQ(fade.cover(), 1.0f);
  EXPECT_FALSE(fade.fading());
  run_s(0.5);
  // Game time is now 1.0 + 1.5 + 0.5 = 3.0 s, which the history look-ups below rely on.
  fade.fade_out(1.0f);  // ... and uncover over 1 s at 2 s
  run_s(0.5);
  EXPECT_NEAR(fade.cover(), 0.5f, 1e-4f);
  run_s(0.5);
  EXPECT_EQ(fade.cover(), 0.0f);

  // The history tells the same story in game time.
  EXPECT_EQ(fade.cover_at(0.5), 0.0f);
  // At 1.6 s the fade has run 0.6 of its 1.5 s, so 0.4. The tiny addition keeps rounding in the
  // summed frame times from selecting the sample before.
  EXPECT_NEAR(fade.cover_at(1.6 + 1e-6), 0.4f, 1e-4f);
  EXPECT_NEAR(fade.cover_at(1.65), 0.4f, 1e-4f) << "between samples: the earlier one";
  EXPECT_EQ(fade.cover_at(2.6), 1.0f);
  EXPECT_NEAR(fade.cover_at(3.0 + 0.2 + 1e-6), 0.8f, 1e-4f);
  EXPECT_EQ(fade.cover_at(10.0), 0.0f);
  for (size_t i = 1; i < fade.history().size(); ++i)
    EXPECT_LT(fade.history()[i - 1].time_s, fade.history()[i].time_s) << "one sample per moment, in order";
}

TEST_F(FadeTest, AFadeHoldsWhileTheTimeScaleIsZero) {
  ScreenFade& fade = ScreenFade::instance(engine);
  fade.fade_in(1.0f);
  run_s(0.4);
  engine.set_time_scale(0);
  run_s(2.0);
  EXPECT_NEAR(fade.cover(), 0.4f, 1e-4f);
  engine.set_time_scale(1);
  run_s(0.6);
  EXPECT_EQ(fade.cover(), 1.0f);
}

TEST_F(FadeTest, AFadeStartsFromTheCurrentCoverAndReplacesTheRunningOne) {
  ScreenFade& fade = ScreenFade::instance(engine);
  fade.fade_in(1.0f);
  run_s(0.5);
  // The new fade covers the remaining 0.5 in 0.5 s, so after 0.2 s the cover is 0.5 - 0.2 = 0.3.
  fade.fade_out(0.5f);  // from 0.5 to 0 in 0.5 s
  run_s(0.2);
  EXPECT_NEAR(fade.cover(), 0.3f, 1e-4f);
  run_s(0.3);
  EXPECT_EQ(fade.cover(), 0.0f);
}

TEST_F(FadeTest, ZeroOrNegativeSecondsJumpAtOnce) {
  ScreenFade& fade = ScreenFade::instance(engine);
  const float durations[] = {0.0f, -1.0f};
  for (float d : durations) {
    fade.fade_in(d);
    EXPECT_EQ(fade.cover(), 1.0f) << d;
    fade.fade_out(d);
    EXPECT_EQ(fade.cover(), 0.0f) << d;
  }
}

TEST_F(FadeTest, TheFadeOutlivesASceneLoadAndItsHistoryStaysBounded) {
  int built = 0;
  engine.add_scene({"A", [&](Engine&) { return ++built > 0; }, nullptr});
  engine.load_scene_now(0);
  ScreenFade& fade = ScreenFade::instance(engine);
  fade.fade_in(0.5f);
  run_s(0.5);
  engine.load_scene(0);
  // `load_scene` only asks for the load; the step carries it out, and the second build shows that
  // it happened.
  engine.step(kFrame_s);
  EXPECT_EQ(built, 2);
  EXPECT_EQ(&ScreenFade::instance(engine), &fade);
  EXPECT_EQ(fade.cover(), 1.0f) << "a covered screen stays covered into the next scene";
  // Runs 6000 frames and cuts each 0.2 s fade off after 0.1 s, so the cover keeps changing and the
  // history fills to its limit.
  for (int i = 0; i < 3000; ++i) {
    fade.fade_in(0.2f);
    engine.step(kFrame_s);
    fade.fade_out(0.2f);
    engine.step(kFrame_s);
  }
  EXPECT_EQ(fade.history().size(), ScreenFade::kHistoryLimit);
}

}  // namespace
}  // namespace rw
