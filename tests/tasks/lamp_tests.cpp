// Level6: lamps placed one per press behind a screen fade.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/components/particle_emitter.h"
#include "engine/components/screen_fade.h"
#include "task_fixture.h"
#include "tasks/Level6.h"

namespace {

// Presses the lamp button and follows Level6 through the placements it starts. A press hides the
// button and covers the screen; at 2 s, behind the cover, the truck lamp and the point vanish, the
// street lamp appears and the next point is shown. The last lamp reports the task to the
// controller double. Tests sample at 1.9 and 2.1 s, either side of that change, and vary the list
// lengths to reach the edge cases.
class Lamps : public TaskTest {
 protected:
  // The three counts are separate so that a test can make a list too short. The truck lamps hang
  // under load, which starts hidden like the points and street lamps. Showing load and the first
  // point is left to Level6, which starts in the closing frame.
  void build(int lamps, int points, int street) {
    checks = controller();
    level = object("Level6")->add_component<Level6>();
    lamp_button = button("LampBtn");
    level->lampBtn = lamp_button;
    load = object("TruckLamps");
    load->set_active(false);
    level->truckLampParent = load;
    for (int i = 0; i < lamps; ++i) level->truckLamp.emplace_back(object("TruckLamp" + std::to_string(i), {}, load));
    for (int i = 0; i < points; ++i) level->parkingPoints.emplace_back(hidden("Point" + std::to_string(i)));
    for (int i = 0; i < street; ++i) level->streetLamps.emplace_back(hidden("StreetLamp" + std::to_string(i)));
    lamp_button->onClick.add_listener([this] { level->LampPlacement(); });
    frame();
  }
  rw::GameObject* hidden(const std::string& name) {
    rw::GameObject* o = object(name);
    o->set_active(false);
    return o;
  }
  /// Shows the button as the construction area would and presses it.
  double press() {
    lamp_button->game_object().set_active(true);
    lamp_button->click();
    return engine().time_s();
  }
  bool point(int i) { return level->parkingPoints[size_t(i)]->active_self(); }
  bool street(int i) { return level->streetLamps[size_t(i)]->active_self(); }
  // Reads the lamp's own flag, which a hidden parent doesn't change, so false means that this lamp
  // was taken off.
  bool on_truck(int i) { return level->truckLamp[size_t(i)]->active_self(); }

  ControllerDouble* checks = nullptr;
  Level6* level = nullptr;
  rw::Button* lamp_button = nullptr;
  rw::GameObject* load = nullptr;
};

TEST_F(Lamps, ASetLampThrowsSpecksOfLightWhenItAppearsAndTheNextWaitsForItsOwnPress) {
  build(2, 2, 2);
  std::vector<rw::ParticleEmitter*> bursts;
  for (auto& lamp : level->streetLamps) {
    auto* e = object("LampBurst", {}, lamp.get())->add_component<rw::ParticleEmitter>();
    // With steady emission off and a lifetime of 30 s, any particle found comes from a burst and
    // can't have expired before the check.
    e->emitting = false;
    e->lifetime = 30;
    bursts.push_back(e);
  }
  const double pressed = press();
  run_until(pressed + 1.9);
  EXPECT_TRUE(bursts[0]->particles().empty()) << "not before the lamp is there";
  run_until(pressed + 2.1);
  EXPECT_GT(bursts[0]->particles().size(), 10u);
  EXPECT_TRUE(bursts[1]->particles().empty());
}

TEST_F(Lamps, ThreePressesAtThreePointsPlaceThreeLampsAndOnlyTheLastReports) {
  build(3, 3, 3);
  EXPECT_EQ(level->numberOfLamps, 3);
  EXPECT_TRUE(load->active_self());
  EXPECT_TRUE(point(0));
  rw::ScreenFade& fade = rw::ScreenFade::instance(engine());

  // Each round checks one lamp on both sides of the change at 2 s. The next point must appear in
  // that same step, and the controller must hear nothing until the third lamp is placed.
  for (int lamp = 0; lamp < 3; ++lamp) {
    const double pressed = press();
    EXPECT_FALSE(lamp_button->game_object().active_self()) << "hidden in the frame of the press";
    run_until(pressed + 1.9);
    EXPECT_TRUE(point(lamp));
    EXPECT_FALSE(street(lamp));
    EXPECT_TRUE(on_truck(lamp));
    EXPECT_EQ(fade.cover(), 1.0f) << "covered by then";
    EXPECT_EQ(checks->checks(), 0);
    run_until(pressed + 2.1);
    EXPECT_FALSE(point(lamp));
    EXPECT_TRUE(street(lamp));
    EXPECT_FALSE(on_truck(lamp));
    EXPECT_EQ(level->lampCounter, lamp + 1);
    EXPECT_LT(fade.cover(), 1.0f) << "uncovering";
    if (lamp < 2) {
      EXPECT_TRUE(point(lamp + 1)) << "the next point is shown at 2 s";
      EXPECT_EQ(checks->checks(), 0);
    } else {
      EXPECT_EQ(checks->checks(), 1);
    }
    // Brings the round to 3.6 s after its press, when the cover is gone, so the next press starts
    // from an open screen.
    run_s(1.5);
    EXPECT_EQ(fade.cover(), 0.0f);
  }
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(point(i));
}

TEST_F(Lamps, APressAfterTheLastLampDoesNothing) {
  build(1, 1, 1);
  run_until(press() + 3.5);
  ASSERT_EQ(checks->checks(), 1);
  // An accepted press hides the button in the same frame, so a button that stays visible shows
  // that this one was ignored.
  press();
  EXPECT_TRUE(lamp_button->game_object().active_self());
  run_s(3);
  EXPECT_EQ(checks->checks(), 1);
  EXPECT_EQ(level->lampCounter, 1);
  EXPECT_EQ(rw::ScreenFade::instance(engine()).cover(), 0.0f);
}

// Start shows the first point even with nothing to place, while a press needs a lamp that is still
// left; without one it starts no sequence and no report.
TEST_F(Lamps, WithNoLampsTheFirstPointIsShownButNoPressDoesAnything) {
  build(0, 2, 2);
  EXPECT_TRUE(point(0));
  press();
  run_s(3);
  EXPECT_EQ(checks->checks(), 0);
  EXPECT_TRUE(lamp_button->game_object().active_self());
}

// One press runs past both lists: the next point would be index 1 in a list of one, and street
// lamp 0 is missing from an empty list. Each gives one warning, and the lamp still counts as
// placed.
TEST_F(Lamps, TooFewPointsAndStreetLampsWarnInsteadOfReadingOutside) {
  build(2, 1, 0);
  run_until(press() + 2.5);
  EXPECT_EQ(level->lampCounter, 1);
  EXPECT_EQ(warnings_with("Level6.parkingPoints"), 1) << "no second point to show";
  EXPECT_EQ(warnings_with("Level6.streetLamps"), 1);
}

}  // namespace
