// Each level's road as laid in the game-play scene: bends made of short
// pieces, side roads or bays that join it, and climbs gentle enough to drive,
// with the road's collider tilted along with its surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/road_route.h"
#include "engine/physics/physics.h"
#include "level_fixture.h"

namespace {

using levels_test::LevelFixture;

constexpr float kLongestPiece_m = 12;
constexpr float kSteepest = 0.06f;  // rise over run

struct LayoutCase {
  int level;
  float min_length_m;  // of all its roads together
  float min_turn_deg;  // the road's heading changes, summed
  size_t min_junctions;
  float min_rise_m;    // its highest road surface above the spawn's
};

class RoadLayout : public LevelFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(RoadLayout, BendsInShortPiecesWithAJunctionAndClimbsGently) {
  const LayoutCase c = GetParam();
  start_level(c.level);
  std::vector<rw::GameObject*> pieces;
  for (rw::GameObject* o : engine().objects())
    if (o->name() == "Road" && o->active_in_hierarchy()) pieces.push_back(o);
  ASSERT_FALSE(pieces.empty());
  float length = 0, turn = 0, highest = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const rw::Transform& t = pieces[i]->transform();
    const rw::Vec3 scale = t.lossy_scale();
    const float piece = scale.z - scale.x * 0.5f;  // pieces overlap by half the width
    const rw::Vec3 along = t.forward();
    const float grade = std::fabs(along.y) / std::hypot(along.x, along.z);
    EXPECT_LE(piece, kLongestPiece_m) << "level " << c.level << " piece " << i;
    EXPECT_LE(grade, kSteepest + 1e-4f) << "level " << c.level << " piece " << i;
    length += piece;
    highest = std::max(highest, t.position().y + std::fabs(along.y) * piece / 2);
    // The wheels meet the piece's own solid collider, which turns and tilts with it.
    const auto* box = pieces[i]->get_component<rw::BoxCollider>();
    ASSERT_NE(box, nullptr) << "level " << c.level << " piece " << i;
    EXPECT_FALSE(box->is_trigger);
    if (i > 0) {
      const rw::Vec3 before = pieces[i - 1]->transform().forward();
      const float a = std::atan2(along.x, along.z) - std::atan2(before.x, before.z);
      const float d = std::fabs(std::atan2(std::sin(a), std::cos(a))) * rw::kRadToDeg;
      if (d < 90) turn += d;  // a side road starts anew, not a turn
    }
  }
  rw::RoadNetwork network;
  network.build(engine());
  EXPECT_GE(length, c.min_length_m) << "level " << c.level;
  EXPECT_GE(turn, c.min_turn_deg) << "level " << c.level;
  EXPECT_GE(network.junctions(), c.min_junctions) << "level " << c.level;
  EXPECT_GE(highest, c.min_rise_m) << "level " << c.level;
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, RoadLayout,
                         ::testing::Values(LayoutCase{1, 500, 180, 1, 3.5f}, LayoutCase{2, 500, 180, 1, 2.5f},
                                           LayoutCase{3, 400, 120, 4, 0}, LayoutCase{4, 350, 90, 1, 3},
                                           LayoutCase{5, 500, 180, 1, 3.5f}, LayoutCase{6, 450, 120, 1, 2.5f}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

class Junctions : public LevelFixture, public ::testing::WithParamInterface<int> {};

TEST_P(Junctions, WhereTwoRoadsCrossEachOthersPiecesTheirSurfacesMeetWithoutAStep) {
  // A side road is level across; if the road it leaves climbs there, one of
  // them stands out of the other as a step for the wheels and the ground.
  start_level(GetParam());
  std::vector<rw::Transform::Pose> pieces;
  for (rw::GameObject* o : engine().objects())
    if (o->name() == "Road" && o->active_in_hierarchy()) pieces.push_back(o->transform().world_pose());
  // The surface of piece q over world (x, z), if it covers it.
  auto surface = [](const rw::Transform::Pose& q, float x, float z, float& y) {
    rw::Vec3 local = q.rotation.conjugate() * (rw::Vec3{x, q.position.y, z} - q.position);
    if (std::fabs(local.x) > q.scale.x / 2 || std::fabs(local.z) > q.scale.z / 2) return false;
    local.y = 0;
    y = (q.position + q.rotation * local).y;
    return true;
  };
  auto heading = [](const rw::Transform::Pose& q) {
    const rw::Vec3 f = q.rotation * rw::Vec3{0, 0, 1};
    return std::atan2(f.x, f.z);
  };
  int met = 0;
  float worst = 0;
  for (const rw::Transform::Pose& a : pieces)
    for (const rw::Transform::Pose& b : pieces) {
      const float turn = heading(a) - heading(b);
      // Pieces of one road turn by less at each joint; those of two roads cross.
      if (std::fabs(std::atan2(std::sin(turn), std::cos(turn))) * rw::kRadToDeg < 20) continue;
      for (float u : {-0.5f, -0.25f, 0.0f, 0.25f, 0.5f})
        for (int k = 0; k <= 20; ++k) {
          const rw::Vec3 p = a.position + a.rotation * rw::scale(a.scale, {u, 0, -0.5f + k / 20.0f});
          float y = 0;
          if (!surface(b, p.x, p.z, y)) continue;
          worst = std::max(worst, std::fabs(y - p.y));
          ++met;
        }
    }
  EXPECT_GT(met, 0) << "a road joins another";
  EXPECT_LT(worst, 0.02f) << "m between two roads' surfaces where they meet";
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, Junctions, ::testing::Range(1, 7),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

class Climb : public LevelFixture {};

TEST_F(Climb, AVehicleStandsStillMidSlopeWithItsBrakeOn) {
  // A climb's tilted plates carry a vehicle: parked mid-slope it neither sinks
  // through nor slides off down the hill.
  start_level(1);
  rw::GameObject* steepest = nullptr;
  float grade = 0;
  for (rw::GameObject* o : engine().objects())
    if (o->name() == "Road" && o->active_in_hierarchy() && std::fabs(o->transform().forward().y) > grade)
      grade = std::fabs(o->transform().forward().y), steepest = o;
  ASSERT_NE(steepest, nullptr);
  ASSERT_GT(grade, 0.03f);
  rw::GameObject* vehicle = engine().find_all_with_tag("Player").at(0);
  const rw::Vec3 at = steepest->transform().position();
  vehicle->transform().set_position({at.x, at.y + 1.2f, at.z});
  vehicle->transform().set_rotation(steepest->transform().rotation());
  auto* controls = vehicle->get_component<rw::VehicleController>();
  for (int f = 0; f < 60 * 3; ++f) {
    controls->set_input(0, 1, 0);
    game_->step(levels_test::kFrame_s);
  }
  const rw::Vec3 p = vehicle->transform().position();
  EXPECT_GT(p.y, at.y + 0.3f) << "sank through the road";
  EXPECT_LT(std::hypot(p.x - at.x, p.z - at.z), 1.0f) << "slid down the slope";
}

}  // namespace
