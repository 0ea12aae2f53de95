/*
 * Checks how mesh renderers share and copy materials, which shape names are accepted, how the main
 * camera is chosen, and that changes to a renderer's look reach the engine's change notes.
 * Materials are held by shared pointer, so the tests change one renderer's copy and then look at
 * the shared original and at other renderers for leaks. The camera test builds up one engine step
 * by step, and each expectation depends on the objects made before it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/components/camera.h"
#include "engine/components/mesh_renderer.h"
#include "engine/engine.h"

namespace rw {
namespace {

TEST(MeshRendererMaterial, OwnMaterialIsACopySoOffsetsChangeOnlyThisRenderer) {
  Engine e;
  auto tracks = std::make_shared<Material>();
  tracks->id = "tracks";
  tracks->texture = "Tracks";
  tracks->tiling = {2, 1};
  auto* left = e.create_object("LeftTrack")->add_component<MeshRenderer>();
  auto* right = e.create_object("RightTrack")->add_component<MeshRenderer>();
  left->set_material(tracks);
  right->set_material(tracks);

  Material& own = left->own_material();
  EXPECT_NE(&own, tracks.get());
  EXPECT_EQ(left->material().get(), &own) << "the renderer now draws its copy";
  EXPECT_EQ(own.texture, "Tracks");
  EXPECT_EQ(own.tiling, (Vec2{2, 1}));
  // The write goes through the reference into the copy, so the shared `tracks` and the right
  // renderer must keep an offset of zero.
  own.offset = {0.5f, -0.25f};
  EXPECT_EQ(&left->own_material(), &own) << "copied once only";
  EXPECT_EQ(left->material()->offset, (Vec2{0.5f, -0.25f}));
  EXPECT_EQ(right->material()->offset, (Vec2{0, 0}));
  EXPECT_EQ(tracks->offset, (Vec2{0, 0}));

  right->own_material().offset = {1, 0};
  EXPECT_EQ(left->material()->offset, (Vec2{0.5f, -0.25f})) << "each copy is its own";
}

TEST(MeshRendererMaterial, SetMaterialReplacesTheSharedOneAndDropsTheCopy) {
  Engine e;
  auto* r = e.create_object("R")->add_component<MeshRenderer>();
  // The reference is read before `set_material` below, which drops the copy it refers to; it must
  // not be used after that.
  Material& first_copy = r->own_material();  // from a default material: none was set
  EXPECT_EQ(first_copy.color, Color::white());
  EXPECT_TRUE(r->has_own_material());
  auto mud = std::make_shared<Material>();
  mud->texture = "Mud";
  r->set_material(mud);
  EXPECT_FALSE(r->has_own_material());
  EXPECT_EQ(r->material(), mud);
  // Asking again after the drop makes a new copy, this time from `mud`: it has the texture "Mud",
  // while the offset written here stays out of `mud` itself.
  r->own_material().offset = {0.1f, 0};
  EXPECT_EQ(mud->offset, (Vec2{0, 0}));
  EXPECT_EQ(r->material()->texture, "Mud");
}

TEST(MeshRendererShapes, EveryShapeTheScenesUseIsKnown) {
  for (const char* s : {"Box", "Cylinder", "Plane", "Ramp", "Arrow", "Sphere", "Vehicle", "TrackedVehicle",
                        "ConcreteTruck", "Roller", "StreetLamp", "Marker", "Tree", "Cone"})
    EXPECT_TRUE(MeshRenderer::is_known_shape(s)) << s;
  // Names are matched with their case, so the lower-case form of a known shape is refused, as is
  // an empty name.
  EXPECT_FALSE(MeshRenderer::is_known_shape("box"));
  EXPECT_FALSE(MeshRenderer::is_known_shape(""));
}

TEST(MainCamera, IsTheTaggedActiveCameraElseTheFirstActiveOneElseNone) {
  Engine e;
  EXPECT_EQ(main_camera(e), nullptr);

  GameObject* hidden = e.create_object("Hidden");
  hidden->add_component<Camera>();
  hidden->set_active(false);
  GameObject* disabled = e.create_object("Disabled");
  disabled->add_component<Camera>()->set_enabled(false);
  EXPECT_EQ(main_camera(e), nullptr) << "inactive objects and disabled cameras do not count";

  // Neither camera is tagged yet, so the one created first wins.
  Camera* first = e.create_object("Overview")->add_component<Camera>();
  Camera* second = e.create_object("Follow")->add_component<Camera>();
  EXPECT_EQ(main_camera(e), first);

  second->game_object().set_tag("MainCamera");
  EXPECT_EQ(main_camera(e), second);
  // The tag does not help a camera on an inactive object: the choice falls back to the first
  // active one.
  second->game_object().set_active(false);
  EXPECT_EQ(main_camera(e), first);
  first->field_of_view = 75;
  EXPECT_FLOAT_EQ(main_camera(e)->field_of_view, 75);
}

TEST(MeshRendererMaterial, EverySetterTellsTheEngineThatTheRenderersLookChanged) {
  Engine e;
  auto* r = e.create_object("R")->add_component<MeshRenderer>();
  auto mud = std::make_shared<Material>();
  struct Case {
    const char* what;
    std::function<void()> change;
    bool noted;
  };
  // The order matters: the second case expects no note because the first has already set "Cone".
  // In the last case the note comes from asking for the copy, as the offset is then written
  // straight into the material.
  const Case cases[] = {
      {"shape", [&] { r->set_shape("Cone"); }, true},
      {"the same shape again", [&] { r->set_shape("Cone"); }, false},
      {"material", [&] { r->set_material(mud); }, true},
      {"secondary material", [&] { r->set_secondary_material(mud); }, true},
      {"own copy asked for", [&] { r->own_material().offset = {0.5f, 0}; }, true},
  };
  for (const Case& c : cases) {
    // Taken just before the change, so the count covers this case alone and not the notes of
    // earlier ones.
    uint64_t from = e.changes_end();
    c.change();
    const Engine::ObjectChange* first = nullptr;
    size_t count = 0;
    ASSERT_TRUE(e.changes_since(from, first, count));
    // Must stop the test on a mismatch, because `first` is read below and points at a note only
    // when there is one.
    ASSERT_EQ(count, c.noted ? 1u : 0u) << c.what;
    if (c.noted) {
      EXPECT_EQ(first->object, &r->game_object()) << c.what;
      EXPECT_EQ(first->kinds, Engine::kLook) << c.what;
    }
  }
}

}  // namespace
}  // namespace rw
