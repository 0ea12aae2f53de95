// The site's solid things: the fence round the ground keeps every vehicle on
// it, trucks, lamps, trees and huts stop a vehicle, and cones are knocked
// aside without unsettling it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "level_fixture.h"

namespace {

using levels_test::kFrame_s;
using levels_test::LevelFixture;

constexpr float k35KmH_m_s = 35 / 3.6f;

class Props : public LevelFixture {
 protected:
  rw::GameObject* vehicle() { return engine().find_all_with_tag("Player").at(0); }
  rw::VehicleController* controls() { return vehicle()->get_component<rw::VehicleController>(); }

  /// Stands the vehicle at `at` heading `yaw_deg` (0 is +z) rolling at `speed_m_s`.
  void launch(rw::Vec3 at, float yaw_deg, float speed_m_s) {
    vehicle()->transform().set_position({at.x, at.y + 1.2f, at.z});  // on the ground there, which may be a rise
    vehicle()->transform().set_rotation(rw::Quat::euler(0, yaw_deg, 0));
    const float yaw = yaw_deg * rw::kDegToRad;
    vehicle()->get_component<rw::Rigidbody>()->set_velocity({std::sin(yaw) * speed_m_s, 0, std::cos(yaw) * speed_m_s});
  }
};

struct EdgeCase {
  const char* side;
  rw::Vec3 start;  // 40 m inside the ground's edge
  float yaw_deg;   // straight at the edge
};

class Fence : public Props, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(Fence, AVehicleDrivenFlatOutAtTheGroundsEdgeStaysOnTheGround) {
  const EdgeCase c = GetParam();
  start_level(1);
  rw::GameObject* ground = engine().find("Ground");
  ASSERT_NE(ground, nullptr);
  const rw::Vec3 centre = ground->transform().position();
  const rw::Vec3 half = ground->transform().lossy_scale() * 0.5f;
  launch(c.start, c.yaw_deg, 0);
  for (int f = 0; f < 60 * 10; ++f) {
    controls()->set_input(1, 0, 0);
    game_->step(kFrame_s);
    const rw::Vec3 p = vehicle()->transform().position();
    ASSERT_LT(std::fabs(p.x - centre.x), half.x) << c.side << " frame " << f;
    ASSERT_LT(std::fabs(p.z - centre.z), half.z) << c.side << " frame " << f;
    ASSERT_GT(p.y, 0.0f) << c.side << " frame " << f;
  }
  // It reached the fence and stands against it.
  const rw::Vec3 p = vehicle()->transform().position();
  const float to_edge = std::min(half.x - std::fabs(p.x - centre.x), half.z - std::fabs(p.z - centre.z));
  EXPECT_LT(to_edge, 5.0f) << c.side;
}

INSTANTIATE_TEST_SUITE_P(EverySide, Fence,
                         ::testing::Values(EdgeCase{"West", {-110, 0, 50}, -90}, EdgeCase{"East", {1110, 0, 50}, 90},
                                           EdgeCase{"South", {0, 0, -50}, 180}, EdgeCase{"North", {0, 0, 430}, 0}),
                         [](const auto& info) { return std::string(info.param.side); });

struct SolidCase {
  const char* prop;  // object name
  int level;
};

class SolidProp : public Props, public ::testing::WithParamInterface<SolidCase> {};

TEST_P(SolidProp, StopsAVehicleDrivenAtItAt35KmH) {
  const SolidCase c = GetParam();
  start_level(c.level);
  rw::GameObject* root = engine().find("Level" + std::to_string(c.level));
  ASSERT_NE(root, nullptr);
  const auto props = named(*root, c.prop);
  ASSERT_FALSE(props.empty()) << c.prop;
  rw::GameObject* prop = props.front();
  prop->set_active(true);  // a street lamp stands only once placed
  const rw::Vec3 at = prop->transform().position();
  // From 15 m off, on the side away from the road's line.
  const float dir = at.x - root->transform().position().x >= 0 ? -1.0f : 1.0f;
  // On whatever is there: the prop may stand up on a rise.
  rw::RaycastHit ground;
  ASSERT_TRUE(rw::raycast(engine(), {at.x - dir * 15, 100, at.z}, {0, -1, 0}, 200, ~0u, ground));
  launch({at.x - dir * 15, ground.point.y, at.z}, dir > 0 ? 90.0f : -90.0f, k35KmH_m_s);
  float furthest = -1e9f;
  for (int f = 0; f < 60 * 4; ++f) {
    controls()->set_input(1, 0, 0);
    game_->step(kFrame_s);
    // How far past the prop's centre the vehicle got, along its way.
    furthest = std::max(furthest, (vehicle()->transform().position().x - at.x) * dir);
  }
  EXPECT_LT(furthest, -1.0f) << c.prop << " was driven through";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SolidProp,
                         ::testing::Values(SolidCase{"ConcreteTruck", 3}, SolidCase{"StreetLamp", 6},
                                           SolidCase{"Tree", 2}, SolidCase{"SiteHut", 4}),
                         [](const auto& info) { return std::string(info.param.prop); });

TEST_F(Props, EveryTruckLampTreeAndHutIsStaticAndSolidAndEveryConeALightBody) {
  start_level(1);
  int cones = 0, solids = 0;
  for (rw::GameObject* o : engine().objects()) {
    const std::string& n = o->name();
    if (n != "Cone" && n != "ConcreteTruck" && n != "StreetLamp" && n != "Tree" && n != "SiteHut") continue;
    if (o->parent() && o->parent()->name() == "LampLoad") continue;  // the truck's own load
    bool solid = false;
    for (auto* col : o->get_components<rw::Collider>()) solid |= !col->is_trigger;
    EXPECT_TRUE(solid) << n << " has no solid collider";
    auto* body = o->get_component<rw::Rigidbody>();
    if (n == "Cone") {
      ++cones;
      ASSERT_NE(body, nullptr) << "cone";
      EXPECT_LE(body->mass, 10.0f);
    } else {
      ++solids;
      EXPECT_EQ(body, nullptr) << n << " should stand still";
    }
  }
  EXPECT_GT(cones, 0);
  EXPECT_GT(solids, 0);
}

struct ConeCase {
  const char* name;
  int level;        // whose vehicle and cones
  float offset_m;   // to the side of the cone: 0 meets it with the bumper's middle, ~1 with a wheel
};

class ConeHit : public Props, public ::testing::WithParamInterface<ConeCase> {};

TEST_P(ConeHit, IsKnockedAsideAndTheVehicleDrivesOnUpright) {
  const ConeCase c = GetParam();
  start_level(c.level);
  rw::GameObject* root = engine().find("Level" + std::to_string(c.level));
  ASSERT_NE(root, nullptr);
  rw::GameObject* cone = named(*root, "Cone").front();
  const rw::Vec3 at = cone->transform().position();
  // Along the road beside the cone, as a driver meets it: roads bend.
  rw::GameObject* road = nullptr;
  for (rw::GameObject* r : named(*root, "Road"))
    if (!road || rw::length(r->transform().position() - at) < rw::length(road->transform().position() - at)) road = r;
  ASSERT_NE(road, nullptr);
  rw::Vec3 ahead = road->transform().rotation() * rw::Vec3::forward();
  ahead.y = 0;
  ahead = rw::normalize(ahead);
  const rw::Vec3 right{ahead.z, 0, -ahead.x};
  const rw::Vec3 from = at - ahead * 15.0f + right * c.offset_m;
  launch(from, std::atan2(ahead.x, ahead.z) / rw::kDegToRad, k35KmH_m_s);
  float lowest_up = 1;
  for (int f = 0; f < 60 * 3; ++f) {
    controls()->set_input(1, 0, 0);
    game_->step(kFrame_s);
    lowest_up = std::min(lowest_up, (vehicle()->transform().rotation() * rw::Vec3::up()).y);
  }
  const rw::Vec3 moved = cone->transform().position() - at;
  EXPECT_GT(std::hypot(moved.x, moved.z), 1.0f) << "the cone was not knocked aside";
  EXPECT_GT(lowest_up, 0.9f) << "the vehicle was unsettled";
  EXPECT_GT(rw::dot(vehicle()->transform().position() - at, ahead), 5.0f) << "the cone stopped the vehicle";
}

INSTANTIATE_TEST_SUITE_P(LightAndHeavy, ConeHit,
                         ::testing::Values(ConeCase{"PickupHeadOn", 1, 0}, ConeCase{"PickupWheel", 1, 0.8f},
                                           ConeCase{"RollerHeadOn", 4, 0}, ConeCase{"RollerWheel", 4, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
