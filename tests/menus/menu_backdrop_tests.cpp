// The menus as shipped stand in front of a live 3D view of the site: a camera,
// ground, props and a vehicle, the view drifting (or the chosen vehicle
// turning), no flat colour covering it, and every text readable over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/scene_render.h"
#include "engine/components/camera.h"
#include "engine/ui/ui.h"
#include "menus/ZEP_PlayerSelection.h"
#include "support/game_fixture.h"
#include "support/screen_layout.h"

namespace {

using rw::render::MeshShape;

class MenuBackdrop : public GameTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    if (HasFatalFailure()) return;
    fresh_progress().Level = 6;
    open_scene(GetParam());
  }
  rw::render::RenderList view() {
    rw::render::RenderList list;
    rw::build_render_list(engine(), list);
    return list;
  }
  static int count(const rw::render::RenderList& list, MeshShape shape) {
    return int(std::count_if(list.instances.begin(), list.instances.end(),
                             [&](const auto& m) { return m.shape == shape; }));
  }
};

TEST_P(MenuBackdrop, ShowsTheSiteWithAVehicleThroughACamera) {
  ASSERT_NE(rw::main_camera(engine()), nullptr);
  const rw::render::RenderList list = view();
  // Ground wide enough to reach the fog (flat, or a height-mapped mesh of its
  // own), and the site's props on it.
  const auto ground = std::find_if(list.instances.begin(), list.instances.end(), [](const auto& m) {
    return (m.shape == MeshShape::Plane || m.mesh) && m.scale.x >= 200 && m.scale.z >= 200;
  });
  EXPECT_NE(ground, list.instances.end());
  // Trees come in kinds of different shapes: counted by their objects.
  int trees = 0;
  for (rw::GameObject* o : engine().objects()) trees += o->name() == "Tree" && o->active_in_hierarchy();
  EXPECT_GE(trees, 4);
  EXPECT_GE(count(list, MeshShape::Cone), 4);
  // A vehicle: a machine on its wheels or a prop truck.
  EXPECT_GE(count(list, MeshShape::Wheel) + count(list, MeshShape::Roller) + count(list, MeshShape::ConcreteTruck), 1);
}

TEST_P(MenuBackdrop, NoFlatColourHidesTheView) {
  rw::UiSystem& ui = *engine().service<rw::UiSystem>();
  const rw::ScreenRect screen = ui.screen_rect();
  for (const rw::UiDrawItem& i : ui.build_draw_items()) {
    const bool covers = i.rect.x <= 0 && i.rect.y <= 0 && i.rect.x + i.rect.width >= screen.width &&
                        i.rect.y + i.rect.height >= screen.height;
    EXPECT_FALSE(covers && i.color.a > 0.5f) << "a full-screen item of alpha " << i.color.a;
  }
}

float luminance(rw::Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

TEST_P(MenuBackdrop, EveryTextStandsOnACardOrIsLightEnoughForItsShadow) {
  // The window draws texts brighter than 0.6 with a dark shadow; darker ones
  // need something solid under them, drawn before them.
  const auto items = engine().service<rw::UiSystem>()->build_draw_items();
  for (size_t k = 0; k < items.size(); ++k) {
    const rw::UiDrawItem& t = items[k];
    if (t.kind != rw::UiDrawItem::Kind::Text || t.text.empty()) continue;
    bool on_card = false;
    for (size_t j = 0; j < k && !on_card; ++j)
      on_card = items[j].kind != rw::UiDrawItem::Kind::Text && items[j].color.a >= 0.75f && inside(t.rect, items[j].rect);
    EXPECT_TRUE(on_card || luminance(t.color) > 0.6f) << "\"" << t.text << "\" in " << GetParam();
  }
}

TEST_P(MenuBackdrop, TheViewIsAlive) {
  const rw::render::RenderList before = view();
  frames(120);
  const rw::render::RenderList after = view();
  const std::string scene = GetParam();
  if (scene == "PlayerSelection") {
    // The camera holds still on the chosen vehicle, which turns.
    EXPECT_EQ(before.camera.position, after.camera.position);
    auto* screen = engine().find_object_of_type<ZEP_PlayerSelection>();
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(screen->Players.empty());
    rw::GameObject* shown = screen->Players[0].PlayerObject.get();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->active_in_hierarchy());
    const rw::Vec3 start = shown->transform().euler_angles();
    frames(60);
    EXPECT_GT(std::fabs(shown->transform().euler_angles().y - start.y), 10.0f) << "turns about 25 degrees a second";
  } else {
    // The camera drifts round the site, a little each second.
    const rw::Vec3 d = after.camera.position - before.camera.position;
    const float moved_m = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    EXPECT_GT(moved_m, 0.2f);
    EXPECT_LT(moved_m, 5.0f) << "slowly";
  }
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuBackdrop, ::testing::Values("MainMenu", "PlayerSelection", "LevelSelection"));

}  // namespace
