// The scene and UI as the window draws them: render lists built from the
// running engine, checked through the NullRenderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/scene_render.h"
#include "app/particle_render.h"
#include "engine/components/particle_emitter.h"
#include "engine/components/camera.h"
#include "engine/components/mesh_renderer.h"
#include "engine/components/screen_fade.h"
#include "engine/render/null_renderer.h"
#include "engine/render/texture_gen.h"
#include "engine/platform/platform.h"
#include "engine/ui/icons.h"
#include "engine/ui/ui.h"

using namespace rw;
using render::MeshShape;
using render::TextureKind;

namespace {

// Holds a running engine with its UI and platform services, and a renderer that records what it is
// given without drawing. The engine is declared first because the UI and the platform are
// installed into it during construction.
class SceneRender : public ::testing::Test {
 protected:
  // A null material is allowed and draws with the default look; a null parent makes a root object.
  // Tests find instances by index in the order they create renderers, so adding one in the middle
  // of a test shifts the numbers after it.
  MeshRenderer* renderer(const std::string& name, const std::string& shape, std::shared_ptr<Material> m = nullptr,
                         GameObject* parent = nullptr) {
    GameObject* o = engine.create_object(name, parent);
    auto* r = o->add_component<MeshRenderer>();
    r->set_shape(shape);
    r->set_material(std::move(m));
    return r;
  }
  // Returned as a shared pointer so that several renderers can use one material. A change made
  // through that pointer then shows on all of them, which the sharing tests rely on.
  static std::shared_ptr<Material> material(Color c, std::string texture = "", bool emissive = false) {
    auto m = std::make_shared<Material>();
    m->color = c;
    m->texture = std::move(texture);
    m->emissive = emissive;
    return m;
  }
  // Builds both lists afresh, with neither a cache nor a motion record, and passes them to the
  // recording renderer, whose counts and texts then describe this frame. It does not step the
  // engine, so time stands still between two calls.
  render::RenderList frame() {
    render::RenderList list;
    build_render_list(engine, list);
    render::UiDrawList ui;
    build_ui_list(engine, ui);
    null.render(list, ui);
    return list;
  }

  Engine engine;
  UiSystem& ui = install_ui(engine);
  RecordingPlatform platform = install_recording_platform(engine);
  render::NullRenderer null;
};

// The parent's turn, scale and position all have to reach the child. The body's own offset is one
// unit along z, and leaving out the turn would put it at z 7 instead of x 12.
TEST_F(SceneRender, ShownRenderersAreDrawnAtTheirWorldPoseAndScale) {
  GameObject* vehicle = engine.create_object("Vehicle");
  vehicle->transform().set_local_position({10, 0, 5});
  vehicle->transform().set_local_scale({2, 2, 2});
  vehicle->transform().set_local_euler_angles({0, 90, 0});
  MeshRenderer* body = renderer("Body", "TrackedVehicle", material({0.9f, 0.6f, 0.1f, 1}), vehicle);
  body->game_object().transform().set_local_position({0, 0, 1});
  body->set_secondary_material(material({0.1f, 0.1f, 0.1f, 1}, "Tracks"));

  render::RenderList list = frame();
  ASSERT_EQ(list.instances.size(), 1u);
  const render::MeshInstance& m = list.instances[0];
  EXPECT_EQ(m.shape, MeshShape::TrackedVehicle);
  // One metre forward of a vehicle turned to +x and scaled 2 is 2 m along x.
  EXPECT_NEAR(m.position.x, 12, 1e-4);
  EXPECT_NEAR(m.position.z, 5, 1e-4);
  EXPECT_NEAR(m.scale.y, 2, 1e-6);
  EXPECT_NEAR((m.rotation * Vec3::forward()).x, 1, 1e-4);
  EXPECT_FLOAT_EQ(m.material.color.r, 0.9f);
  ASSERT_TRUE(m.has_secondary);
  EXPECT_EQ(m.secondary.texture, TextureKind::Tracks);
  EXPECT_EQ(null.count(MeshShape::TrackedVehicle), 1);
}

// Poses are compared for exact equality, not within a tolerance, so the list must arrive at the
// same numbers as world_pose() even when it shares work between parts under one ancestor.
TEST_F(SceneRender, PartsSharingAncestorsGetExactlyTheirOwnWorldPoseFrameAfterFrame) {
  // A rig: two siblings and a grandchild under turned, scaled parents.
  GameObject* root = engine.create_object("Rig");
  root->transform().set_local_position({3, 1, -2});
  root->transform().set_local_euler_angles({0, 30, 10});
  root->transform().set_local_scale({1.5f, 1.5f, 1.5f});
  GameObject* arm = engine.create_object("Arm", root);
  arm->transform().set_local_position({0, 2, 0});
  arm->transform().set_local_euler_angles({45, 0, 0});
  std::vector<MeshRenderer*> parts = {renderer("Base", "Box", nullptr, root), renderer("Left", "Cylinder", nullptr, arm),
                                      renderer("Right", "Sphere", nullptr, arm)};
  // Added after the vector exists, because the tip's parent is one of its elements. This makes it
  // a grandchild of the arm.
  parts.push_back(renderer("Tip", "Cone", nullptr, &parts[1]->game_object()));
  parts[1]->game_object().transform().set_local_position({-1, 0.5f, 0});
  parts[2]->game_object().transform().set_local_position({1, 0.5f, 0});
  parts[3]->game_object().transform().set_local_position({0, 1, 0.25f});
  for (int f = 0; f < 3; ++f) {
    // Between frames the parents move: no pose may be kept from a frame before.
    root->transform().set_local_position({3.0f + f, 1, -2});
    // The root moves along x and the arm turns through 45, 65 and 85 degrees, so a pose left over
    // from an earlier frame would differ in every part.
    arm->transform().set_local_euler_angles({45.0f + 20 * f, 0, 0});
    const render::RenderList list = frame();
    ASSERT_EQ(list.instances.size(), parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
      const Transform::Pose want = parts[i]->game_object().transform().world_pose();
      const render::MeshInstance& got = list.instances[i];
      EXPECT_EQ(got.position, want.position) << parts[i]->game_object().name() << " frame " << f;
      EXPECT_EQ(got.scale, want.scale) << parts[i]->game_object().name() << " frame " << f;
      EXPECT_EQ(got.rotation, want.rotation) << parts[i]->game_object().name() << " frame " << f;
    }
  }
}

// Changes are applied one after another to the same scene, and after each one a list built without
// a cache serves as the reference for two that keep their work. Rows build on the state left by
// earlier ones, so their order matters: some undo the row before, and others need objects that a
// later row destroys.
TEST_F(SceneRender, AListBuiltWithKeptRenderersMatchesOneBuiltAfreshWhateverChangesBetweenFrames) {
  auto paint = material({0.2f, 0.4f, 0.6f, 1}, "Asphalt");
  MeshRenderer* road = renderer("Road", "Plane", paint);
  MeshRenderer* truck = renderer("Truck", "Vehicle", material({1, 1, 0, 1}));
  MeshRenderer* lamp = renderer("Lamp", "StreetLamp", material({0.5f, 0.5f, 0.5f, 1}), &truck->game_object());
  lamp->set_secondary_material(material({1, 1, 1, 1}, "", true));
  std::vector<MeshRenderer*> many;
  struct Change {
    const char* what;
    std::function<void()> apply;
    bool frame_between = true;  // false: the lists are built again with no engine step since the last
  };
  const Change changes[] = {
      {"nothing", [] {}},
      {"nothing, no frame between", [] {}, false},
      {"moved with no frame between", [&] { truck->game_object().transform().set_local_position({1, 0, 0}); }, false},
      {"moved again, no frame between", [&] { truck->game_object().transform().set_local_position({2, 0, 0}); }, false},
      {"shape renamed with no frame between", [&] { truck->set_shape("Roller"); }, false},
      {"shape named back", [&] { truck->set_shape("Vehicle"); }},
      {"shared material scrolled in place", [&] { paint->offset.y += 0.25f; }},
      {"shared material recoloured", [&] { paint->color = {0.9f, 0.1f, 0.1f, 0.5f}; }},
      {"texture renamed", [&] { paint->texture = "Mud"; }},
      {"material made emissive and shiny", [&] { paint->emissive = true; paint->shininess = 0.9f; }},
      {"tiling changed", [&] { paint->tiling = {4, 2}; }},
      {"made shinier alone", [&] { paint->shininess = 1.0f; }},
      {"made plain alone", [&] { paint->emissive = false; }},
      {"colour's alpha alone", [&] { paint->color.a = 0.25f; }},
      {"material swapped", [&] { road->set_material(material({0, 1, 0, 1}, "Grass")); }},
      {"material removed", [&] { road->set_material(nullptr); }},
      {"shape renamed", [&] { road->set_shape("Marker"); }},
      {"shape unknown", [&] { road->set_shape("Teapot"); }},
      {"secondary recoloured", [&] { lamp->secondary_material()->color = {0, 0, 1, 1}; }},
      {"secondary dropped", [&] { lamp->set_secondary_material(nullptr); }},
      {"secondary given", [&] { lamp->set_secondary_material(paint); }},
      {"shared material recoloured under two slots", [&] { paint->color = {0.1f, 0.8f, 0.1f, 1}; }},
      {"parent moved", [&] { truck->game_object().transform().set_local_position({0, 0, 3}); }},
      {"child moved alone", [&] { lamp->game_object().transform().set_local_euler_angles({0, 45, 0}); }},
      {"renderer disabled", [&] { truck->set_enabled(false); }},
      {"its material recoloured while it is not drawn", [&] { truck->material()->color = {0, 0, 0, 1}; }},
      {"renderer back", [&] { truck->set_enabled(true); }},
      {"own copy of a shared material scrolled", [&] { road->own_material().offset = {0.5f, 0}; }},
      {"own copy scrolled again", [&] { road->own_material().offset.x += 0.5f; }},
      {"shared material changed and changed back", [&] {
         // The colour ends where it began, so the kept lists must agree with the fresh one whether
         // or not the cache takes notice of the writes in between.
         const Color was = paint->color;
         paint->color = {1, 1, 1, 1};
         paint->color = was;
       }},
      {"child moved under another parent", [&] { lamp->game_object().set_parent(&road->game_object()); }},
      {"parent hidden", [&] { road->game_object().set_active(false); }},
      {"parent shown", [&] { road->game_object().set_active(true); }},
      {"renderer added", [&] { renderer("Cone", "Cone", paint); }},
      // More materials than the cache keeps apart: some share a slot and put one another out.
      {"hundreds of materials", [&] {
         // Each material gets a different red, i / 600, so no two can be mixed up without a
         // comparison failing. The next two rows pick from this vector by index and must stay
         // after this one.
         for (int i = 0; i < 600; ++i) many.push_back(renderer("Prop", "Box", material({i / 600.0f, 0, 0, 1})));
       }},
      {"one of them recoloured", [&] { many[7]->material()->color = {0, 1, 1, 1}; }},
      {"another swapped for a shared one", [&] { many[300]->set_material(paint); }},
      {"object destroyed", [&] { engine.destroy(&road->game_object()); }},
      {"scene loaded", [&] {
         // The scene just added has the highest index, hence scene_count() - 1. This row stays
         // last because the earlier ones use objects of the scene it replaces.
         engine.add_scene({"Next", [&](Engine&) {
                             renderer("Ramp", "Ramp", material({0.3f, 0.3f, 0.3f, 1}, "Concrete"));
                             return true;
                           }, nullptr});
         engine.load_scene_now(engine.scene_count() - 1);
       }},
  };
  // Each kept list has its own cache, since a cache remembers what it wrote into its list before.
  RenderListCache kept, kept_in_place;
  // Building a list also updates its motion record. With one record each, all three lists see the
  // same history, and a difference in part angles points to the cache.
  PropMotion kept_motion, in_place_motion, fresh_motion;
  // The loop's own list, built into again every frame: kept instances stay where they are.
  render::RenderList in_place;
  const render::UiDrawList no_ui;
  for (const Change& c : changes) {
    c.apply();
    // Rows marked false go on to the build with the engine's frame unchanged, so the caches cannot
    // take an unchanged frame as proof that nothing moved.
    if (c.frame_between) engine.step(1.0f / 60);
    // This list is new in every round, so the cache must fill it completely. The list built in
    // place already holds the last round's instances, and there a missed update would leave an old
    // value behind.
    render::RenderList with_cache, fresh;
    build_render_list(engine, with_cache, &kept_motion, &kept);
    build_render_list(engine, in_place, &in_place_motion, &kept_in_place);
    build_render_list(engine, fresh, &fresh_motion);
    // The headless renderer, fed the list built in place, records what it is now.
    null.render(in_place, no_ui);
    ASSERT_EQ(with_cache.instances.size(), fresh.instances.size()) << c.what;
    ASSERT_EQ(in_place.instances.size(), fresh.instances.size()) << c.what;
    ASSERT_EQ(null.last_scene().instances.size(), fresh.instances.size()) << c.what;
    // Whole instances are compared, so pose, shape, both materials and part angle are all covered
    // by one check.
    for (size_t i = 0; i < fresh.instances.size(); ++i) {
      EXPECT_TRUE(with_cache.instances[i] == fresh.instances[i]) << c.what << ": instance " << i;
      EXPECT_TRUE(in_place.instances[i] == fresh.instances[i]) << c.what << ": instance " << i << " in place";
      EXPECT_TRUE(null.last_scene().instances[i] == fresh.instances[i]) << c.what << ": instance " << i << " recorded";
    }
    // The recording renderer is fed the in-place list, so its tally for each shape must stay right
    // when instances change shape or vanish. The fresh list is counted directly for comparison.
    for (int shape = 0; shape < render::kMeshShapeCount; ++shape) {
      const auto counted = std::count_if(fresh.instances.begin(), fresh.instances.end(),
                                         [&](const render::MeshInstance& m) { return int(m.shape) == shape; });
      EXPECT_EQ(null.count(MeshShape(shape)), counted) << c.what << ": shape " << shape;
    }
    EXPECT_EQ(kept.size(), fresh.instances.size()) << c.what << ": only this frame's renderers are kept";
  }
}

// Checks how little is written, where the test before checks that the result is right. Instances
// are numbered by creation: 0 is the body, 1 the wheel, 2 to 51 the fifty props and 52 the sign.
TEST_F(SceneRender, AKeptListWritesAgainOnlyTheInstancesOfWhatChanged) {
  // A vehicle with a body and a wheel below it, among props that never move.
  GameObject* vehicle = engine.create_object("Vehicle");
  MeshRenderer* body = renderer("Body", "Box", material({1, 0, 0, 1}), vehicle);
  renderer("Wheel", "Cylinder", nullptr, &body->game_object());
  auto stone = material({0.5f, 0.5f, 0.5f, 1});
  for (int i = 0; i < 50; ++i) renderer("Prop", "Box", stone);
  MeshRenderer* sign = renderer("Sign", "Box", material({1, 1, 1, 1}));
  RenderListCache kept;
  render::RenderList list;
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<uint32_t> rewritten;  // by instance, in renderer order (the vehicle's two first)
  };
  // Turning the body rewrites the wheel too, because the wheel is its child. Setting the same
  // position again must count as no change. The last row includes 52 because the row before it
  // gave the sign the stone material, so these two must stay in this order.
  const Case cases[] = {
      {"nothing", [] {}, {}},
      {"the vehicle moved", [&] { vehicle->transform().set_local_position({0, 0, 5}); }, {0, 1}},
      {"the body alone turned", [&] { body->game_object().transform().set_local_euler_angles({0, 30, 0}); }, {0, 1}},
      {"the same position set again", [&] { vehicle->transform().set_local_position({0, 0, 5}); }, {}},
      {"a sign's shape", [&] { sign->set_shape("Cone"); }, {52}},
      {"a sign's material swapped", [&] { sign->set_material(stone); }, {52}},
      {"the props' shared material recoloured", [&] { stone->color = {0.2f, 0.2f, 0.2f, 1}; }, [] {
         std::vector<uint32_t> all;
         for (uint32_t i = 2; i <= 52; ++i) all.push_back(i);
         return all;
       }()},
  };
  // The first build has no earlier list to go on. A based_on of zero tells the reader of the list
  // that every instance is new and that rewritten cannot be used to update an older copy.
  build_render_list(engine, list, nullptr, &kept);
  EXPECT_EQ(list.based_on, 0u) << "the first list is built afresh";
  for (const Case& c : cases) {
    c.change();
    engine.step(1.0f / 60);
    // The revision is taken before the build, because the build gives the list a new one. based_on
    // must name the old revision: the indices in rewritten describe the difference from exactly
    // that list.
    const uint64_t before = list.revision;
    build_render_list(engine, list, nullptr, &kept);
    EXPECT_EQ(list.based_on, before) << c.what << ": built in place";
    std::vector<uint32_t> got = list.rewritten;
    // Sorted because the order in which instances are rewritten is left open.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.rewritten) << c.what;
  }
  // One rebuild, the first build, covers all the cases above. Adding a renderer changes which
  // instances exist, so updating in place is no longer possible and the count goes to two.
  EXPECT_EQ(kept.rebuilds(), 1u);
  engine.create_object("Newcomer")->add_component<MeshRenderer>();
  build_render_list(engine, list, nullptr, &kept);
  EXPECT_EQ(list.based_on, 0u) << "a new renderer: built afresh";
  EXPECT_EQ(kept.rebuilds(), 2u);
}

// Adding or removing a renderer means a new list, but instances that survive should be carried
// over and not made again. Each case states how many may be made in full, and a comparison with a
// fresh list shows that the carried ones still took on any change made at the same time.
TEST_F(SceneRender, AStructureChangeMakesOnlyTheNewRenderersAndKeepsWhatTheOthersChanged) {
  GameObject* vehicle = engine.create_object("Vehicle");
  MeshRenderer* body = renderer("Body", "Box", material({1, 0, 0, 1}), vehicle);
  auto stone = material({0.5f, 0.5f, 0.5f, 1});
  std::vector<MeshRenderer*> props;
  for (int i = 0; i < 20; ++i) props.push_back(renderer("Prop", "Box", stone));
  RenderListCache kept;
  PropMotion motion, fresh_motion;
  render::RenderList list;
  struct Case {
    const char* what;
    std::function<void()> change;
    uint64_t remade;  // instances made in full for it
  };
  // Hiding makes nothing, while showing again costs one, as the hidden prop's instance was not
  // kept. Moving the vehicle costs nothing extra, because a kept instance can take a new pose.
  // Recolouring the stone makes 19: twenty props less the destroyed one and the disabled one, plus
  // the cone, which shares the material.
  const Case cases[] = {
      {"a renderer added", [&] { renderer("Cone", "Cone", stone); }, 1},
      {"a prop hidden", [&] { props[3]->game_object().set_active(false); }, 0},
      {"it is shown again", [&] { props[3]->game_object().set_active(true); }, 1},
      {"the vehicle moved as a renderer was added", [&] {
         vehicle->transform().set_local_position({4, 0, 1});
         renderer("Sign", "Marker", nullptr);
       }, 1},
      {"the body restyled as a prop went", [&] {
         body->set_shape("Cylinder");
         engine.destroy(&props[0]->game_object());
       }, 1},
      {"the props' material recoloured as one was disabled", [&] {
         stone->color = {0, 0, 1, 1};
         props[5]->set_enabled(false);
       }, 19},  // the cone's too
      // A new renderer may take a destroyed one's memory: it is made, not kept.
      {"a prop destroyed and another made", [&] {
         engine.destroy(&props[1]->game_object());
         engine.step(1.0f / 60);
         renderer("Newcomer", "Ramp", material({0, 1, 0, 1}));
       }, 1},
  };
  build_render_list(engine, list, &motion, &kept);
  for (const Case& c : cases) {
    c.change();
    engine.step(1.0f / 60);
    // remade() is a running total, so each case is measured by the difference across its own
    // build.
    const uint64_t remade_before = kept.remade();
    build_render_list(engine, list, &motion, &kept);
    EXPECT_EQ(kept.remade() - remade_before, c.remade) << c.what;
    render::RenderList fresh;
    // The reference list has its own motion record, so building it does not disturb the one that
    // the kept list uses.
    build_render_list(engine, fresh, &fresh_motion);
    ASSERT_EQ(list.instances.size(), fresh.instances.size()) << c.what;
    for (size_t i = 0; i < fresh.instances.size(); ++i)
      EXPECT_TRUE(list.instances[i] == fresh.instances[i]) << c.what << ": instance " << i;
  }
}

// Two kinds of movement are told apart: the mixer's drum turns with time and the roller with the
// distance it covers. The crate, instance 2, has no moving part and must not appear in any row.
TEST_F(SceneRender, MovingPartsAreWrittenAgainOnlyWhenTheyTurn) {
  MeshRenderer* roller = renderer("Roller", "Roller");
  renderer("Mixer", "ConcreteTruck");
  renderer("Crate", "Box");
  RenderListCache kept;
  PropMotion motion;
  render::RenderList list;
  // This first build gives the motion record its starting positions and times, so the cases below
  // measure changes from here.
  build_render_list(engine, list, &motion, &kept);
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<uint32_t> rewritten;
  };
  // The first row builds again without an engine step, so the drum's angle stays and nothing is
  // written. Half a second then turns the drum alone, since the roller has not moved. In the last
  // row both time and position change, so both instances are written.
  const Case cases[] = {
      {"time stands still", [] {}, {}},
      {"time moves: the drum turns", [&] { engine.step(0.5f); }, {1}},
      {"the roller rolls as time moves", [&] {
         roller->game_object().transform().set_local_position({0, 0, 1});
         engine.step(0.5f);
       }, {0, 1}},
  };
  for (const Case& c : cases) {
    c.change();
    build_render_list(engine, list, &motion, &kept);
    std::vector<uint32_t> got = list.rewritten;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.rewritten) << c.what;
  }
}

// Three ways of being left out or in: an enabled renderer is drawn, a disabled one is not, and a
// lamp that is itself enabled is still left out because its parent is inactive.
TEST_F(SceneRender, HiddenObjectsAndDisabledRenderersAreNotDrawn) {
  renderer("Road", "Box");
  MeshRenderer* off = renderer("Switched off", "Cone");
  off->set_enabled(false);
  GameObject* hidden_parent = engine.create_object("Hidden");
  renderer("Lamp", "StreetLamp", nullptr, hidden_parent);
  hidden_parent->set_active(false);

  frame();
  EXPECT_EQ(null.count(MeshShape::Box), 1);
  EXPECT_EQ(null.count(MeshShape::Cone), 0);
  EXPECT_EQ(null.count(MeshShape::StreetLamp), 0);
}

// Both tracks start with the same material. own_material() gives the left one a copy of its own to
// write to, so scrolling it leaves the shared material, and with it the right track, at offset
// zero.
TEST_F(SceneRender, AnOwnMaterialCopyScrollsOnlyItsRenderer) {
  auto tracks = material(Color::white(), "Tracks");
  MeshRenderer* left = renderer("LeftTrack", "Box", tracks);
  renderer("RightTrack", "Box", tracks);
  left->own_material().offset = {0.25f, -0.5f};

  render::RenderList list = frame();
  ASSERT_EQ(list.instances.size(), 2u);
  EXPECT_FLOAT_EQ(list.instances[0].material.texture_offset.x, 0.25f);
  EXPECT_FLOAT_EQ(list.instances[0].material.texture_offset.y, -0.5f);
  EXPECT_FLOAT_EQ(list.instances[1].material.texture_offset.x, 0.0f);
}

// Pulsing needs both an emissive material and the right shape. The first three share one material,
// so the sign's steady glow can come only from its shape being a box.
TEST_F(SceneRender, EmissiveMarkersAndArrowsPulseWhileOtherEmissiveShapesOnlyGlow) {
  auto glow = material({1, 0.8f, 0, 1}, "", true);
  renderer("ParkingPoint", "Marker", glow);
  renderer("Arrow", "Arrow", glow);
  renderer("Sign", "Box", glow);
  renderer("Road", "Box", material({0.3f, 0.3f, 0.3f, 1}, "Asphalt"));

  render::RenderList list = frame();
  ASSERT_EQ(list.instances.size(), 4u);
  EXPECT_TRUE(list.instances[0].material.emissive && list.instances[0].material.pulse);
  EXPECT_TRUE(list.instances[1].material.emissive && list.instances[1].material.pulse);
  EXPECT_TRUE(list.instances[2].material.emissive);
  EXPECT_FALSE(list.instances[2].material.pulse);
  EXPECT_FALSE(list.instances[3].material.emissive);
  EXPECT_EQ(list.instances[3].material.texture, TextureKind::Asphalt);
}

// Angles come from comparing positions between builds, so the first build, with nothing to
// compare, gives zero. The motion record has to be passed to every build; without it there is no
// earlier position.
TEST_F(SceneRender, WheelsRollWithTheDistanceCoveredAndTheConcreteDrumKeepsTurning) {
  MeshRenderer* car = renderer("Pickup", "Vehicle");
  renderer("Mixer", "ConcreteTruck");
  PropMotion motion;
  render::RenderList list;
  build_render_list(engine, list, &motion);
  EXPECT_FLOAT_EQ(list.instances[0].part_angle_deg, 0);
  // 0.45 m forward on wheels of 0.45 m radius: one radian.
  car->game_object().transform().set_local_position({0, 0, 0.45f});
  build_render_list(engine, list, &motion);
  EXPECT_NEAR(list.instances[0].part_angle_deg, 57.3f, 0.1f);
  car->game_object().transform().set_local_position({0, 0, 0});  // back again: rolls back
  build_render_list(engine, list, &motion);
  EXPECT_NEAR(list.instances[0].part_angle_deg, 0, 0.01f);
  // A jump of 100 m in one build is too far for driving, so it moves the remembered position
  // without turning the wheels. Counted as rolling, it would add over two hundred radians.
  car->game_object().transform().set_local_position({0, 0, 100});  // a respawn does not spin the wheels
  build_render_list(engine, list, &motion);
  EXPECT_NEAR(list.instances[0].part_angle_deg, 0, 0.01f);

  engine.step(0.5f);
  build_render_list(engine, list, &motion);
  EXPECT_GT(list.instances[1].part_angle_deg, 0);
  // One renderer is tracked although two have moving parts: the drum turns by time and needs no
  // remembered position. Once the car is disabled its entry is dropped, so the record does not
  // grow with renderers that are gone.
  EXPECT_EQ(motion.tracked(), 1u);
  car->set_enabled(false);
  build_render_list(engine, list, &motion);
  EXPECT_EQ(motion.tracked(), 0u);
}

// Values inside 0 to 1 pass unchanged and 3 is cut to 1. A missing material is valid input for
// material_desc and gets a middling shininess of 0.5, not zero.
TEST_F(SceneRender, MaterialShininessReachesTheRendererWithinItsRange) {
  for (float shine : {0.0f, 1.0f, 3.0f}) {
    auto m = material({0.5f, 0.5f, 0.5f, 1});
    m->shininess = shine;
    renderer("Part", "Box", m);
  }
  render::RenderList list = frame();
  ASSERT_EQ(list.instances.size(), 3u);
  EXPECT_FLOAT_EQ(list.instances[0].material.shininess, 0.0f);
  EXPECT_FLOAT_EQ(list.instances[1].material.shininess, 1.0f);
  EXPECT_FLOAT_EQ(list.instances[2].material.shininess, 1.0f) << "clamped to polished";
  EXPECT_FLOAT_EQ(material_desc(nullptr, MeshShape::Box).shininess, 0.5f) << "no material draws as paint";
}

// The radius comes from the scale across the wheel, half of 1.2, and 0.6 m over 0.6 m is one
// radian. The x scale of 0.4 is the wheel's width; taken as its diameter it would give three
// radians, about 172 degrees.
TEST_F(SceneRender, AWheelRollsByItsScaledRadius) {
  MeshRenderer* wheel = renderer("Wheel", "Wheel");
  wheel->game_object().transform().set_local_scale({0.4f, 1.2f, 1.2f});
  PropMotion motion;
  render::RenderList list;
  build_render_list(engine, list, &motion);
  // 0.6 m forward on a wheel 1.2 m across: one radian.
  wheel->game_object().transform().set_local_position({0, 0, 0.6f});
  build_render_list(engine, list, &motion);
  EXPECT_NEAR(list.instances[0].part_angle_deg, 57.3f, 0.1f);
}

// The colour's alpha has to arrive as the material's own alpha, with no separate switch needed to
// make a material translucent.
TEST_F(SceneRender, TranslucentMaterialsAreBlended) {
  renderer("Spray", "Cylinder", material({0.6f, 0.8f, 1, 0.4f}));
  render::RenderList list = frame();
  EXPECT_FLOAT_EQ(list.instances.at(0).material.alpha, 0.4f);
}

// Starts at 1 because None has no name to map back from. The two look-ups treat unknown names
// differently: a texture falls back to None and is drawn plain, while a shape gives an empty
// result that the caller must check.
TEST(SceneNames, EveryTextureAndShapeNameMapsBackToItsKind) {
  for (int i = 1; i < render::kTextureKindCount; ++i) {
    auto kind = static_cast<TextureKind>(i);
    EXPECT_EQ(texture_kind_from_name(render::texture_kind_name(kind)), kind);
  }
  EXPECT_EQ(texture_kind_from_name(""), TextureKind::None);
  EXPECT_EQ(texture_kind_from_name("Lava"), TextureKind::None);
  for (std::string_view name : MeshRenderer::known_shapes()) EXPECT_TRUE(mesh_shape_from_name(name)) << name;
  EXPECT_FALSE(mesh_shape_from_name("Teapot"));
}

// The untagged camera is created first and has a different field of view, so choosing the first
// camera found would give 40 instead of 72.
TEST_F(SceneRender, TheMainCameraGivesTheViewAndItsFieldOfView) {
  GameObject* other = engine.create_object("Other camera");
  other->add_component<Camera>()->field_of_view = 40;
  GameObject* main = engine.create_object("Main Camera");
  main->set_tag("MainCamera");
  main->transform().set_local_position({1, 6, -8});
  main->transform().set_local_euler_angles({20, 0, 0});
  Camera* cam = main->add_component<Camera>();
  cam->field_of_view = 72;
  cam->far_clip = 150;

  render::RenderList list = frame();
  EXPECT_FLOAT_EQ(list.camera.fov_y_deg, 72);
  EXPECT_FLOAT_EQ(list.camera.position.y, 6);
  EXPECT_FLOAT_EQ(list.camera.far_m, 150);
  // The fog has to be complete by the far plane, or distant objects would be cut off in plain
  // sight.
  EXPECT_LE(list.sky.fog_end_m, 150);
  EXPECT_LT((list.camera.rotation * Vec3::forward()).y, 0);  // pitched down at the road
}

TEST_F(SceneRender, TheMainCamerasFogAndSkyColoursReachTheSkyAndTheFogStaysInsideTheFarPlane) {
  struct Case {
    float fog_start, fog_end, far_clip;
    float want_start, want_end;
  };
  // All rows fit one rule: the end is the larger of start and end, cut to the far plane, and the
  // start is at most half of that end. For 250, 400 and 300 the end becomes 300 and the start 150.
  // For 90, 40 and 600 the end becomes 90 and the start 45.
  const Case cases[] = {
      {30, 120, 600, 30, 120},   // as the scene says
      {80, 400, 300, 80, 300},   // the far plane cuts the fog's end
      {250, 400, 300, 150, 300}, // and its start to half of that
      {90, 40, 600, 45, 90},     // an end before the start is the start; fog begins by half of it
  };
  GameObject* main = engine.create_object("Main Camera");
  main->set_tag("MainCamera");
  Camera* cam = main->add_component<Camera>();
  // Fog colour and sky colour go to different places: the horizon takes the fog's, so that distant
  // ground blends into it, and the zenith takes the sky's. The checks read green from one and blue
  // from the other, where the two colours differ.
  cam->fog_color = {0.7f, 0.75f, 0.8f, 1};
  cam->sky_color = {0.2f, 0.4f, 0.9f, 1};
  for (const Case& c : cases) {
    cam->fog_start = c.fog_start;
    cam->fog_end = c.fog_end;
    cam->far_clip = c.far_clip;
    render::RenderList list = frame();
    EXPECT_FLOAT_EQ(list.sky.fog_start_m, c.want_start) << c.fog_start << ".." << c.fog_end;
    EXPECT_FLOAT_EQ(list.sky.fog_end_m, c.want_end) << c.fog_start << ".." << c.fog_end;
    EXPECT_FLOAT_EQ(list.sky.horizon.g, 0.75f);
    EXPECT_FLOAT_EQ(list.sky.zenith.b, 0.9f);
  }
}

// A rate of zero leaves the burst as the one source of particles, so the count of 4 is exact. It
// stays 4 after the second call, which shows that collect_particles replaces the list's particles
// and does not append to them.
TEST_F(SceneRender, LiveParticlesAreListedGrowingAndFadingWithAgeAndHiddenEmittersAddNone) {
  GameObject* o = engine.create_object("Exhaust");
  o->transform().set_local_position({0, 2, 0});
  auto* p = o->add_component<ParticleEmitter>();
  p->rate = 0;
  p->lifetime = 2;
  p->size = 0.5f;
  p->color = {0.3f, 0.3f, 0.3f, 0.8f};
  p->burst(4);
  render::RenderList list = frame();
  collect_particles(engine, list);
  ASSERT_EQ(list.particles.size(), 4u);
  EXPECT_FLOAT_EQ(list.particles[0].size_m, 0.5f);
  EXPECT_FLOAT_EQ(list.particles[0].color.a, 0.8f);
  EXPECT_EQ(list.particles[0].position, (Vec3{0, 2, 0}));
  // One second of a two-second life is an age of one half. The size has then grown by half, from
  // 0.5 to 0.75, while the alpha has fallen to a quarter, from 0.8 to 0.2, so fading runs faster
  // than growth.
  p->step(1.0f);  // half their life
  collect_particles(engine, list);
  ASSERT_EQ(list.particles.size(), 4u);
  EXPECT_FLOAT_EQ(list.particles[0].size_m, 0.75f);
  EXPECT_FLOAT_EQ(list.particles[0].color.a, 0.2f);
  o->set_active(false);
  collect_particles(engine, list);
  EXPECT_TRUE(list.particles.empty());
}

// Exhausts are recognised by their object's name at any depth below the vehicle; this one sits
// under the body. The spray is below the same truck but keeps its 77, since follow_throttle must
// leave emitters with other names alone.
TEST_F(SceneRender, ExhaustsPuffWithTheThrottleEitherWayAndOtherEmittersKeepTheirRate) {
  GameObject* truck = engine.create_object("Truck");
  auto* exhaust = engine.create_object("Exhaust", engine.create_object("Body", truck))->add_component<ParticleEmitter>();
  auto* spray = engine.create_object("Spray", truck)->add_component<ParticleEmitter>();
  spray->rate = 77;
  struct Case {
    float throttle, rate;
  };
  // The rate goes in a straight line from idle to full with the size of the throttle, so 0.5 gives
  // the average of the two. The sign is ignored, and 3 is held at the full rate.
  for (const Case& c : {Case{0, kExhaustIdleRate}, Case{1, kExhaustFullRate}, Case{-1, kExhaustFullRate},
                        Case{0.5f, (kExhaustIdleRate + kExhaustFullRate) / 2}, Case{3, kExhaustFullRate}}) {
    follow_throttle(*truck, c.throttle);
    EXPECT_FLOAT_EQ(exhaust->rate, c.rate) << "throttle " << c.throttle;
    EXPECT_FLOAT_EQ(spray->rate, 77);
  }
}

// The kept look-up saves searching for exhausts on each call, so it must notice whatever changes
// the answer: a rename, an emitter added and a change of vehicle. Each step uses the same object,
// as a new one would search afresh and prove nothing.
TEST_F(SceneRender, ExhaustsFoundAgainWhenTheVehicleChanges) {
  ParticleLookups kept;  // kept across the calls, as the game loop keeps it
  GameObject* truck = engine.create_object("Truck");
  GameObject* pipe = engine.create_object("Pipe", truck);
  auto* first = pipe->add_component<ParticleEmitter>();
  first->rate = 1;
  follow_throttle(*truck, 1, &kept);
  EXPECT_FLOAT_EQ(first->rate, 1) << "not named Exhaust";
  pipe->set_name("Exhaust");
  follow_throttle(*truck, 1, &kept);
  EXPECT_FLOAT_EQ(first->rate, kExhaustFullRate) << "renamed";
  auto* second = engine.create_object("Exhaust", truck)->add_component<ParticleEmitter>();
  follow_throttle(*truck, 0, &kept);
  EXPECT_FLOAT_EQ(first->rate, kExhaustIdleRate);
  EXPECT_FLOAT_EQ(second->rate, kExhaustIdleRate) << "added";
  GameObject* other = engine.create_object("Other");
  auto* theirs = engine.create_object("Exhaust", other)->add_component<ParticleEmitter>();
  theirs->rate = 5;
  // The look-up is used for the other vehicle and then for the truck again. It must not hand one
  // vehicle's exhausts to the other, and the truck's second exhaust must still be found on the way
  // back.
  follow_throttle(*other, 1, &kept);
  follow_throttle(*truck, 0.5f, &kept);
  EXPECT_FLOAT_EQ(theirs->rate, kExhaustFullRate) << "another vehicle";
  EXPECT_FLOAT_EQ(second->rate, (kExhaustIdleRate + kExhaustFullRate) / 2);
}

// The first call finds no emitter, and that empty answer is kept too. It must not hide the emitter
// created afterwards, even though the engine is not stepped between the calls.
TEST_F(SceneRender, AnEmitterAddedOrShownBetweenFramesIsListed) {
  ParticleLookups kept;  // kept across the calls, as the game loop keeps it
  render::RenderList list;
  collect_particles(engine, list, &kept);
  EXPECT_TRUE(list.particles.empty());
  GameObject* o = engine.create_object("Dust");
  auto* p = o->add_component<ParticleEmitter>();
  p->rate = 0;
  p->burst(3);
  collect_particles(engine, list, &kept);
  EXPECT_EQ(list.particles.size(), 3u) << "added";
  o->set_active(false);
  collect_particles(engine, list, &kept);
  EXPECT_TRUE(list.particles.empty()) << "hidden";
  o->set_active(true);
  // Expecting 2 and not 5 shows that the first burst did not survive the hiding.
  p->burst(2);  // hiding cleared its particles
  collect_particles(engine, list, &kept);
  EXPECT_EQ(list.particles.size(), 2u) << "shown again";
}

// The order of the commands is the order of drawing: the panel, the text that is its child, and
// the fade last so that it covers both. Red text on its own adds one command, so it counts as dark
// enough to go without a shadow.
TEST_F(SceneRender, UiItemsAreDrawnInOrderWithTheFadeOnTop) {
  ui.set_screen_size(800, 600);
  GameObject* hud = engine.create_object("HUD");
  auto* panel = hud->add_component<Panel>();
  panel->rect.anchor_min = {0, 0};
  // The anchors span the full width, so the size's x is added to the screen's 800 pixels. With
  // zero there, the panel is exactly as wide as the screen.
  panel->rect.anchor_max = {1, 0};
  panel->rect.pivot = {0.5f, 0};
  panel->rect.size = {0, 60};
  GameObject* timer = engine.create_object("Timer_txt", hud);
  auto* text = timer->add_component<Text>();
  text->text = "02:30";
  text->color = {1, 0, 0, 1};
  text->alignment = TextAlign::Right;
  ScreenFade::instance(engine).set_cover(0.5f);

  render::UiDrawList list;
  build_ui_list(engine, list);
  ASSERT_EQ(list.commands.size(), 3u);
  EXPECT_EQ(list.commands[0].kind, render::UiCommand::Kind::Rect);
  EXPECT_FLOAT_EQ(list.commands[0].rect.rect.width, 800);
  ASSERT_EQ(list.commands[1].kind, render::UiCommand::Kind::Text);
  EXPECT_EQ(list.commands[1].text.text, "02:30");
  EXPECT_EQ(list.commands[1].text.align, render::TextAlign::Right);
  EXPECT_FLOAT_EQ(list.commands[1].text.color.r, 1);
  EXPECT_EQ(list.commands[2].kind, render::UiCommand::Kind::Fade);

  frame();
  EXPECT_TRUE(null.shows_text("02:30"));
  EXPECT_FLOAT_EQ(null.fade_alpha(), 0.5f);
}

// Two labels give three commands because the light one is drawn twice. Its shadow comes first, so
// the text covers it, and is moved towards larger x and y so that an edge stays visible.
TEST_F(SceneRender, LightTextIsShadowedAndDarkTextIsNot) {
  auto label = [&](const char* name, const char* words, Color c) {
    auto* t = engine.create_object(name)->add_component<Text>();
    t->text = words;
    t->color = c;
    t->font_size = 40;
  };
  label("InstructionText", "Drive to the marker", Color::white());
  label("playLabel", "PLAY", {0.1f, 0.1f, 0.1f, 1});

  render::UiDrawList list;
  build_ui_list(engine, list);
  ASSERT_EQ(list.commands.size(), 3u);
  const render::UiText& shadow = list.commands[0].text;
  const render::UiText& text = list.commands[1].text;
  EXPECT_EQ(shadow.text, "Drive to the marker");
  EXPECT_LT(shadow.color.r, 0.1f);
  EXPECT_GT(shadow.rect.x, text.rect.x);
  EXPECT_GT(shadow.rect.y, text.rect.y);
  EXPECT_FLOAT_EQ(text.color.r, 1);
  EXPECT_EQ(list.commands[2].text.text, "PLAY");
}

// A line break in the text means that its author has chosen the lines, and wrapping is then
// switched off. The labels are dark so that no shadow commands come between them and the indices
// match the order of creation.
TEST_F(SceneRender, TextsWrapToTheirRectUnlessBrokenIntoLinesByTheirAuthor) {
  auto label = [&](const char* words) {
    auto* t = engine.create_object("Label")->add_component<Text>();
    t->text = words;
    t->color = {0.1f, 0.1f, 0.1f, 1};
  };
  label("Drive to the water point and press Sprinkler");
  label("Welcome to the site!\nBrake with Space.");
  render::UiDrawList list;
  build_ui_list(engine, list);
  ASSERT_EQ(list.commands.size(), 2u);
  EXPECT_TRUE(list.commands[0].text.wrap);
  EXPECT_FALSE(list.commands[1].text.wrap);
}

// The alert belongs to the platform's dialog service and not to a widget in the scene, so
// build_ui_list has to ask for it separately. The screen has no cover set, so the renderer must
// report zero and not a value left from elsewhere.
TEST_F(SceneRender, AnUncoveredScreenHasNoFadeAndAnAlertIsDrawnOverTheScreen) {
  engine.service<Dialogs>()->show_alert("No connection", "Try again later.", "OK");
  frame();
  EXPECT_EQ(null.fade_alpha(), 0.0f);
  EXPECT_TRUE(null.shows_text("No connection"));
  EXPECT_TRUE(null.shows_text("OK"));
}

// The sprite's image name decides how an image is drawn: "star" becomes a text command with a star
// character, while an image without a sprite stays an image and carries its fill amount along.
TEST_F(SceneRender, ImagesKeepTheirFillAndStarsAreDrawnAsStars) {
  GameObject* bar = engine.create_object("LoadingBar");
  auto* img = bar->add_component<Image>();
  img->fill_amount = 0.3f;
  GameObject* star = engine.create_object("Star1");
  auto* star_img = star->add_component<Image>();
  star_img->sprite = std::make_shared<Sprite>();
  star_img->sprite->image = "star";

  render::UiDrawList list;
  build_ui_list(engine, list);
  ASSERT_EQ(list.commands.size(), 2u);
  EXPECT_EQ(list.commands[0].kind, render::UiCommand::Kind::Image);
  EXPECT_FLOAT_EQ(list.commands[0].image.fill, 0.3f);
  ASSERT_EQ(list.commands[1].kind, render::UiCommand::Kind::Text);
  EXPECT_EQ(list.commands[1].text.text, "\u2605");
}

// The icon is a child of the button, so it comes after the button's face and is seen on top of it.
// Its triangles must equal those that place_icon gives for the icon's own screen rectangle, which
// ties the drawn position to the layout.
TEST_F(SceneRender, IconsReachTheRendererAsTheirTrianglesInTheirColour) {
  Button* pause = engine.create_object("PauseBtn")->add_component<Button>();
  Icon* icon = engine.create_object("PauseIcon", &pause->game_object())->add_component<Icon>();
  icon->icon = "pause";
  icon->color = {0.1f, 0.2f, 0.3f, 1};

  render::UiDrawList list;
  build_ui_list(engine, list);
  ASSERT_EQ(list.commands.size(), 2u);
  EXPECT_EQ(list.commands[0].kind, render::UiCommand::Kind::Rect);  // the button's face under it
  ASSERT_EQ(list.commands[1].kind, render::UiCommand::Kind::Triangles);
  const render::UiTriangles& t = list.commands[1].triangles;
  EXPECT_EQ(t.color, icon->color);
  const ScreenRect r = ui.rect_of(*icon);
  EXPECT_EQ(t.vertices, place_icon(*icon_triangles("pause"), r.x, r.y, r.width, r.height));
}

}  // namespace

// The UI counterpart of the scene's cache test: one list is kept and updated across all changes,
// and a list built without a cache is the reference after each. The changes add up, so a row
// starts from what the rows before it left.
TEST(SceneRenderUi, AUiListBuiltWithKeptCommandsMatchesOneBuiltAfreshWhateverChangesBetweenFrames) {
  Engine engine;
  UiSystem& ui = install_ui(engine);
  RecordingPlatform platform = install_recording_platform(engine);
  GameObject* hud = engine.create_object("Hud");
  hud->add_component<Canvas>();
  auto* panel = engine.create_object("Bar", hud)->add_component<Panel>();
  // Creates a label under the HUD and returns it, so that the changes below can edit its words and
  // colour in place.
  auto text = [&](const char* name, const char* words, Color c) {
    auto* t = engine.create_object(name, hud)->add_component<Text>();
    t->text = words;
    t->color = c;
    return t;
  };
  Text* timer = text("Timer_txt", "00:10", Color::white());
  Text* hint = text("Hint", "Drive on", {0.1f, 0.1f, 0.1f, 1});
  auto* icon = engine.create_object("Pause", hud)->add_component<Icon>();
  icon->icon = "pause";
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // Several rows change how many commands a widget produces: a light text has two, a dark one has
  // one and an empty one has none. Commands after it then move to other positions, so a cache that
  // relied on a fixed position would return a neighbour's command.
  const std::vector<Change> changes = {
      {"nothing", [] {}},
      {"light text changed", [&] { timer->text = "00:11"; }},
      {"light text made dark, its shadow gone", [&] { timer->color = {0, 0, 0, 1}; }},
      {"dark text made light, a shadow added", [&] { hint->color = Color::white(); }},
      {"text emptied, drawn as nothing", [&] { hint->text.clear(); }},
      {"text back", [&] { hint->text = "Line one\nLine two"; }},
      {"panel recoloured", [&] { panel->color = {1, 0, 0, 1}; }},
      {"icon renamed", [&] { icon->icon = "help"; }},
      {"screen fading", [&] { ScreenFade::instance(engine).set_cover(0.4f); }},
      {"screen clear", [&] { ScreenFade::instance(engine).set_cover(0); }},
      {"widget hidden", [&] { timer->game_object().set_active(false); }},
      {"widget destroyed", [&] { engine.destroy(&panel->game_object()); }},
      {"alert shown", [&] { platform.dialogs.show_alert("Alert", "No coins", "Ok"); }},
      {"alert dismissed", [&] { platform.dialogs.dismiss(); }},
      {"nothing again", [] {}},
  };
  render::UiDrawList kept;
  UiListCache cache;
  render::NullRenderer null;
  render::RenderList no_scene;
  for (const Change& c : changes) {
    c.apply();
    // The step comes after the change and before both builds, so the kept list and the fresh one
    // describe the same moment.
    engine.step(1.0f / 60);
    // The kept list still ends with the rectangle added at the bottom of the loop's last round.
    // The build has to remove it, or the size check against the fresh list would fail from the
    // second change on.
    build_ui_list(engine, kept, &cache);
    render::UiDrawList fresh;
    build_ui_list(engine, fresh);
    ASSERT_EQ(kept.commands.size(), fresh.commands.size()) << c.what;
    for (size_t i = 0; i < fresh.commands.size(); ++i)
      EXPECT_TRUE(kept.commands[i] == fresh.commands[i]) << c.what << ": command " << i;
    // The headless renderer, fed the kept list, records what it is now.
    null.render(no_scene, kept);
    // The recording renderer sees the same list object each time, with changed contents. Its
    // record must follow those contents and may not treat a familiar list as unchanged.
    ASSERT_EQ(null.last_ui().commands.size(), fresh.commands.size()) << c.what;
    for (size_t i = 0; i < fresh.commands.size(); ++i)
      EXPECT_TRUE(null.last_ui().commands[i] == fresh.commands[i]) << c.what << ": recorded command " << i;
    // What the loop draws over the UI after the list comes and goes each frame.
    kept.add_rect({8, 8, 100, 30}, {0, 0, 0, 0.6f});
  }
  // The cache holds one entry for each draw item and not for each command, so a shadowed text
  // counts once. Equal sizes at the end show that the entry of the destroyed panel has been
  // dropped.
  EXPECT_EQ(cache.size(), ui.kept_draw_items().size());
}
