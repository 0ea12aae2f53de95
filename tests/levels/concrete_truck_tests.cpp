// Level 3's concrete trucks as scene data: each reads as a truck mixer (cab,
// wheels on the ground, a drum turning on a tilted axis, hopper and chute),
// and its chute swings out over the heap while it unloads.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/components/mesh_renderer.h"
#include "level_fixture.h"
#include "tasks/ChuteSwing.h"
#include "tasks/Level2.h"

namespace {

using levels_test::kFrame_s;
using levels_test::LevelFixture;

// Returns the object itself followed by everything beneath it, depth first. The stack takes the
// last child first, so siblings come out in reverse order; `o` must not be null.
std::vector<rw::GameObject*> below(rw::GameObject* o) {
  std::vector<rw::GameObject*> out, stack{o};
  while (!stack.empty()) {
    rw::GameObject* x = stack.back();
    stack.pop_back();
    out.push_back(x);
    for (auto* c : x->children()) stack.push_back(c);
  }
  return out;
}

// Finds the first object of that name in the order of below(), the truck itself included, or null
// if there is none. Where names repeat, that order decides which one is returned.
rw::GameObject* part(rw::GameObject* truck, const std::string& name) {
  for (rw::GameObject* o : below(truck))
    if (o->name() == name) return o;
  return nullptr;
}

// Starts level 3 and finds its Level2 component, whose list of two trucks the tests work through.
class Mixer : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    start_level(3);
    delivery = engine().find_object_of_type<Level2>();
    ASSERT_NE(delivery, nullptr);
    ASSERT_EQ(delivery->trucks.size(), 2u);
  }
  // Rounds to the nearest whole number of frames, so that a division landing just under one
  // doesn't lose a frame.
  void frames_for(float seconds) {
    for (int i = 0; i < int(std::lround(seconds / kFrame_s)); ++i) game_->step(kFrame_s);
  }
  Level2* delivery = nullptr;
};

TEST_F(Mixer, EachTruckHasTheMixersPartsWithItsWheelsOnTheGround) {
  for (const auto& ref : delivery->trucks) {
    rw::GameObject* truck = ref.get();
    ASSERT_NE(truck, nullptr);
    // A set drops repeated names, so this checks that each kind of part is there and not how many;
    // the wheels are counted separately below.
    std::set<std::string> names;
    for (rw::GameObject* o : below(truck)) names.insert(o->name());
    for (const char* want : {"Cab", "Windscreen", "Headlight", "TailLight", "WheelFL", "WheelFR", "WheelRL",
                             "WheelRR", "DrumAxis", "Drum", "DrumStripe", "Hopper", "Chute", "ChuteTrough",
                             "ConcreteLoad"})
      EXPECT_TRUE(names.count(want)) << truck->name() << " has no " << want;
    const float ground = truck->transform().position().y;
    int wheels = 0;
    for (rw::GameObject* o : below(truck)) {
      if (!o->name().starts_with("Wheel")) continue;
      ++wheels;
      const auto pose = o->transform().world_pose();
      // The wheel's vertical scale is taken as its diameter: with a scale of 1 and a centre 0.5
      // above the ground, the lowest point is at 0.
      EXPECT_NEAR(pose.position.y - pose.scale.y / 2, ground, 0.05f) << "a wheel stands on the ground";
    }
    EXPECT_EQ(wheels, 6);
  }
}

TEST_F(Mixer, TheDrumTurnsAboutAnAxisRisingTowardsTheRear) {
  rw::GameObject* truck = delivery->trucks[0].get();
  rw::GameObject* drum = part(truck, "Drum");
  ASSERT_NE(drum, nullptr);
  // The drum's own up direction is its axis, so turning about it leaves this vector as it is.
  const rw::Vec3 axis = drum->transform().rotation() * rw::Vec3::up();
  const rw::Vec3 rear = truck->transform().rotation() * rw::Vec3{0, 0, -1};
  // The axis has length 1, so its y is the sine of its tilt: 0 is level and 0.5 is 30 degrees.
  const float rise_deg = std::asin(axis.y) * rw::kRadToDeg;
  EXPECT_GT(rise_deg, 5);
  EXPECT_LT(rise_deg, 30);
  EXPECT_GT(axis.x * rear.x + axis.z * rear.z, 0.8f) << "the mouth is at the back";

  const rw::Quat before = drum->transform().local_rotation();
  frames_for(0.5f);
  EXPECT_GT(rw::angle_between(before, drum->transform().local_rotation()), 10) << "the drum keeps turning";
  const rw::Vec3 later = drum->transform().rotation() * rw::Vec3::up();
  // A drum that tumbled or wobbled would change the height of its axis, even if it passed the
  // turning check above.
  EXPECT_NEAR(later.y, axis.y, 1e-3f) << "about its own axis";
}

TEST_F(Mixer, TheChuteSwingsOutOverTheHeapWhileTheTruckUnloadsAndFoldsBackAfter) {
  rw::GameObject* truck = delivery->trucks[0].get();
  rw::GameObject* chute = part(truck, "Chute");
  rw::GameObject* trough = part(truck, "ChuteTrough");
  ASSERT_NE(chute, nullptr);
  ASSERT_NE(trough, nullptr);
  auto* swing = chute->get_component<ChuteSwing>();
  ASSERT_NE(swing, nullptr);
  rw::GameObject* heap = delivery->concreteUnload[0].get();
  ASSERT_NE(heap, nullptr);
  // The trough's far end in world space, worked out anew on each call so that it follows the
  // swing.
  auto tip = [&] { return trough->transform().transform_point({0, 0, -0.5f}); };
  // Distance over the ground only; the height of the tip above the heap is left out.
  auto to_heap = [&] {
    const rw::Vec3 a = tip(), b = heap->transform().position();
    return std::hypot(a.x - b.x, a.z - b.z);
  };
  // Measured before unloading starts, as the baseline for how much nearer the chute comes.
  const float folded = to_heap();
  EXPECT_EQ(swing->out_fraction(), 0.0f);

  rw::GameObject* player = engine().find_all_with_tag("Player").at(0);
  const rw::Vec3 ring = delivery->game_object().transform().position();
  // Puts the player straight into the delivery ring without driving there; the frames that follow
  // give the level time to offer the button.
  player->transform().set_position({ring.x, 1.2f, ring.z});
  frames_for(0.5f);
  rw::GameObject* unload = engine().find("UnloadBtn");
  ASSERT_NE(unload, nullptr) << "Unload is offered in the ring";
  auto at = ui().center_of(*unload->get_component<rw::Button>());
  ASSERT_TRUE(at && ui().click_at(*at));

  frames_for(3.0f);
  EXPECT_EQ(swing->out_fraction(), 1.0f);
  EXPECT_LT(to_heap(), 2.5f) << "the chute reaches over the heap";
  // Must also come more than 1 nearer than when folded, so a chute that rested close to the heap
  // all along would fail.
  EXPECT_LT(to_heap(), folded - 1.0f);
  EXPECT_TRUE(tip().y < trough->transform().transform_point({0, 0, 0.5f}).y) << "and slopes down to it";

  // Together with the 3 seconds above, this is 10.5 seconds after the click.
  frames_for(7.5f);
  // The truck is deactivated and not destroyed, so the pointers to it and its chute can still be
  // read here.
  EXPECT_FALSE(truck->active_self()) << "the unloaded truck has gone";
  EXPECT_LT(swing->out_fraction(), 0.01f) << "with its chute folded back";
}

}  // namespace
