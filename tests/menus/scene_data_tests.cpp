// The screens as scene data names them: classes, fields and button wiring.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/game.h"
#include "engine/field_readers.h"
#include "engine/scene_data.h"
#include "menus/ZEP_StoreManager.h"
#include "selection_fixture.h"
#include "support/temp_folder.h"
#include "state/records.h"

namespace {

// Checks that scene data, written as JSON, turns into working screens and that bad values in it
// are reported with their exact place. The first test builds the scene below through the engine
// and plays it with clicks, so that fields, references and button wiring are proved by what they
// do. The second feeds small one-object scenes to the text checker and compares its error and its
// warnings word for word. The last runs the file checker over each scene in the shipped list.
// Classes are registered before any scene that names them is built or checked.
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
  // Scene data names its classes as strings, so this one must be known under its name before the
  // scene is built.
  rw::register_class<SendMsgAndroidUtil>("SendMsgAndroidUtil");
  // Objects refer to one another by "id", not by "name", and may do so before the object appears:
  // the screen names "loading", which stands last in the list. The clicks below, in contrast, look
  // objects up by "name".
  const auto doc = nlohmann::json::parse(kVehicleScene);
  // The document is captured by value, so the scene keeps its own copy and can be built whenever
  // it is loaded.
  engine().add_scene({"PlayerSelectionFromData", [doc](rw::Engine& e) {
                        std::string error;
                        bool ok = rw::build_scene(e, doc, "vehicles.json", error);
                        EXPECT_TRUE(ok) << error;
                        return ok;
                      },
                      nullptr});
  // Level 2 leaves the Tanker locked, as it asks for level 3, while the Roller needs only level 1.
  // The 60 coins are enough for the item at 25. The save is written before the scene opens.
  write_save(2, 60);
  open("PlayerSelectionFromData");
  ASSERT_NE(vehicle_screen(), nullptr);
  // The data has the loading panel active and covering the whole screen as a click target, so the
  // screen must hide it at the start. Left up, it would stand in the way of the clicks that
  // follow.
  EXPECT_FALSE(shown("Loading"));
  // Vehicle values run from 0 to 100 and the bar's fill from 0 to 1: the Roller's speed of 80
  // becomes 0.8.
  EXPECT_FLOAT_EQ(component<rw::Image>("SpeedBar")->fill_amount, 0.8f);
  ASSERT_TRUE(click("NextBtn"));
  EXPECT_EQ(component<rw::Text>("InfoText")->text, "Finish level 3");
  EXPECT_FALSE(button("PlayBtn")->interactable);
  // Going back must make the play button usable again, so the lock is worked out for each vehicle
  // shown and does not stick.
  ASSERT_TRUE(click("PrevBtn"));
  EXPECT_TRUE(button("PlayBtn")->interactable);

  EXPECT_EQ(object("Item0")->find_child("Price")->get_component<rw::Text>()->text, "25");
  // The item's button has no "onClick" in the data, unlike the buttons of the vehicle screen, so
  // the purchase shows that the store itself listens to the button named in "ItemButton". The
  // price comes off the saved coins: 60 - 25 = 35.
  ASSERT_TRUE(click("Item0"));
  frame();
  EXPECT_EQ(component<rw::Text>("CoinsText")->text, "35");
}

/// Holds level records the way the game-play controller does, so that their
/// limits can be read without the controller's own needs.
struct LevelHolder : rw::Component {
  std::vector<Level_Data> Levels;
  // Gives the list the name under which scene data sets it. The same name begins the paths in the
  // messages, as in "Levels[0].Seconds".
  static void reflect(rw::ClassBuilder<LevelHolder>& c) { c.field("Levels", &LevelHolder::Levels); }
};

// One bad or borderline value and the messages expected for it. An error is what the checker
// returns; a warning is gathered separately and leaves the returned text empty. That is why a case
// out of the editor's range expects no error.
struct LimitCase {
  const char* what;
  const char* cls;
  const char* fields;
  const char* error;    // "" when the scene builds
  const char* warning;  // "" when nothing is out of the editor's range
};

TEST(GameFieldLimits, ScenePositionsEnumNumbersAndEditorRangesAreCheckedWhereTheyStand) {
  rw::register_game_classes();
  rw::register_class<LevelHolder>("LevelHolder");
  // The checker is told of six scenes, so positions 0 to 5 are valid: 6, -1 and 99 fail while 5
  // passes. The range cases also carry values right on a limit, such as a Speed of 100 beside an
  // Acceleration of 101, and only the value outside may be named. The empty first level in the
  // "Minutes" case makes the path read "Levels[1]", which shows that the index is that of the
  // faulty record.
  const LimitCase cases[] = {
      {"splash position past the list", "StartNextScene", R"({"mNextScene": 6})",
       "field \"mNextScene\": scene-list position 6 is not in the scene list (0 to 5)", ""},
      {"splash position below the list", "StartNextScene", R"({"mNextScene": -1})",
       "field \"mNextScene\": scene-list position -1 is not in the scene list (0 to 5)", ""},
      {"splash position in the list", "StartNextScene", R"({"mNextScene": 5})", "", ""},
      {"consent position past the list", "ConsentScript", R"({"nextSceneIndex": 99})",
       "field \"nextSceneIndex\": scene-list position 99 is not in the scene list (0 to 5)", ""},
      {"scene number that names no scene", "ZEP_MainMenu", R"({"NextScene": 7})",
       "field \"NextScene\": 7 names no value of this field", ""},
      {"scene by number", "ZEP_MainMenu", R"({"NextScene": 2})", "", ""},
      {"reward type number that names none", "LevelHolder",
       R"({"Levels": [{"RewardLevels": [{"MinTime": 1, "MaxTime": 100, "RewardInfo": [{"RewardType": 2}]}]}]})",
       "field \"Levels[0].RewardLevels[0].RewardInfo[0].RewardType\": 2 names no value of this field", ""},
      {"level seconds below the editor's range", "LevelHolder", R"({"Levels": [{"Minutes": 1, "Seconds": 0}]})", "",
       "field \"Levels[0].Seconds\": 0 is outside the editor's range 10 to 60"},
      {"level minutes above the editor's range", "LevelHolder", R"({"Levels": [{}, {"Minutes": 61, "Seconds": 10}]})",
       "", "field \"Levels[1].Minutes\": 61 is outside the editor's range 0 to 60"},
      {"reward band below the editor's range", "LevelHolder",
       R"({"Levels": [{"Seconds": 60, "RewardLevels": [{"MinTime": 0, "MaxTime": 100}]}]})", "",
       "field \"Levels[0].RewardLevels[0].MinTime\": 0 is outside the editor's range 1 to 100"},
      {"reward band above the editor's range", "LevelHolder",
       R"({"Levels": [{"Seconds": 10, "RewardLevels": [{"MinTime": 1, "MaxTime": 101}]}]})", "",
       "field \"Levels[0].RewardLevels[0].MaxTime\": 101 is outside the editor's range 1 to 100"},
      {"vehicle bar above the editor's range", "ZEP_PlayerSelection",
       R"({"Players": [{"Speed": 100, "Handling": 0, "Acceleration": 101}]})", "",
       "field \"Players[0].Acceleration\": 101 is outside the editor's range 0 to 100"},
  };
  for (const auto& c : cases) {
    // Every message opens with the file, object, id and component. This prefix has to match the
    // names built into the text below, "S" and "s", and the file name given to the checker.
    const std::string where = "s.json: object \"S\" (id \"s\"): component \"" + std::string(c.cls) + "\": ";
    // Wraps the case's fields in the smallest scene that can hold them: one object with one
    // component of the class under test.
    const std::string text = std::string(R"({"objects": [{"id": "s", "name": "S", "components": [{"class": ")") +
                             c.cls + R"(", "fields": )" + c.fields + "}]}]}";
    std::vector<std::string> warnings;
    // The 6 is the length of the scene list and must agree with the "0 to 5" in the expected
    // messages.
    EXPECT_EQ(rw::check_scene_text(text, "s.json", 6, &warnings), *c.error ? where + c.error : "") << c.what;
    const std::vector<std::string> expected = *c.warning ? std::vector<std::string>{where + c.warning}
                                                         : std::vector<std::string>{};
    // The whole list is compared, so an extra warning fails a case just as a missing one does.
    EXPECT_EQ(warnings, expected) << c.what;
  }
}

TEST(ShippedScenes, EverySceneBuildsAgainstTheSceneListWithoutAWarning) {
  rw::register_game_classes();
  const std::filesystem::path list = std::filesystem::path(RW_TEST_ASSETS) / "scenes" / "scenes.json";
  rw::Engine engine;
  std::string error;
  // The list is loaded into the engine first because its scene count is the limit for the
  // positions checked below. Without it the loop would have nothing valid to measure against, so a
  // failure ends the test.
  ASSERT_TRUE(rw::load_scene_list(engine, list, error)) << error;
  // The list is read a second time as plain JSON to get at the file names, and the two counts must
  // agree, so no entry was dropped or added in loading.
  const nlohmann::json doc = nlohmann::json::parse(read_text(list));
  ASSERT_EQ(engine.scene_count(), static_cast<int>(doc["scenes"].size()));
  for (const auto& scene : doc["scenes"]) {
    // File names in the list are relative to the folder that holds the list.
    const auto file = list.parent_path() / scene["file"].get<std::string>();
    // A new list for each scene, so that a warning is reported against the file it came from and
    // not against those after it.
    std::vector<std::string> warnings;
    EXPECT_EQ(rw::check_scene_file(file, engine.scene_count(), &warnings), "");
    EXPECT_EQ(warnings, std::vector<std::string>{}) << file;
  }
}

}  // namespace
