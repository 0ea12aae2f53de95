// The lamp truck's crane in the game-play scene: at each of level 6's points a
// press of Place lamp swings a lamp from the truck onto the spot where the
// street lamp then stands, and the crane folds back to rest.
#include <gtest/gtest.h>

#include <cmath>

#include "level_fixture.h"
#include "tasks/LampCrane.h"
#include "tasks/Level6.h"

namespace {

using levels_test::kFrame_s;
using levels_test::LevelFixture;

float planar_distance(rw::Vec3 a, rw::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

class SceneCrane : public LevelFixture {
 protected:
  void frames_for(float seconds) {
    for (int i = 0; i < int(std::lround(seconds / kFrame_s)); ++i) game_->step(kFrame_s);
  }
  bool press(const char* name) {
    rw::GameObject* o = engine().find(name);
    if (!o) return false;
    auto at = ui().center_of(*o->get_component<rw::Button>());
    return at && ui().click_at(*at);
  }
};

TEST_F(SceneCrane, CarriesEveryLampOntoItsSpotAndFoldsBackToRest) {
  start_level(6);
  Level6* level = engine().find_object_of_type<Level6>();
  ASSERT_NE(level, nullptr);
  LampCrane* crane = level->lampCrane.get();
  ASSERT_NE(crane, nullptr) << "Level6 is given the truck's crane";
  rw::GameObject* truck = engine().find_all_with_tag("Player").at(0);
  ASSERT_EQ(truck->name(), "Truck1");
  const LampCrane::Pose rest = crane->rest_pose();

  for (int lamp = 0; lamp < 3; ++lamp) {
    SCOPED_TRACE(lamp);
    const rw::Vec3 point = level->parkingPoints[size_t(lamp)]->transform().position();
    truck->transform().set_position({point.x, point.y + 1.2f, point.z});  // on the road, which may climb
    frames_for(0.5f);
    ASSERT_TRUE(press("LampBtn"));
    frames_for(1.0f);
    EXPECT_TRUE(crane->moving());
    EXPECT_GT(crane->pose().pitch_deg - rest.pitch_deg, 30) << "the boom rises during placement";
    ASSERT_NE(crane->hangingLamp.get(), nullptr);
    EXPECT_TRUE(crane->hangingLamp->active_self());

    frames_for(0.9f);  // just before the lamp stands, at 2 s
    rw::GameObject* street = level->streetLamps[size_t(lamp)].get();
    EXPECT_FALSE(street->active_self());
    EXPECT_LT(planar_distance(crane->hook_position(), street->transform().position()), 0.5f)
        << "the lamp hangs over its spot";

    frames_for(2.0f);
    EXPECT_TRUE(street->active_self());
    EXPECT_FALSE(crane->hangingLamp->active_self());
    EXPECT_FALSE(crane->moving()) << "back at rest after the placement";
    EXPECT_EQ(crane->pose().pitch_deg, rest.pitch_deg);
    EXPECT_EQ(crane->pose().slew_deg, rest.slew_deg);
  }
  EXPECT_EQ(level->lampCounter, 3);
}

}  // namespace
