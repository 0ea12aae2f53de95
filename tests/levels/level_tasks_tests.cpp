// The task levels as laid out in the game-play scene: where the unloading and
// lamp buttons show, which point the lamps go to, and where the guidance
// arrow leads between the jobs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/level_pilot.h"
#include "engine/components/screen_fade.h"
#include "level_fixture.h"
#include "tasks/Level2.h"
#include "tasks/Level6.h"
#include "tasks/Player.h"

namespace {

using levels_test::kFrame_s;
using levels_test::LevelFixture;

// Height is left out, so an arrow hovering above a point or a lamp with a different origin height
// adds nothing: (0, 5, 0) and (3, 0, 4) are 5 apart.
float planar_distance(rw::Vec3 a, rw::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

/// Cosine of the angle, seen from above, between the arrow's heading and the
/// way from the arrow to `goal`.
float arrow_aim(const rw::GameObject& arrow, rw::Vec3 goal) {
  const rw::Vec3 f = arrow.transform().forward();
  const rw::Vec3 to = goal - arrow.transform().position();
  const float lf = std::hypot(f.x, f.z), lt = std::hypot(to.x, to.z);
  // A heading with no planar part, or an arrow exactly over the goal, gives 0 instead of dividing
  // by zero. That falls below both thresholds used here: 0.99 allows about 8 degrees of error,
  // 0.95 about 18.
  return lf > 0 && lt > 0 ? (f.x * to.x + f.z * to.z) / (lf * lt) : 0;
}

class LevelTasks : public LevelFixture {
 protected:
  // at(0) throws when nothing carries the tag, so callers never get a null vehicle.
  rw::GameObject* vehicle() { return engine().find_all_with_tag("Player").at(0); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) game_->step(kFrame_s);
  }
  // Moves the vehicle in one jump, so nothing between the two places is driven over. The 20 frames
  // give triggers, buttons and the arrow time to react before the caller checks them.
  void place_vehicle(rw::Vec3 at) {
    vehicle()->transform().set_position({at.x, 1.2f, at.z});
    frames(20);
  }
  bool press(const char* name) {
    rw::GameObject* o = engine().find(name);
    if (!o) return false;
    // The named object must carry a Button, since the component is dereferenced unchecked. Without
    // a centre to click, no click is sent and the result is false.
    auto at = ui().center_of(*o->get_component<rw::Button>());
    return at && ui().click_at(*at);
  }
  /// Shown markers (named "ParkingPoint") under `parent`.
  static int shown_markers(rw::GameObject& parent) {
    int n = 0;
    // Adds 0 or 1 per direct child. active_self looks at the child's own flag, so a marker under a
    // hidden parent still counts as shown.
    for (auto* child : parent.children()) n += child->name() == "ParkingPoint" && child->active_self();
    return n;
  }
};

TEST_F(LevelTasks, Level3ShowsUnloadOnlyInsideTheTrucksRingAndThenLeadsTheArrowToTheNextTruck) {
  start_level(3);
  Level2* delivery = engine().find_object_of_type<Level2>();
  ASSERT_NE(delivery, nullptr);
  ASSERT_EQ(delivery->arrowPointingParent.size(), 2u);
  rw::LevelPilot pilot;
  int unload_shows = 0;
  bool was_shown = false, checked_next = false;
  // The cap of 7200 steps makes a stuck level fail the checks after the loop rather than hang.
  for (int f = 0; f < 60 * 120 && !shown("LevelComplete"); ++f) {
    game_->step(kFrame_s);
    const bool unload = shown("UnloadBtn");
    // Counts the change from hidden to shown, so a button that stays up for 50 frames counts once.
    if (unload && !was_shown) {
      ++unload_shows;
      // Shown as the vehicle enters the ring at the truck: the ring is passed.
      rw::GameObject* guide = delivery->arrowPointingParent[size_t(Level2::truckIndex)].get();
      EXPECT_EQ(shown_markers(*guide), 0) << "truck " << Level2::truckIndex;
    }
    was_shown = unload;
    // The flag makes this run once, on the first frame with index 1. The extra step lets the
    // marker and arrow catch up with the new index before they are read.
    if (Level2::truckIndex == 1 && !checked_next) {
      checked_next = true;
      game_->step(kFrame_s);
      rw::GameObject* next = engine().find("ParkingPoint");
      ASSERT_NE(next, nullptr) << "no marker shown after the first truck";
      EXPECT_EQ(next->parent(), delivery->arrowPointingParent[1].get());
      rw::GameObject* arrow = engine().find("Arrow");
      ASSERT_NE(arrow, nullptr);
      EXPECT_GT(arrow_aim(*arrow, next->transform().position()), 0.99f);
    }
    // The pilot acts after the checks, so they see the state the step left, before this frame's
    // input.
    pilot.frame(engine(), ui(), engine().delta_time_s());
  }
  EXPECT_TRUE(shown("LevelComplete"));
  EXPECT_EQ(unload_shows, 2);
  EXPECT_TRUE(checked_next);
}

TEST_F(LevelTasks, Level6LampPointStaysShownWhenDrivenThroughAndTheLampGoesWhereTheTruckStands) {
  start_level(6);
  Level6* lamps = engine().find_object_of_type<Level6>();
  ASSERT_NE(lamps, nullptr);
  ASSERT_EQ(lamps->parkingPoints.size(), 3u);
  rw::GameObject* p0 = lamps->parkingPoints[0].get();
  rw::GameObject* p1 = lamps->parkingPoints[1].get();
  auto* player = vehicle()->get_component<Player>();

  place_vehicle(p0->transform().position());
  EXPECT_TRUE(shown("LampBtn"));
  // On towards the next point without pressing Place lamp.
  const rw::Vec3 beyond = p0->transform().position() + (p1->transform().position() - p0->transform().position()) * 0.6f;
  // Six tenths of the way, say 60 m of 100, is nearer p1 than p0. The checks below therefore also
  // show that the guidance does not simply switch to the closest point.
  place_vehicle(beyond);
  EXPECT_FALSE(shown("LampBtn")) << "driving away takes the button back";
  EXPECT_TRUE(p0->active_in_hierarchy());
  EXPECT_FALSE(p1->active_in_hierarchy());
  EXPECT_EQ(player->arrowIndex, 0);
  rw::GameObject* arrow = engine().find("Arrow");
  ASSERT_NE(arrow, nullptr);
  EXPECT_GT(arrow_aim(*arrow, p0->transform().position()), 0.99f);

  // Back at the point, a press puts lamp 0 up beside the truck.
  place_vehicle(p0->transform().position());
  ASSERT_TRUE(press("LampBtn"));
  // 2.5 seconds of game time, cut to whole frames, for the placing to finish before the counter
  // and lamp are read.
  frames(int(2.5f / kFrame_s));
  EXPECT_EQ(lamps->lampCounter, 1);
  EXPECT_TRUE(lamps->streetLamps[0]->active_self());
  EXPECT_LT(planar_distance(lamps->streetLamps[0]->transform().position(), vehicle()->transform().position()), 9.0f);
  EXPECT_TRUE(p1->active_in_hierarchy());
  // Looked up afresh, so the check holds for whichever arrow is in the scene after the press.
  arrow = engine().find("Arrow");
  ASSERT_NE(arrow, nullptr);
  EXPECT_GT(arrow_aim(*arrow, p1->transform().position()), 0.99f);
}

TEST_F(LevelTasks, Level6ArrowLeadsToTheNextLampToPlaceAllTheWayThrough) {
  start_level(6);
  Level6* lamps = engine().find_object_of_type<Level6>();
  ASSERT_NE(lamps, nullptr);
  rw::LevelPilot pilot;
  std::vector<rw::Vec3> pressed_at;
  int aimed_frames = 0;
  for (int f = 0; f < 60 * 120 && !shown("FinalComplete"); ++f) {
    game_->step(kFrame_s);
    const size_t c = size_t(lamps->lampCounter);
    // The counter doubles as the index of the next lamp to place. Once it reaches the number of
    // points there is nothing left to aim at, and frames under a screen fade are skipped.
    if (c < lamps->parkingPoints.size() && rw::ScreenFade::instance(engine()).cover() == 0) {
      rw::GameObject* point = lamps->parkingPoints[c].get();
      ASSERT_TRUE(point->active_in_hierarchy()) << "lamp " << c << " frame " << f;
      EXPECT_EQ(engine().find("ParkingPoint"), point) << "lamp " << c;
      rw::GameObject* arrow = engine().find("Arrow");
      ASSERT_NE(arrow, nullptr) << "lamp " << c << " frame " << f;
      // Within a few metres the arrow stands almost over the point.
      if (planar_distance(arrow->transform().position(), point->transform().position()) > 6) {
        EXPECT_GT(arrow_aim(*arrow, point->transform().position()), 0.95f) << "lamp " << c << " frame " << f;
        ++aimed_frames;
      }
    }
    // A click is noticed by the pilot's list growing during its frame, so the position recorded is
    // where the truck stood at that press.
    const size_t before = pilot.clicks().size();
    pilot.frame(engine(), ui(), engine().delta_time_s());
    if (pilot.clicks().size() > before) pressed_at.push_back(vehicle()->transform().position());
  }
  EXPECT_TRUE(shown("FinalComplete"));
  // Fatal because the loop pairs press i with lamp i. A click on anything else would also lengthen
  // the list and fail here.
  ASSERT_EQ(pressed_at.size(), 3u);
  // Each lamp stands at the roadside where its button was pressed, far from the other presses.
  for (size_t i = 0; i < pressed_at.size(); ++i) {
    const rw::Vec3 lamp = lamps->streetLamps[i]->transform().position();
    EXPECT_TRUE(lamps->streetLamps[i]->active_self()) << "lamp " << i;
    EXPECT_LT(planar_distance(lamp, pressed_at[i]), 10.0f) << "lamp " << i;
    for (size_t j = 0; j < pressed_at.size(); ++j)
      if (j != i) {
        // Within 10 m of its own press and over 20 m from the others, a lamp can match only one
        // press.
        EXPECT_GT(planar_distance(lamp, pressed_at[j]), 20.0f) << "lamp " << i << " press " << j;
      }
  }
  // Keeps the aim check from passing merely because the arrow was never far enough from a point to
  // be tested.
  EXPECT_GT(aimed_frames, 60);
}

}  // namespace
