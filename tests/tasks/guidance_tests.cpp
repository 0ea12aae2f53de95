// Player, ParkingPoint and DirectionalArrow: waypoint chains passed by a real
// physics body, the parking sequence's timing, the guidance arrow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/components/camera.h"
#include "engine/components/screen_fade.h"
#include "task_fixture.h"
#include "tasks/MainCamera.h"
#include "tasks/ParkingPoint.h"
#include "tasks/DirectionalArrow.h"
#include "tasks/Player.h"
#include "tasks/VehicleCamera.h"

namespace {

// Drives a physics body through trigger markers and checks how Player, ParkingPoint and
// DirectionalArrow respond. ChainTest builds an inactive truck with a marker chain; activating it
// starts Player's lifecycle, so a test can still change the setup in between. The driving tests
// then set a velocity and sample the state while the truck is between two markers. Parking
// replaces the chain with one spot that carries a contact probe, and times the sequence from the
// recorded entry. Speed and spacing are matched: 10 m at 10 m/s makes one marker a second.
constexpr float kSpeed_m_s = 10;
constexpr float kMarkerSpacing_m = 10;

/// A vehicle with a Player and a chain of waypoint markers laid out ahead of
/// it on the driving line, one every 10 m from z = 5.
class ChainTest : public TaskTest {
 protected:
  // Leaves the truck inactive, so Player's choice of chain and its reset wait for
  // set_active(true), and a test can fill the other lists first. The fixture keeps its own
  // pointers to the markers in chain, because activation can put a different list into
  // player->arrowPointing.
  void build(int level, int markers, int objectives = 3) {
    gm().CurrentLevel = level;
    gm().Objectives = objectives;
    truck = inactive_object("Truck1", {0, 0, 0}, "Player");
    make_body(truck);
    player = truck->add_component<Player>();
    arrow = object("Arrow");
    player->arrow = arrow;
    for (int i = 0; i < markers; ++i) {
      // Four markers stand at z = 5, 15, 25 and 35.
      chain.push_back(trigger("ParkingPoint", {0, 0, 5 + kMarkerSpacing_m * i}));
      player->arrowPointing.emplace_back(chain.back());
    }
  }
  /// Which markers are shown, as '1'/'0' per marker.
  std::string shown() const {
    // Reads each marker's own flag through chain, not through Player's list. Four markers with
    // just the second one shown give "0100".
    std::string s;
    for (auto* m : chain) s += m->active_self() ? '1' : '0';
    return s;
  }
  rw::GameObject* truck = nullptr;
  rw::GameObject* arrow = nullptr;
  Player* player = nullptr;
  std::vector<rw::GameObject*> chain;
};

struct ChainCase {
  const char* name;
  int level;
  int markers;
  // index is the arrowIndex expected after a pass. A hidden marker can't be entered, so a state
  // listed beyond the last shown marker repeats the one before it.
  struct State {
    const char* shown;
    bool arrow;
    int index;
  };
  /// At start, then after each pass (passes stop once no marker is shown).
  std::vector<State> states;
};

class WaypointChains : public ChainTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(WaypointChains, EachPassMovesTheChainOnAsTheLevelRuleSays) {
  const ChainCase& c = GetParam();
  build(c.level, c.markers);
  truck->set_active(true);
  frame();  // start: first marker and arrow shown
  ASSERT_EQ(shown(), c.states[0].shown);
  ASSERT_EQ(arrow->active_self(), c.states[0].arrow);

  // Taken after the start frame, so the pass times count from the moment the truck begins to move.
  const double t0 = engine().time_s();
  drive(truck, {0, 0, kSpeed_m_s});
  // Samples half a second after one marker is reached and half a second before the next: pass 1 is
  // read at 0.85 s, between marker 0 at 0.35 s and marker 1 at 1.35 s. A contact that comes a
  // frame late doesn't change the result.
  for (size_t pass = 1; pass < c.states.size(); ++pass) {
    // The front of the vehicle reaches marker k at t0 + 0.35 + k s.
    run_until(t0 + double(pass) - 0.15);
    EXPECT_EQ(shown(), c.states[pass].shown) << "after pass " << pass;
    EXPECT_EQ(arrow->active_self(), c.states[pass].arrow) << "arrow after pass " << pass;
    EXPECT_EQ(player->arrowIndex, c.states[pass].index) << "after pass " << pass;
  }
}

// The levels differ at the second-to-last pass. In level 1 it shows the last marker and keeps the
// arrow, and the last pass takes the index to the marker count. In levels 2 and 5 it hides the
// arrow and leaves the last marker hidden, so the index stops at the count minus one. With two
// markers the first pass is already the second to last.
INSTANTIATE_TEST_SUITE_P(
    LevelRules, WaypointChains,
    ::testing::Values(
        ChainCase{"Level1FourMarkersShowsTheLastWithTheArrow", 1, 4,
                  {{"1000", true, 0}, {"0100", true, 1}, {"0010", true, 2}, {"0001", true, 3}, {"0000", true, 4}}},
        ChainCase{"Level2FourMarkersHidesTheArrowAndTheLast", 2, 4,
                  {{"1000", true, 0}, {"0100", true, 1}, {"0010", true, 2}, {"0000", false, 3}, {"0000", false, 3}}},
        ChainCase{"Level1TwoMarkersFirstPassIsSecondToLast", 1, 2,
                  {{"10", true, 0}, {"01", true, 1}, {"00", true, 2}}},
        ChainCase{"Level5TwoMarkersFirstPassHidesTheArrow", 5, 2,
                  {{"10", true, 0}, {"00", false, 1}, {"00", false, 1}}},
        ChainCase{"OneMarkerFirstPassHidesItAndShowsNothing", 1, 1, {{"1", true, 0}, {"0", true, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Of three markers, the second pass (index 1 to 2) is the second to last. The arrow is hidden by
// hand because a pass that leaves a visible arrow alone would look the same as one that shows it.
TEST_F(ChainTest, InLevelOneTheSecondToLastPassShowsAHiddenArrowAgain) {
  build(1, 3);
  truck->set_active(true);
  frame();
  arrow->set_active(false);  // hidden meanwhile, as a finished task's panel would
  const double t0 = engine().time_s();
  drive(truck, {0, 0, kSpeed_m_s});
  run_until(t0 + 1 - 0.15);
  EXPECT_FALSE(arrow->active_self()) << "the first of three passes leaves the arrow alone";
  run_until(t0 + 2 - 0.15);
  EXPECT_TRUE(arrow->active_self());
  EXPECT_EQ(shown(), "001");
}

/// A stand-alone waypoint on the driving line, not part of the chain.
class LooseWaypoint : public ChainTest {
 protected:
  // Moves the chain 50 m sideways, so the loose waypoint at z = 3 is the only trigger on the
  // truck's path. As it isn't in the chain, a pass doesn't hide it and it can be entered again.
  void build_with_waypoint(int markers, const std::string& tag = "Untagged") {
    build(2, markers);
    for (auto* m : chain) m->transform().set_position(m->transform().position() + rw::Vec3{50, 0, 0});
    waypoint = trigger("ParkingPoint", {0, 0, 3}, tag);
    truck->set_active(true);
    frame();
  }
  /// Drives through the waypoint and back out behind it.
  void drive_through_and_back() {
    // At 10 m/s each 0.6 s leg covers 6 m, enough to leave the trigger at the far side before
    // turning back through it.
    drive(truck, {0, 0, kSpeed_m_s});
    run_s(0.6);  // through z = 3 to z = 6
    drive(truck, {0, 0, -kSpeed_m_s});
    run_s(0.6);
    drive(truck, {0, 0, 0});
    run_s(0.1);
  }
  rw::GameObject* waypoint = nullptr;
};

// Player counts entries, not distinct waypoints: two entries take the index from 0 to 2, which
// shows the third of the four markers.
TEST_F(LooseWaypoint, EnteringTheSameWaypointTwiceMovesTheChainTwice) {
  build_with_waypoint(4);
  drive_through_and_back();  // out at z = 6, in again at z = ~3.5 on the way back
  EXPECT_EQ(player->arrowIndex, 2);
  EXPECT_EQ(shown(), "0010");
}

// Name, position and path are those of the case above. The tag is the one difference, so it alone
// makes Player ignore the contact.
TEST_F(LooseWaypoint, AWaypointTaggedParkingPointNeverMovesTheChain) {
  build_with_waypoint(4, "ParkingPoint");
  drive_through_and_back();
  EXPECT_EQ(player->arrowIndex, 0);
  EXPECT_EQ(shown(), "1000");
}

// The first entry takes the index from 0 to 1, the size of the chain. The second must leave it
// there and warn once.
TEST_F(LooseWaypoint, APassAfterTheChainsEndIsIgnoredWithAWarning) {
  build_with_waypoint(1);
  drive_through_and_back();  // first pass ends the chain, the second finds nothing left
  EXPECT_EQ(player->arrowIndex, 1);
  EXPECT_EQ(shown(), "0");
  EXPECT_EQ(warnings_with("after the end of the chain"), 1);
}

// No frame runs after activation, so the hiding and the log have to come from activation itself;
// the first marker appears only at start, a frame later. The markers are asserted visible
// beforehand, or "000" would prove nothing.
TEST_F(ChainTest, ActivationLogsTheObjectivesAndHidesTheEditorChain) {
  build(2, 3, 2);
  for (auto* m : chain) ASSERT_TRUE(m->active_self());
  truck->set_active(true);
  EXPECT_EQ(shown(), "000");
  EXPECT_TRUE(logs.contains(rw::LogLevel::Info, "GameManager.Instance.Objectives = 2"));
  EXPECT_EQ(logs.count("Enter in Arrow"), 0);
}

// chain_used names the list that must end up in player->arrowPointing. The extra log line belongs
// to the "three" choice alone.
struct ChainChoice {
  int level;
  int objectives;
  const char* chain_used;  // "editor", "six" or "three"
  bool logs_enter_in_arrow;
};

class ChainChoices : public ChainTest, public ::testing::WithParamInterface<ChainChoice> {};

TEST_P(ChainChoices, TheLevelAndOpenObjectivesPickTheChain) {
  const ChainChoice& c = GetParam();
  build(c.level, 2, c.objectives);
  std::vector<rw::GameObject*> six{object("Six0"), object("Six1")};
  std::vector<rw::GameObject*> three{object("Three0")};
  // Both alternative lists are filled in every case, so a wrong choice shows up as the wrong
  // objects and not as an empty chain.
  for (auto* o : six) player->arrowPointingLevelSix.emplace_back(o);
  for (auto* o : three) player->arrowPointingLevel3_2.emplace_back(o);
  truck->set_active(true);
  frame();

  const std::string used = c.chain_used;
  std::vector<rw::GameObject*> expected = used == "six" ? six : used == "three" ? three : chain;
  // An ASSERT, because the loop after it indexes arrowPointing by the expected size.
  ASSERT_EQ(player->arrowPointing.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(player->arrowPointing[i].get(), expected[i]);
  EXPECT_TRUE(expected[0]->active_self()) << "the chosen chain's first marker is shown at start";
  for (size_t i = 1; i < expected.size(); ++i) EXPECT_FALSE(expected[i]->active_self());
  // When another list is chosen, the editor chain isn't hidden first: both its markers stay
  // visible, as build made them.
  if (used != "editor") {
    EXPECT_EQ(shown(), "11") << "the editor chain is left as it was";
  }
  EXPECT_EQ(logs.count("Enter in Arrow"), c.logs_enter_in_arrow ? 1 : 0);
}

// One open objective selects "three" in level 3 but nothing special in level 1, and level 3 with
// two open keeps the editor chain, so that choice needs both conditions.
INSTANTIATE_TEST_SUITE_P(Levels, ChainChoices,
                         ::testing::Values(ChainChoice{6, 1, "six", false}, ChainChoice{3, 1, "three", true},
                                           ChainChoice{3, 2, "editor", false}, ChainChoice{1, 1, "editor", false}));

TEST_F(ChainTest, ReactivatingTheVehicleRepeatsNeitherTheChoiceNorTheReset) {
  build(1, 3);
  truck->set_active(true);
  frame();
  // Stands for progress made before the truck is switched off. A repeated reset would bring the
  // index back to 0, and a repeated choice would log the objectives a second time.
  player->arrowIndex = 1;
  truck->set_active(false);
  truck->set_active(true);
  frame();
  EXPECT_EQ(player->arrowIndex, 1);
  EXPECT_EQ(logs.count("GameManager.Instance.Objectives = 3"), 1);
}

TEST_F(ChainTest, EnableArrowMessageShowsTheArrow) {
  build(2, 2);
  truck->set_active(true);
  frame();
  // Start has already shown the arrow, so it is hidden here to leave the message as the only thing
  // that can show it again.
  arrow->set_active(false);
  EXPECT_TRUE(truck->send_message("EnableArrow"));
  EXPECT_TRUE(arrow->active_self());
}

TEST_F(ChainTest, StartHandsTheCameraTheVehicleAndItsFraming) {
  rw::GameObject* cam_object = object("Camera");
  cam_object->add_component<rw::Camera>();
  auto* follower = cam_object->add_component<VehicleCamera>();
  cam_object->add_component<MainCamera>();
  // Gives MainCamera a frame before the truck is activated. Player hands over the vehicle at its
  // start and finds no camera unless gm().mainCamera is set by then.
  frame();
  build(1, 2);
  truck->add_component<rw::VehicleController>();
  player->distance = 8;
  player->height = 2.5f;
  player->cameraAngle = 15;
  truck->set_active(true);
  frame();
  frame();

  EXPECT_EQ(gm().mainCamera.get(), cam_object);
  EXPECT_EQ(follower->target.get(), truck);
  EXPECT_EQ(follower->car.get(), truck->get_component<rw::VehicleController>());
  // The 8 m are measured from a point 2.5 m above the truck, not from the truck itself. A camera
  // aimed at that point from 15 degrees up sits about 8 * sin(15) = 2.07 m higher than it.
  const rw::Vec3 pivot = truck->transform().position() + rw::Vec3{0, 2.5f, 0};
  EXPECT_NEAR(rw::distance(cam_object->transform().position(), pivot), 8.0f, 1e-3f);
  EXPECT_NEAR(cam_object->transform().euler_angles().x, 15.0f, 1e-3f);
  EXPECT_GT(cam_object->transform().position().y, pivot.y) << "looking down from above";
}

// No camera object is created here. That costs one warning, and start must still go on to show the
// first marker and the arrow.
TEST_F(ChainTest, StartWithoutAMainCameraWarnsAndStillShowsTheGuidance) {
  build(1, 2);
  truck->set_active(true);
  frame();
  EXPECT_EQ(shown(), "10");
  EXPECT_TRUE(arrow->active_self());
  EXPECT_EQ(warnings_with("mainCamera"), 1);
}

// An empty chain has no marker 0 to show. Start warns once and shows the arrow all the same.
TEST_F(ChainTest, AnEmptyChainWarnsInsteadOfReadingOutside) {
  build(1, 0);
  truck->set_active(true);
  frame();
  EXPECT_TRUE(arrow->active_self());
  EXPECT_EQ(warnings_with("Player.arrowPointing"), 1);
}

// --- parking ---------------------------------------------------------------

class Parking : public TaskTest {
 protected:
  // Two objectives are open, so one report leaves 1 and a second would be seen as 0. The probe
  // sits on the same object as ParkingPoint and counts entries by itself, which lets a test tell a
  // contact that was ignored from one that never happened.
  Parking() {
    checks = controller();
    gm().Objectives = 2;
    spot = trigger("Spot", {0, 0, 5}, "ParkingPoint");
    parking = spot->add_component<ParkingPoint>();
    probe = spot->add_component<ContactProbe>();
  }
  ControllerDouble* checks;
  rw::GameObject* spot;
  ParkingPoint* parking;
  ContactProbe* probe;
};

// Follows one entry through the whole sequence: the cover starts to rise at once, the body freezes
// at 0.5 s, the task is reported at 2 s and the cover falls after that. Samples on both sides of a
// step pin its time, such as 0.45 and 0.55 s for the freeze.
TEST_F(Parking, TheVehicleIsFrozenAtHalfASecondAndTheTaskReportedAtTwoWhileTheFadeOutRuns) {
  rw::GameObject* truck = vehicle("Truck1", {0, 0, 0});
  auto* body = truck->get_component<rw::Rigidbody>();
  drive(truck, {0, 0, kSpeed_m_s});
  while (probe->enters() == 0 && engine().time_s() < 2) frame();
  ASSERT_EQ(probe->enters(), 1);
  // All later times count from the contact the probe recorded, since the arrival depends on the
  // body's shape and the physics step.
  const double entered = probe->first_enter_s();
  EXPECT_EQ(parking->currentPlayer.get(), truck);
  rw::ScreenFade& fade = rw::ScreenFade::instance(engine());

  run_until(entered + 0.45);
  EXPECT_FALSE(body->is_kinematic());
  EXPECT_GT(fade.cover(), 0.0f) << "the fade-in began at entry";
  run_until(entered + 0.55);
  EXPECT_TRUE(body->is_kinematic());
  run_until(entered + 1.95);
  EXPECT_EQ(checks->checks(), 0);
  EXPECT_EQ(fade.cover(), 1.0f);
  // The second wait begins in the frame that ended the first, so their delays add up to two frames
  // at most; the extra millisecond absorbs rounding.
  run_until(entered + 2.0 + 2 * kFrame_s + 1e-3);
  ASSERT_EQ(checks->checks(), 1);
  // Each of the two waits ends on a frame boundary: at most a frame late each.
  EXPECT_NEAR(checks->check_times[0], entered + 2.0, 2 * kFrame_s + 1e-3);
  EXPECT_EQ(gm().Objectives, 1);
  run_until(entered + 2.2);
  EXPECT_GT(fade.cover(), 0.0f);
  EXPECT_LT(fade.cover(), 1.0f) << "the task is reported without waiting for the fade-out";
  run_s(3);
  EXPECT_EQ(checks->checks(), 1);
  EXPECT_EQ(fade.cover(), 0.0f);
  EXPECT_TRUE(body->is_kinematic()) << "nothing unfreezes it";
}

// The crate has the name and path of a real vehicle and differs in its tag. Four seconds cover the
// approach and the full 2 s sequence, so a late freeze or report would be caught too.
TEST_F(Parking, AnObjectTaggedOtherThanPlayerDoesNothing) {
  rw::GameObject* crate = vehicle("Truck1", {0, 0, 0}, "Untagged");
  drive(crate, {0, 0, kSpeed_m_s});
  run_s(4);
  ASSERT_EQ(probe->enters(), 1) << "the contact itself happened";
  EXPECT_FALSE(parking->currentPlayer);
  EXPECT_EQ(checks->checks(), 0);
  EXPECT_EQ(rw::ScreenFade::instance(engine()).cover(), 0.0f);
  EXPECT_FALSE(crate->get_component<rw::Rigidbody>()->is_kinematic());
}

// At 20 m/s the truck is at z = 8 after 0.4 s, turns, and is back in at about 0.48 s. The freeze
// is due at about 0.18 + 0.5 = 0.68 s, so both entries fall before it.
TEST_F(Parking, ASpotReportsItsTaskOnceHoweverOftenTheVehicleEntersIt) {
  rw::GameObject* truck = vehicle("Truck1", {0, 0, 0});
  // Through and back in before the sequence freezes the body.
  drive(truck, {0, 0, 2 * kSpeed_m_s});
  run_s(0.4);  // in at ~0.18 s, out at ~0.33 s
  drive(truck, {0, 0, -2 * kSpeed_m_s});
  run_s(0.1);  // back in at ~0.48 s
  drive(truck, {0, 0, 0});
  run_s(4);
  ASSERT_EQ(probe->enters(), 2);
  EXPECT_EQ(checks->checks(), 1);
  EXPECT_EQ(gm().Objectives, 1) << "the second open objective is left for its own task";
  // A later entry, after the sequence ended, reports nothing either.
  parking->on_trigger_enter(*truck);
  // Longer than the 2 s a new sequence would need to report. The callback is called directly
  // because the frozen truck can't drive in again.
  run_s(2.5);
  EXPECT_EQ(checks->checks(), 1);
}

// With no body there is nothing to freeze. That gives one warning, and the wait and the report
// still follow.
TEST_F(Parking, AVehicleWithoutABodyWarnsAndStillReports) {
  rw::GameObject* crate = object("Crate", {0, 0, 5}, nullptr, "Player");
  parking->on_trigger_enter(*crate);  // no body, so no contact can bring it here
  run_s(2.1);
  EXPECT_EQ(checks->checks(), 1);
  EXPECT_EQ(warnings_with("no physics body"), 1);
}

// --- guidance arrow ----------------------------------------------------------

TEST_F(TaskTest, TheGuidanceArrowPointsAtTheActiveParkingPointAndKeepsItsDirectionWithoutOne) {
  rw::GameObject* arrow = object("Arrow", {0, 0, 0});
  arrow->add_component<DirectionalArrow>();
  // The arrow is given no reference to this object and has to find it. Seen from the origin, a
  // target at x = 10 gives a forward of (1, 0, 0), and one at z = -10 gives (0, 0, -1).
  rw::GameObject* waypoint = object("ParkingPoint", {10, 0, 0});
  frame();
  EXPECT_NEAR(arrow->transform().forward().x, 1.0f, 1e-4f);

  waypoint->transform().set_position({0, 0, -10});
  frame();
  EXPECT_NEAR(arrow->transform().forward().z, -1.0f, 1e-4f);

  // With the target hidden, the arrow must hold the last direction and not swing back to a default
  // one.
  waypoint->set_active(false);
  frame();
  EXPECT_NEAR(arrow->transform().forward().z, -1.0f, 1e-4f);
}

}  // namespace
