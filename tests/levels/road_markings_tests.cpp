// Lane markings: on roads not under works they show from the start; on a road
// being surfaced they appear only once its last patch is finished; wherever they
// show, every centre-line dash lies on its road's centre line at paint height.
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/level_pilot.h"
#include "level_fixture.h"
#include "tasks/CollideWithRoadPatch.h"

namespace {

using levels_test::kFrame_s;
using levels_test::LevelFixture;

struct MarkingsCase {
  int level;
  bool under_works;  // a surfacing task's patches lie on the level's road
};

class RoadMarkings : public LevelFixture, public ::testing::WithParamInterface<MarkingsCase> {
 protected:

  /// Whether `p` lies on some road piece's centre line (within `across` m),
  /// a few centimetres over its surface.
  static bool on_a_centre_line(const std::vector<rw::GameObject*>& roads, rw::Vec3 p, float across) {
    for (rw::GameObject* road : roads) {
      const rw::Transform::Pose pose = road->transform().world_pose();
      const rw::Vec3 local = pose.rotation.conjugate() * (p - pose.position);
      if (std::fabs(local.x) <= across && std::fabs(local.z) <= pose.scale.z / 2 && local.y > 0.01f &&
          local.y < 0.06f)
        return true;
    }
    return false;
  }
};

TEST_P(RoadMarkings, ShowOnceTheRoadIsFinishedAndLieOnItsCentreLine) {
  const MarkingsCase c = GetParam();
  start_level(c.level);
  rw::GameObject* root = engine().find("Level" + std::to_string(c.level));
  ASSERT_NE(root, nullptr);
  // One group per road of the level; a level's side roads are not under works.
  const auto marks = named(*root, "LaneMarkings");
  ASSERT_FALSE(marks.empty());
  const auto roads = named(*root, "Road");
  ASSERT_FALSE(roads.empty());
  auto hidden = [&] {
    return std::count_if(marks.begin(), marks.end(), [](rw::GameObject* g) { return !g->active_in_hierarchy(); });
  };
  if (c.under_works)
    EXPECT_GE(hidden(), 1) << "at the start, the road under works shows no markings";
  else
    EXPECT_EQ(hidden(), 0) << "at the start";

  if (c.under_works) {
    auto* task = engine().find_object_of_type<CollideWithRoadPatch>();
    ASSERT_NE(task, nullptr);
    rw::LevelPilot pilot;
    int f = 0;
    for (; f < 60 * 150 && hidden() > 0; ++f) {
      game_->step(kFrame_s);
      pilot.frame(engine(), ui(), engine().delta_time_s());
    }
    ASSERT_EQ(hidden(), 0) << "the markings never showed";
    EXPECT_EQ(task->patchCounter, task->numberOfPatch) << "shown before the last patch was finished";
  }
  size_t dashes = 0;
  for (rw::GameObject* group : marks) {
    for (rw::GameObject* dash : named(*group, "CentreDash")) {
      ++dashes;
      const rw::Vec3 p = dash->transform().position();
      EXPECT_TRUE(on_a_centre_line(roads, p, 0.05f)) << "dash at " << p.x << ", " << p.y << ", " << p.z;
      const rw::Vec3 size = dash->transform().lossy_scale();
      EXPECT_NEAR(size.x, 0.15f, 0.01f);
      EXPECT_NEAR(size.z, 3.0f, 0.05f);
    }
  }
  EXPECT_GE(dashes, 10u);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, RoadMarkings,
                         ::testing::Values(MarkingsCase{1, false}, MarkingsCase{2, true}, MarkingsCase{3, false},
                                           MarkingsCase{4, true}, MarkingsCase{5, true}, MarkingsCase{6, false}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

}  // namespace
