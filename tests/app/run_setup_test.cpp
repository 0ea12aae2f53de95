/*
 * Checks that playable_levels gets its count by way of two files: scenes.json names the file of
 * the GamePlay scene, and the ZEP_GameController in that scene holds the levels. Each case writes
 * its own temporary assets folder and reads it back. A count of 0 can be a valid answer or a
 * failure, and only the error string tells them apart.
 */
#include "app/run_setup.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_folder.h"

namespace {

// A scene list naming `gameplay_scene` as GamePlay, beside that scene's text.
void write_assets(const std::filesystem::path& assets, const std::string& gameplay_scene) {
  std::filesystem::create_directories(assets / "scenes");
  write_text(assets / "scenes" / "scenes.json",
             R"({"scenes": [{"name": "Splash", "file": "s.json"}, {"name": "GamePlay", "file": "g.json"}]})");
  write_text(assets / "scenes" / "g.json", gameplay_scene);
}

std::string scene_with_controller(const std::string& fields) {
  // The controller sits on a child of the root object, so looking at top-level objects alone would
  // miss it. The fields are spliced in as raw JSON.
  return R"({"name": "GamePlay", "objects": [{"id": "root", "children": [{"id": "c", "components": [)"
         R"({"class": "ZEP_GameController", "fields": )" + fields + "}]}]}]}";
}

TEST(PlayableLevels, AreTheControllersPlayableLevelsAtMostTheLevelsItDefines) {
  struct Case {
    const char* name;
    std::string fields;
    int playable;
  };
  // The smaller of the two counts wins, and never less than 0: 9 playable with 2 defined gives 2,
  // and -1 gives 0.
  const Case cases[] = {
      {"fewer playable than defined", R"({"PlayableLevels": 2, "Levels": [{}, {}, {}]})", 2},
      {"more playable than defined", R"({"PlayableLevels": 9, "Levels": [{}, {}]})", 2},
      {"no PlayableLevels field", R"({"Levels": [{}, {}, {}, {}]})", 4},
      {"negative PlayableLevels", R"({"PlayableLevels": -1, "Levels": [{}]})", 0},
      {"no levels", R"({"PlayableLevels": 6})", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    write_assets(dir.path, scene_with_controller(c.fields));
    std::string error;
    EXPECT_EQ(rw::playable_levels(dir.path, error), c.playable);
    EXPECT_EQ(error, "");
  }
}

/// `levels` objects, each the only child of the one before.
std::string nested_children(int levels) {
  // Two levels give {"children": [{"children": []}]}; the text is built in a loop, so depth costs
  // no stack here either.
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += R"({"children": [)";
    close += "]}";
  }
  return open + close;
}

TEST(PlayableLevels, UnreadableSceneDataIsAnErrorNamingTheFile) {
  struct Case {
    const char* name;
    std::string scene;
    const char* error_part;
  };
  const Case cases[] = {
      {"not JSON", "{", "g.json: syntax error"},
      {"no controller", R"({"objects": [{"id": "x", "components": []}]})", "g.json has no ZEP_GameController"},
      // Searched without recursion: no stack overflow.
      {"no controller under 200000 levels of children", R"({"objects": [)" + nested_children(200000) + "]}",
       "g.json has no ZEP_GameController"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    write_assets(dir.path, c.scene);
    std::string error;
    EXPECT_EQ(rw::playable_levels(dir.path, error), 0);
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
  }
  // With no scene list at all, the error has to name the list.
  TempFolder empty;
  std::string error;
  EXPECT_EQ(rw::playable_levels(empty.path, error), 0);
  EXPECT_NE(error.find("scenes.json"), std::string::npos) << error;
}

}  // namespace
