// The screens as scene data names them: classes, fields and button wiring.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene_data.h"
#include "menus/ZEP_StoreManager.h"
#include "selection_fixture.h"

namespace {

const char* kVehicleScene = R"({
  "name": "PlayerSelection",
  "assets": {"sprites": {"gem": {"image": "coin"}}},
  "objects": [
    {"id": "sender", "name": "SendMsgAndroidUtil", "components": [{"class": "SendMsgAndroidUtil"}]},
    {"id": "screen", "name": "PlayerSelect", "components": [{"class": "ZEP_PlayerSelection", "fields": {
        "PreviousScene": "MainMenu", "NextScene": "LevelSelection", "SequenceID": 4,
        "Selection_UI": {"LoadingScreen": "loading", "FillBar": "bar", "Speed_Bar": "speed",
                         "Handling_Bar": "handling", "Acceleration_Bar": "accel", "InfoText": "info",
                         "PlayBtn": "play", "NextBtn": "next", "PrevBtn": "prev"},
        "Players": [{"Name": "Roller", "Info": "", "PlayerObject": "v0", "Speed": 80, "Handling": 40,
                     "Acceleration": 20, "LevelRequired": 1},
                    {"Name": "Tanker", "Info": "Finish level 3", "PlayerObject": "v1", "Speed": 30,
                     "Handling": 60, "Acceleration": 90, "LevelRequired": 3}]}}],
     "children": [
       {"id": "v0", "name": "Vehicle0"}, {"id": "v1", "name": "Vehicle1"},
       {"id": "speed", "name": "SpeedBar", "components": [{"class": "Image"}]},
       {"id": "handling", "name": "HandlingBar", "components": [{"class": "Image"}]},
       {"id": "accel", "name": "AccelerationBar", "components": [{"class": "Image"}]},
       {"id": "info", "name": "InfoText", "components": [{"class": "Text"}]},
       {"id": "play", "name": "PlayBtn", "components": [{"class": "Button", "fields": {
           "rect": {"position": [0, 250]}, "onClick": [{"target": "screen", "op": "PlayLevel"}]}}]},
       {"id": "next", "name": "NextBtn", "components": [{"class": "Button", "fields": {
           "rect": {"position": [400, 0]}, "onClick": [{"target": "screen", "op": "Next"}]}}]},
       {"id": "prev", "name": "PrevBtn", "components": [{"class": "Button", "fields": {
           "rect": {"position": [-400, 0]}, "onClick": [{"target": "screen", "op": "Previous"}]}}]}
     ]},
    {"id": "store", "name": "StorePanel", "components": [{"class": "ZEP_StoreManager", "fields": {
        "Coins": "coins",
        "VirtualItems": [{"Name": "Gem Box", "ItemKey": "Gems", "Price": 25, "AmountToGive": 3,
                          "Icon": "gem", "ItemButton": "item0"}]}}],
     "children": [
       {"id": "coins", "name": "CoinsText", "components": [{"class": "Text"}]},
       {"id": "item0", "name": "Item0", "components": [{"class": "Button", "fields": {"rect": {"position": [0, -250]}}}],
        "children": [{"id": "n", "name": "Name", "components": [{"class": "Text"}]},
                     {"id": "p", "name": "Price", "components": [{"class": "Text"}]},
                     {"id": "i", "name": "Icon", "components": [{"class": "Image"}]}]}
     ]},
    {"id": "loading", "name": "Loading", "active": true, "components": [{"class": "Panel", "fields": {
        "raycastTarget": true, "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}}}],
     "children": [{"id": "bar", "name": "FillBar", "components": [{"class": "Slider"}]}]}
  ]})";

TEST_F(SelectionTest, ScreensBuiltFromSceneDataBehaveAsWired) {
  rw::register_class<SendMsgAndroidUtil>("SendMsgAndroidUtil");
  const auto doc = nlohmann::json::parse(kVehicleScene);
  engine().add_scene({"PlayerSelectionFromData", [doc](rw::Engine& e) {
                        std::string error;
                        bool ok = rw::build_scene(e, doc, "vehicles.json", error);
                        EXPECT_TRUE(ok) << error;
                        return ok;
                      },
                      nullptr});
  write_save(2, 60);
  open("PlayerSelectionFromData");
  ASSERT_NE(vehicle_screen(), nullptr);
  EXPECT_FALSE(shown("Loading"));
  EXPECT_FLOAT_EQ(component<rw::Image>("SpeedBar")->fill_amount, 0.8f);
  ASSERT_TRUE(click("NextBtn"));
  EXPECT_EQ(component<rw::Text>("InfoText")->text, "Finish level 3");
  EXPECT_FALSE(button("PlayBtn")->interactable);
  ASSERT_TRUE(click("PrevBtn"));
  EXPECT_TRUE(button("PlayBtn")->interactable);

  EXPECT_EQ(object("Item0")->find_child("Price")->get_component<rw::Text>()->text, "25");
  ASSERT_TRUE(click("Item0"));
  frame();
  EXPECT_EQ(component<rw::Text>("CoinsText")->text, "35");
}

}  // namespace
