/*
 * Builds a whole level from JSON and checks that the components in it received their fields,
 * including references to named materials and clips. `scene` supplies the document and `build`
 * registers it with an engine and loads it at once, handing back success and the error text. One
 * test reads the loaded components and the events recorded by a headless audio device; the other
 * spoils a field and expects the build to fail with a helpful message.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/audio/headless_audio_device.h"
#include "engine/components/animator.h"
#include "engine/components/audio_source.h"
#include "engine/components/camera.h"
#include "engine/components/components.h"
#include "engine/components/mesh_renderer.h"
#include "engine/components/screen_fade.h"
#include "engine/log.h"
#include "engine/scene_data.h"

namespace rw {
namespace {

using nlohmann::json;

// Parses a new document on each call, so a test can alter its own without affecting another.
// Components name their assets by key: "tracks" and "paint" are keys under materials, "music" one
// under clips.
json scene() {
  return json::parse(R"({
    "name": "Level",
    "assets": {"materials": {"tracks": {"texture": "Tracks"}, "paint": {"color": "#ffcc00"}},
               "clips": {"music": {"sound": "music_level"}}},
    "objects": [
      {"id": "music", "name": "BGMusic", "components": [{"class": "AudioSource", "fields": {
         "clip": "music", "priority": 64, "volume": 0.5, "pitch": 1.25, "loop": true, "playOnAwake": true}}]},
      {"id": "truck", "name": "Truck", "components": [
         {"class": "Animator", "enabled": false, "fields": {"speed": 1.5, "defaultState": "Unload",
            "states": [{"name": "Unload", "length": 4}, {"name": "TruckBack", "length": 2, "loop": true}]}},
         {"class": "MeshRenderer", "fields": {"shape": "ConcreteTruck", "material": "tracks",
            "secondaryMaterial": "paint"}}]},
      {"id": "cam", "name": "Main Camera", "tag": "MainCamera", "components": [
         {"class": "Camera", "fields": {"fieldOfView": 65, "near": 0.5, "far": 800}}]},
      {"id": "fade", "name": "Fader", "components": [{"class": "ScreenFade", "fields": {"color": "#ffffff"}}]}
    ]})");
}

// The scene just added has the last index, hence `scene_count() - 1`. The builder's result is
// caught in `ok` during the load; if the builder did not run, `ok` stays false and the build
// counts as failed.
bool build(Engine& e, const json& doc, std::string& error) {
  bool ok = false;
  e.add_scene({"Level", [&](Engine& en) { return ok = build_scene(en, doc, "level.json", error); }, nullptr});
  LogCapture quiet;
  e.load_scene_now(e.scene_count() - 1);
  return ok;
}

TEST(ComponentSceneData, EveryComponentReadsItsFieldsAndTheMusicPlaysOnLoad) {
  register_component_classes();
  // Declared before the engine, which is given its address, so it is destroyed after the engine.
  HeadlessAudioDevice device;
  Engine e;
  install_components(e, &device);
  std::string error;
  ASSERT_TRUE(build(e, scene(), error)) << error;

  auto* music = e.find("BGMusic")->get_component<AudioSource>();
  EXPECT_EQ(music->clip->sound, "music_level");
  EXPECT_TRUE(music->is_playing());
  auto plays = device.events_of(AudioEventKind::Play);
  // No frame has been stepped, so this single play comes from the load itself through
  // "playOnAwake".
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].params.priority, 64);
  EXPECT_FLOAT_EQ(plays[0].params.volume, 0.5f);
  EXPECT_FLOAT_EQ(plays[0].params.pitch, 1.25f);
  EXPECT_TRUE(plays[0].params.loop);

  GameObject* truck = e.find("Truck");
  auto* anim = truck->get_component<Animator>();
  EXPECT_FALSE(anim->enabled());
  EXPECT_FLOAT_EQ(anim->speed, 1.5f);
  ASSERT_EQ(anim->states.size(), 2u);
  EXPECT_FLOAT_EQ(anim->states[1].length_s, 2.0f);
  EXPECT_TRUE(anim->states[1].loop);
  // The data has the animator disabled; enabling it is enough to enter the default state, without
  // a step.
  anim->set_enabled(true);
  EXPECT_EQ(anim->current_state, "Unload");

  auto* body = truck->get_component<MeshRenderer>();
  EXPECT_EQ(body->shape(), "ConcreteTruck");
  EXPECT_EQ(body->material()->texture, "Tracks");
  // In "#ffcc00" the green byte cc is 204, and 204 / 255 is 0.8; with no alpha given, alpha is 1.
  EXPECT_EQ(body->secondary_material()->color, (Color{1, 0.8f, 0, 1}));

  Camera* cam = main_camera(e);
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->game_object().name(), "Main Camera");
  EXPECT_FLOAT_EQ(cam->field_of_view, 65);
  EXPECT_FLOAT_EQ(cam->near_clip, 0.5f);
  EXPECT_FLOAT_EQ(cam->far_clip, 800);

  EXPECT_EQ(ScreenFade::instance(e).color, Color::white());
  // A fade of zero seconds covers at once, and the message sent to the "Fader" object shows its
  // effect on the shared instance.
  e.find("Fader")->send_message("FadeIn", Arg(0.0f));
  EXPECT_EQ(ScreenFade::instance(e).cover(), 1.0f);
}

TEST(ComponentSceneData, AnUnknownShapeIsRefusedNamingTheKnownOnes) {
  register_component_classes();
  json doc = scene();
  // The indexes pick the truck's MeshRenderer, so reordering the objects or components in `scene`
  // would make this change a different one.
  doc["objects"][1]["components"][1]["fields"]["shape"] = "Spaceship";
  Engine e;
  install_components(e, nullptr);
  std::string error;
  EXPECT_FALSE(build(e, doc, error));
  // Matches the message up to the third known shape, so shapes added later in the list do not
  // disturb it, but the order of the first three counts.
  EXPECT_NE(error.find("field \"shape\": unknown shape \"Spaceship\" (known: Box, Cylinder, Plane"), std::string::npos)
      << error;
}

}  // namespace
}  // namespace rw
