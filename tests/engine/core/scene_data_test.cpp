/*
 * Builds scenes from JSON into an engine and checks the objects that come out, or the exact words
 * of a refusal. Small test components and records declare fields of many kinds, one valid document
 * is the base that cases damage, and build_into runs the builder as a scene load, which shows that
 * a refused scene leaves nothing behind. Around that core the tests cover the text reader, held
 * against the JSON library; the limits on depth, file kind and file size; the editor's ranges; and
 * file scenes loaded again after their file has changed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>

#include "engine/field_readers.h"
#include "engine/layer_mask.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/scene_data.h"
#include "support/temp_folder.h"

using namespace rw;
using nlohmann::json;

namespace {

enum class Mode { Off = 0, On = 1 };

// A record inside a list rather than a component: it belongs to no object of its own, and errors
// name it by its place in the list, as in Entries[1].Instruction.
struct Entry {
  Ref<GameObject> Marker;
  std::string Instruction;
  static void reflect(RecordBuilder<Entry>& r) {
    r.field("Marker", &Entry::Marker).field("Instruction", &Entry::Instruction);
  }
};

// Gathers the kinds of value the reader handles, so a single document exercises them together. The
// defaults of the plain fields differ from the values in good_scene, so a field that was skipped
// would show.
struct Holder : Component {
  int32_t Count = 0;
  float Speed = 0;
  bool Flag = false;
  Mode M = Mode::Off;
  Vec3 Where{};
  std::vector<Entry> Entries;
  Ref<GameObject> Other;
  std::shared_ptr<Material> Mat;
  LayerMask Blocks;
  LayerMask Bits;
  static void reflect(ClassBuilder<Holder>& c) {
    c.field("Count", &Holder::Count)
        .field("Speed", &Holder::Speed)
        .field("Flag", &Holder::Flag)
        .field("M", &Holder::M)
        .field("Where", &Holder::Where)
        .field("Entries", &Holder::Entries)
        .field("Other", &Holder::Other)
        .field("Mat", &Holder::Mat)
        .field("Blocks", &Holder::Blocks)
        .field("Bits", &Holder::Bits);
  }
};

// A reference to a component, not an object: the scene gives an object's id and the field's type
// picks the component on it.
struct Pointer : Component {
  Ref<Holder> Target;
  static void reflect(ClassBuilder<Pointer>& c) { c.field("Target", &Pointer::Target); }
};

struct Band {
  int32_t Percent = 0;
  // Puts a range inside a record, so a warning has to carry the position in the list as well as
  // the field's name.
  static void reflect(RecordBuilder<Band>& r) { r.field("Percent", &Band::Percent, editor_range(1, 100)); }
};

struct Limited : Component {
  float Volume = 0;
  std::vector<Band> Bands;
  int32_t Next = 0;
  // editor_range only causes a warning when a value lies outside it, while scene_index makes the
  // load fail when the position isn't in the engine's scene list.
  static void reflect(ClassBuilder<Limited>& c) {
    c.field("Volume", &Limited::Volume, editor_range(0, 1))
        .field("Bands", &Limited::Bands)
        .field("Next", &Limited::Next, scene_index());
  }
};

void register_test_classes() {
  register_class<Holder>("Holder");
  register_class<Pointer>("Pointer");
  register_class<Limited>("Limited");
}

// The arrays are spelled json::array because the library turns a braced list of pairs that begin
// with texts into an object.
json limited_scene(const json& fields) {
  return {{"objects", json::array({{{"id", "l"}, {"name", "L"},
                                    {"components", json::array({{{"class", "Limited"}, {"fields", fields}}})}}})}};
}

// Cases damage this document by position: objects[0] is Holder with its nested Marker and
// objects[1] is Pointer, so reordering them breaks the cases. Holder refers to p, which is listed
// after it, and Pointer refers back to h, so a reference may name an object that has not been read
// yet. The second entry has no Marker, which must give an empty reference.
json good_scene() {
  return json::parse(R"({
    "name": "T",
    "assets": {"materials": {"road": {"color": "#ff0000", "texture": "Asphalt", "shininess": 0.9}}},
    "objects": [
      {"id": "h", "name": "Holder", "tag": "GameController", "position": [1, 2, 3],
       "components": [{"class": "Holder", "fields": {
          "Count": 3, "Speed": 1.5, "Flag": true, "M": "On", "Where": [4, 5, 6], "Other": "p",
          "Mat": "road", "Blocks": [0, 8, 31], "Bits": 4294967295,
          "Entries": [{"Marker": "m1", "Instruction": "Drive"}, {"Instruction": ""}]}}],
       "children": [{"id": "m1", "name": "Marker", "active": false}]},
      {"id": "p", "name": "Pointer", "components": [{"class": "Pointer", "fields": {"Target": "h"}}]}
    ]})");
}

bool build_into(Engine& e, const json& doc, std::string& error) {
  bool ok = false;
  // The builder refers to the local ok and to the caller's doc and error, while the engine keeps
  // the entry, so this scene must not be loaded again once the function has returned. ok stays
  // false if the builder is never run.
  e.add_scene({"T", [&](Engine& en) { return ok = build_scene(en, doc, "t.json", error); }, nullptr});
  LogCapture quiet;
  e.load_scene_now(e.scene_count() - 1);
  return ok;
}

}  // namespace

template <>
struct rw::EnumNames<Mode> {
  // A text in the scene must be one of these names, and a number one of these values: 7 and -1 are
  // refused.
  static constexpr std::pair<Mode, const char*> values[] = {{Mode::Off, "Off"}, {Mode::On, "On"}};
};

TEST(SceneData, FieldsRecordsListsReferencesAndAssetsAreRead) {
  register_test_classes();
  Engine e;
  std::string error;
  ASSERT_TRUE(build_into(e, good_scene(), error)) << error;
  GameObject* h = e.find("Holder");
  ASSERT_NE(h, nullptr);
  auto* holder = h->get_component<Holder>();
  EXPECT_EQ(holder->Count, 3);
  EXPECT_FLOAT_EQ(holder->Speed, 1.5f);
  EXPECT_TRUE(holder->Flag);
  EXPECT_EQ(holder->M, Mode::On);
  EXPECT_EQ(holder->Where, (Vec3{4, 5, 6}));
  ASSERT_EQ(holder->Entries.size(), 2u);
  // find_any, because the Marker is inactive and find passes over it.
  EXPECT_EQ(holder->Entries[0].Marker.get(), e.find_any("Marker"));
  EXPECT_EQ(holder->Entries[0].Instruction, "Drive");
  EXPECT_FALSE(holder->Entries[1].Marker);
  EXPECT_EQ(holder->Other.get(), e.find("Pointer"));
  ASSERT_TRUE(holder->Mat);
  EXPECT_EQ(holder->Mat->texture, "Asphalt");
  EXPECT_FLOAT_EQ(holder->Mat->shininess, 0.9f);
  // The list [0, 8, 31] sets one bit per layer, 0x80000101 in all, while Bits below is given as a
  // plain number and taken as the mask itself.
  EXPECT_EQ(holder->Blocks.bits, (1u << 0) | (1u << 8) | (1u << 31));
  EXPECT_TRUE(holder->Blocks.contains(8));
  EXPECT_FALSE(holder->Blocks.contains(9));
  EXPECT_EQ(holder->Bits.bits, 0xFFFFFFFFu);
  // The scene says "h", an object's id; the field gets that object's Holder component.
  EXPECT_EQ(e.find("Pointer")->get_component<Pointer>()->Target.get(), holder);
  EXPECT_EQ(h->tag(), "GameController");
  EXPECT_EQ(h->transform().position(), (Vec3{1, 2, 3}));
  EXPECT_EQ(e.find("Marker"), nullptr);  // inactive
  EXPECT_EQ(e.find_any("Marker")->parent(), h);
}

TEST(SceneData, BadDataIsRefusedWithAnErrorNamingFileObjectAndField) {
  register_test_classes();
  // Each case spoils a fresh copy of the good document. expected is the whole message, so its
  // wording and the order of its parts are fixed by this table.
  struct Case {
    const char* what;
    std::function<void(json&)> damage;
    const char* expected;
  };
  const Case cases[] = {
      {"unknown class", [](json& d) { d["objects"][1]["components"][0]["class"] = "Nope"; },
       "t.json: object \"Pointer\" (id \"p\"): component \"Nope\": unknown class \"Nope\""},
      {"unknown field", [](json& d) { d["objects"][1]["components"][0]["fields"]["Nope"] = 1; },
       "t.json: object \"Pointer\" (id \"p\"): component \"Pointer\": field \"Nope\": no such field in Pointer"},
      {"wrong type", [](json& d) { d["objects"][0]["components"][0]["fields"]["Count"] = "three"; },
       "t.json: object \"Holder\" (id \"h\"): component \"Holder\": field \"Count\": expected a whole number, got a text"},
      {"nested wrong type",
       [](json& d) { d["objects"][0]["components"][0]["fields"]["Entries"][1]["Instruction"] = 5; },
       "t.json: object \"Holder\" (id \"h\"): component \"Holder\": field \"Entries[1].Instruction\": expected a text, got a number"},
      {"dangling reference", [](json& d) { d["objects"][0]["components"][0]["fields"]["Other"] = "ghost"; },
       "t.json: object \"Holder\" (id \"h\"): component \"Holder\": field \"Other\": no object with id \"ghost\""},
      {"component reference to an object without it",
       [](json& d) { d["objects"][1]["components"][0]["fields"]["Target"] = "p"; },
       "t.json: object \"Pointer\" (id \"p\"): component \"Pointer\": field \"Target\": object \"Pointer\" has no component of the kind this field needs"},
      {"unknown enum value", [](json& d) { d["objects"][0]["components"][0]["fields"]["M"] = "Maybe"; },
       "t.json: object \"Holder\" (id \"h\"): component \"Holder\": field \"M\": unknown value \"Maybe\""},
      {"missing asset", [](json& d) { d["objects"][0]["components"][0]["fields"]["Mat"] = "gold"; },
       "t.json: object \"Holder\" (id \"h\"): component \"Holder\": field \"Mat\": no asset with id \"gold\""},
      {"layer past 31", [](json& d) { d["objects"][0]["components"][0]["fields"]["Blocks"] = json::array({8, 32}); },
       "t.json: object \"Holder\" (id \"h\"): component \"Holder\": field \"Blocks\": layers are numbers 0 to 31"},
      {"layer not a whole number",
       [](json& d) { d["objects"][0]["components"][0]["fields"]["Blocks"] = json::array({"8"}); },
       "t.json: object \"Holder\" (id \"h\"): component \"Holder\": field \"Blocks\": layers are numbers 0 to 31"},
      {"negative layer mask", [](json& d) { d["objects"][0]["components"][0]["fields"]["Bits"] = -1; },
       "t.json: object \"Holder\" (id \"h\"): component \"Holder\": field \"Bits\": expected a bit mask from 0 to "
       "4294967295 or a list of layers"},
      {"layer mask past 32 bits", [](json& d) { d["objects"][0]["components"][0]["fields"]["Bits"] = 4294967296u; },
       "t.json: object \"Holder\" (id \"h\"): component \"Holder\": field \"Bits\": expected a bit mask from 0 to "
       "4294967295 or a list of layers"},
      {"duplicate id", [](json& d) { d["objects"][1]["id"] = "h"; },
       "t.json: object \"Pointer\" (id \"h\"): id \"h\" is used twice"},
      {"name that is not a text", [](json& d) { d["objects"][1]["name"] = 5; },
       "t.json: object \"p\" (id \"p\"): field \"name\": expected a text, got a number"},
      {"enum number that names no value", [](json& d) { d["objects"][0]["components"][0]["fields"]["M"] = 7; },
       "t.json: object \"Holder\" (id \"h\"): component \"Holder\": field \"M\": 7 names no value of this field"},
      {"negative enum number", [](json& d) { d["objects"][0]["components"][0]["fields"]["M"] = -1; },
       "t.json: object \"Holder\" (id \"h\"): component \"Holder\": field \"M\": -1 names no value of this field"},
      {"dangling parent", [](json& d) { d["objects"][1]["parent"] = "ghost"; },
       "t.json: object \"Pointer\" (id \"p\"): field \"parent\": no object with id \"ghost\""},
      {"parent of itself", [](json& d) { d["objects"][1]["parent"] = "p"; },
       "t.json: object \"Pointer\" (id \"p\"): field \"parent\": the parent links make a cycle"},
      {"unknown key on an object", [](json& d) { d["objects"][1]["colour"] = 1; },
       "t.json: object \"Pointer\" (id \"p\"): unknown key \"colour\""},
      {"id that is not a text", [](json& d) { d["objects"][1]["id"] = 5; },
       "t.json: object \"Pointer\": every object needs a text \"id\""},
      {"unknown key before a missing id",
       [](json& d) {
         // With the id gone the message can point to the object only by its name. Unknown keys are
         // looked for before the id is required, so "x" is reported and the missing id is not.
         d["objects"][1].erase("id");
         d["objects"][1]["x"] = 1;
       },
       "t.json: object \"Pointer\": unknown key \"x\""},
      {"two bad values: the first in reading order",
       [](json& d) {
         // "active" is checked ahead of "position", whatever order the two were set in here, so
         // only its error is reported.
         d["objects"][1]["position"] = "up";
         d["objects"][1]["active"] = 3;
       },
       "t.json: object \"Pointer\" (id \"p\"): field \"active\": expected true or false, got a number"},
      {"children that are not a list", [](json& d) { d["objects"][1]["children"] = 3; },
       "t.json: object \"Pointer\" (id \"p\"): \"children\" must be a list"},
      {"parent that is not a text", [](json& d) { d["objects"][1]["parent"] = 5; },
       "t.json: object \"Pointer\" (id \"p\"): \"parent\" must be an object id"},
      {"parent on a nested object", [](json& d) { d["objects"][0]["children"][0]["parent"] = "p"; },
       "t.json: object \"Marker\" (id \"m1\"): a nested object takes its parent from where it stands"},
      {"parent cycle through a nested object",
       [](json& d) {
         // Renaming p to q also leaves Holder's "Other": "p" pointing at nothing. The cycle is
         // reported instead, so parent links have to be settled before field references.
         d["objects"][0]["parent"] = "q";  // h -> q -> m1 -> h, m1 nested in h
         d["objects"][1]["id"] = "q";
         d["objects"][1]["parent"] = "m1";
       },
       "t.json: object \"Holder\" (id \"h\"): field \"parent\": the parent links make a cycle"},
  };
  for (const auto& c : cases) {
    json doc = good_scene();
    c.damage(doc);
    Engine e;
    std::string error;
    EXPECT_FALSE(build_into(e, doc, error)) << c.what;
    EXPECT_EQ(error, c.expected) << c.what;
    EXPECT_EQ(e.find("Holder"), nullptr) << c.what << ": nothing of a refused scene is kept";
  }
}

TEST(SceneData, ASyntaxErrorInAFileIsLoggedWithTheFileName) {
  auto path = std::filesystem::temp_directory_path() / "rw_bad_scene.json";
  // The unnamed stream closes at the end of this statement, so the text is written out before the
  // load reads it.
  std::ofstream(path) << "{\"objects\": [ {\"id\": ";
  Engine e;
  e.add_scene(make_file_scene("Bad", path));
  LogCapture log;
  EXPECT_FALSE(e.load_scene_now(0));
  auto errors = log.texts(LogLevel::Error);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find(path.string() + ": syntax error"), std::string::npos) << errors[0];
  std::filesystem::remove(path);
}

TEST(SceneData, TextThatCannotBeReadIsRefusedNamingTheObjectAndFieldWhereItStops) {
  register_test_classes();
  struct Case {
    const char* what;
    const char* text;
    const char* expected;
  };
  // 1e400, -1e999 and 2e308 are well-formed JSON but lie past the largest double, about 1.8e308,
  // so they get their own message rather than a syntax error. The place is told from what has been
  // read so far: name and id, the id standing in for a missing name, or the object's position when
  // neither has been seen.
  const Case cases[] = {
      {"number beyond a double in a field",
       R"({"objects": [{"id": "h", "name": "Holder", "components": [{"class": "Holder", "fields": {"Speed": 1e400}}]}]})",
       "t.json: object \"Holder\" (id \"h\"): component \"Holder\": field \"Speed\": number too large for a double: 1e400"},
      {"number beyond a double in a list of a nested object",
       R"({"objects": [{"id": "a", "children": [{"id": "b", "name": "B", "position": [0, -1e999, 0]}]}]})",
       "t.json: object \"B\" (id \"b\"): field \"position[1]\": number too large for a double: -1e999"},
      {"number beyond a double in a record list",
       R"({"objects": [{"id": "h", "components": [{"class": "Holder", "fields": {"Entries": [{}, {"Instruction": 2e308}]}}]}]})",
       "t.json: object \"h\" (id \"h\"): component \"Holder\": field \"Entries[1].Instruction\": number too large for a double: 2e308"},
      {"number beyond a double in an asset",
       R"({"assets": {"materials": {"road": {"tiling": [1e400, 1]}}}, "objects": []})",
       "t.json: asset \"road\": field \"tiling[0]\": number too large for a double: 1e400"},
      {"number beyond a double in an object without id or name yet",
       R"({"objects": [{"layer": 1e400}]})",
       "t.json: object at position 0: field \"layer\": number too large for a double: 1e400"},
      {"syntax error inside a component",
       R"({"objects": [{"id": "h", "name": "Holder", "components": [{"class": "Holder", "fields": {"Count": 3,, }}]}]})",
       "t.json: syntax error: parse error at line 1, column 101: syntax error while parsing object key - unexpected ','; "
       "expected string literal (in object \"Holder\" (id \"h\"): component \"Holder\")"},
      {"text cut short",
       R"({"objects": [{"id": "h", "name": "Holder", "tag": "Gam)",
       "t.json: syntax error: parse error at line 1, column 55: syntax error while parsing value - invalid string: "
       "missing closing quote; last read: '\"Gam' (in object \"Holder\" (id \"h\"): field \"tag\")"},
      {"bytes that are not UTF-8", "{\"objects\": [{\"id\": \"\xff\"}]}",
       "t.json: syntax error: parse error at line 1, column 22: syntax error while parsing value - invalid string: "
       "ill-formed UTF-8 byte; last read: '\"\xff' (in object at position 0: field \"id\")"},
  };
  for (const auto& c : cases) {
    json doc;
    std::string error;
    EXPECT_FALSE(parse_scene_text(c.text, "t.json", doc, error)) << c.what;
    EXPECT_EQ(error, c.expected) << c.what;
    // The check goes by the same rules and returns the message, empty when there is none, so the
    // two must agree word for word.
    EXPECT_EQ(check_scene_text(c.text, "t.json"), c.expected) << c.what;
  }
}

TEST(SceneData, ANumberBeyondADoubleInTheBackgroundLoadFailsTheLoadWithItsPlace) {
  register_test_classes();
  TempFolder dir;
  const auto file = dir.path / "huge.json";
  write_text(file, R"({"objects": [{"id": "h", "components": [{"class": "Holder", "fields": {"Speed": 1e400}}]}]})");
  Engine e;
  e.add_scene({"Start", [](Engine& en) { return en.create_object("Start") != nullptr; }, nullptr});
  e.add_scene(make_file_scene("Huge", file));
  e.load_scene_now(0);
  LogCapture log;
  auto load = e.load_scene_async(1);
  // Steps until the load ends either way; the cap of 10 frames turns a load that never ends into a
  // failure instead of a hang.
  for (int i = 0; i < 10 && !load->is_done() && !load->failed(); ++i) e.step(0.02f);
  const std::string expected =
      file.string() + ": object \"h\" (id \"h\"): component \"Holder\": field \"Speed\": number too large for a double: 1e400";
  EXPECT_TRUE(log.contains(LogLevel::Error, expected));
  EXPECT_TRUE(load->is_done() || load->failed()) << "the load ends";
  EXPECT_EQ(e.find("h"), nullptr);
}

namespace {

/// `levels` objects, each the child of the one before: nested in "children"
/// or linked by "parent" fields.
json chain(int levels, bool nested) {
  json doc = {{"objects", json::array()}};
  if (nested) {
    // Builds from the inside out: for 3 levels it starts with o2, wraps it in o1 and that in o0.
    // Moving inner at each step avoids copying the whole tree again for every level, which matters
    // at 20000 levels.
    json inner = {{"id", "o" + std::to_string(levels - 1)}};
    for (int i = levels - 2; i >= 0; --i) {
      json outer = {{"id", "o" + std::to_string(i)}, {"children", json::array()}};
      outer["children"].push_back(std::move(inner));
      inner = std::move(outer);
    }
    doc["objects"].push_back(std::move(inner));
  } else {
    for (int i = 0; i < levels; ++i) {
      json o = {{"id", "o" + std::to_string(i)}};
      // o0 has no parent field and becomes the root; each later object names the one listed just
      // before it.
      if (i > 0) o["parent"] = "o" + std::to_string(i - 1);
      doc["objects"].push_back(std::move(o));
    }
  }
  return doc;
}

struct DepthCase {
  const char* what;
  int levels;
  bool nested;
  const char* expected;  // "" when the scene builds
};

class SceneDepth : public ::testing::TestWithParam<DepthCase> {};

}  // namespace

TEST_P(SceneDepth, TreesUpToTheLimitBuildAndDeeperOnesAreRefusedNamingTheFirstObjectTooDeep) {
  const DepthCase c = GetParam();
  Engine e;
  std::string error;
  EXPECT_EQ(build_into(e, chain(c.levels, c.nested), error), *c.expected == 0) << error;
  EXPECT_EQ(error, c.expected);
  if (*c.expected == 0) {
    // The chain's objects have no names, so their ids serve as names here.
    GameObject* deepest = e.find("o" + std::to_string(c.levels - 1));
    ASSERT_NE(deepest, nullptr);
    // Counts the object itself as level 1 and climbs to the root, so the deepest object of 64
    // levels gives 64.
    int depth = 1;
    for (GameObject* p = deepest->parent(); p; p = p->parent()) ++depth;
    EXPECT_EQ(depth, c.levels);
  }
}

// The limit is 64 levels, o0 to o63, and o64 is the first object past it. The chains of 20000 and
// 150000 must give the same message as one level too many, so the refusal can't depend on how deep
// the rest goes.
INSTANTIATE_TEST_SUITE_P(
    NestedAndLinked, SceneDepth,
    ::testing::Values(DepthCase{"NestedToTheLimit", kMaxSceneDepth, true, ""},
                      DepthCase{"NestedOneTooDeep", kMaxSceneDepth + 1, true,
                                "t.json: object \"o64\" (id \"o64\"): nested deeper than 64 levels"},
                      DepthCase{"Nested20000", 20000, true,
                                "t.json: object \"o64\" (id \"o64\"): nested deeper than 64 levels"},
                      DepthCase{"LinkedToTheLimit", kMaxSceneDepth, false, ""},
                      DepthCase{"LinkedOneTooDeep", kMaxSceneDepth + 1, false,
                                "t.json: object \"o64\" (id \"o64\"): field \"parent\": nested deeper than 64 levels"},
                      DepthCase{"Linked150000", 150000, false,
                                "t.json: object \"o64\" (id \"o64\"): field \"parent\": nested deeper than 64 levels"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SceneData, DepthCountsNestingAndParentLinksTogether) {
  // o0 holds o1..o39 nested; "top" links to o39 and holds 25 more levels: 65.
  json doc = chain(40, true);
  json top = {{"id", "top"}, {"parent", "o39"}};
  // at points into top and moves down to each new child, so top must be finished before it is
  // copied into doc; later growth through at would not reach the copy.
  json* at = &top;
  for (int i = 0; i < 25; ++i) {
    (*at)["children"] = json::array({{{"id", "t" + std::to_string(i)}}});
    at = &(*at)["children"][0];
  }
  doc["objects"].push_back(top);
  Engine e;
  std::string error;
  EXPECT_FALSE(build_into(e, doc, error));
  // o0 to o39 take levels 1 to 40, top is level 41 and t0 level 42, which puts t23 at level 65,
  // the first past the limit. t24 lies deeper still and is not the one named.
  EXPECT_EQ(error, "t.json: object \"t23\" (id \"t23\"): nested deeper than 64 levels");
}

TEST(SceneFile, OnlyRegularFilesUpToTheSizeLimitAreRead) {
  TempFolder dir;
  const auto fifo = dir.path / "fifo.json";
  // Opening a pipe for reading normally waits until something opens it for writing, so the reader
  // must turn it away by its kind rather than wait for its content.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto large = dir.path / "large.json";
  // The JSON text is 15 bytes, so this file is 15 over the limit; the next one has 15 spaces fewer
  // and holds exactly the limit, which is still allowed.
  write_text(large, "{\"objects\": []}" + std::string(kMaxSceneFileBytes, ' '));
  const auto at_limit = dir.path / "limit.json";
  write_text(at_limit, "{\"objects\": []}" + std::string(kMaxSceneFileBytes - 15, ' '));
  struct Case {
    std::filesystem::path file;
    std::string expected;  // "" when read
  };
  const Case cases[] = {
      {fifo, fifo.string() + ": not a regular file"},
      {"/dev/zero", "/dev/zero: not a regular file"},
      {dir.path, dir.path.string() + ": not a regular file"},
      {dir.path / "missing.json", (dir.path / "missing.json").string() + ": cannot be opened"},
      {large, large.string() + ": larger than 4 MiB, the most a scene file may be"},
      {at_limit, ""},
  };
  for (const auto& c : cases) {
    std::string text, error;
    EXPECT_EQ(read_scene_file(c.file, text, error), c.expected.empty()) << c.file;
    EXPECT_EQ(error, c.expected);
    EXPECT_EQ(check_scene_file(c.file), c.expected) << "the check reads the same way";
    // Compared with what was just read: a file that was read must match its own text, and a
    // refused or missing one must not match.
    EXPECT_EQ(scene_file_reads_as(c.file, text), c.expected.empty()) << c.file << ": found unchanged only when read";
  }
  EXPECT_FALSE(scene_file_reads_as(large, "{\"objects\": []}" + std::string(kMaxSceneFileBytes, ' ')))
      << "a file too large to read is never found unchanged, whatever it holds";
}

TEST(SceneFile, AFileReadsAsATextOnlyWhenItHoldsExactlyThatText) {
  TempFolder dir;
  // Longer than the pieces it is compared in.
  std::string big(200 * 1024, 'x');
  // Puts a changing letter at every 97th byte, so the pieces are not all alike and comparing the
  // wrong stretch of the file would show.
  for (size_t i = 0; i < big.size(); i += 97) big[i] = char('a' + i % 26);
  struct Case {
    const char* what;
    std::string file, text;
    bool same;
  };
  auto changed_at = [&](size_t at) {
    std::string t = big;
    t[at] = '#';
    return t;
  };
  // The length cases matter as much as the changed bytes: a comparison that stops at the shorter
  // of the two would take them as the same.
  const Case cases[] = {
      {"the same", big, big, true},
      {"both empty", "", "", true},
      {"the first byte differs", changed_at(0), big, false},
      {"a byte in a later piece differs", changed_at(150 * 1024), big, false},
      {"the last byte differs", changed_at(big.size() - 1), big, false},
      {"the file is longer", big + "y", big, false},
      {"the file is shorter", big.substr(0, big.size() - 1), big, false},
      {"an empty file", "", big, false},
      {"an empty text", big, "", false},
  };
  for (const Case& c : cases) {
    const auto file = dir.path / "scene.json";
    write_text(file, c.file);
    EXPECT_EQ(scene_file_reads_as(file, c.text), c.same) << c.what;
  }
}

TEST(SceneFile, AFifoAsASceneFailsTheLoadAtOnce) {
  TempFolder dir;
  const auto fifo = dir.path / "scene.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Engine e;
  e.add_scene(make_file_scene("Fifo", fifo));
  LogCapture log;
  EXPECT_FALSE(e.load_scene_now(0));
  EXPECT_TRUE(log.contains(LogLevel::Error, fifo.string() + ": not a regular file"));
}

TEST(SceneFile, ASceneListThatIsNotARegularFileIsRefused) {
  Engine e;
  std::string error;
  EXPECT_FALSE(load_scene_list(e, "/dev/zero", error));
  EXPECT_EQ(error, "/dev/zero: not a regular file");
  EXPECT_EQ(e.scene_count(), 0);
}

TEST(SceneData, ValuesOutsideTheEditorsRangeLoadWithAWarningNamingFileObjectAndField) {
  register_test_classes();
  struct Case {
    const char* what;
    json fields;
    std::vector<std::string> expected;
  };
  const std::string at = "t.json: object \"L\" (id \"l\"): component \"Limited\": ";
  // Values on a limit pass: 0 for Volume, 1 and 100 for Percent. Within a list each bad record
  // gets its own warning, in order, and the good one between them, with 50, gets none.
  const Case cases[] = {
      {"both ends of each range", {{"Volume", 0}, {"Bands", {{{"Percent", 1}}, {{"Percent", 100}}}}}, {}},
      {"a fraction above the range", {{"Volume", 1.5}}, {at + "field \"Volume\": 1.5 is outside the editor's range 0 to 1"}},
      {"a negative number", {{"Volume", -2}}, {at + "field \"Volume\": -2 is outside the editor's range 0 to 1"}},
      {"records in a list, each by its position",
       {{"Bands", {{{"Percent", 0}}, {{"Percent", 50}}, {{"Percent", 101}}}}},
       {at + "field \"Bands[0].Percent\": 0 is outside the editor's range 1 to 100",
        at + "field \"Bands[2].Percent\": 101 is outside the editor's range 1 to 100"}},
  };
  for (const auto& c : cases) {
    Engine e;
    std::vector<std::string> warnings;
    std::string error;
    bool ok = false;
    const json doc = limited_scene(c.fields);
    e.add_scene({"T", [&](Engine& en) { return ok = build_scene(en, doc, "t.json", error, &warnings); }, nullptr});
    e.load_scene_now(0);
    EXPECT_TRUE(ok) << c.what << ": " << error;
    EXPECT_EQ(warnings, c.expected) << c.what;
    ASSERT_NE(e.find("L"), nullptr) << c.what << ": the scene loads all the same";
    if (c.expected.empty()) continue;
    // Without a list to take them, the warnings go to the log.
    LogCapture log;
    EXPECT_EQ(check_scene_text(doc.dump(), "t.json"), "");
    EXPECT_EQ(log.texts(LogLevel::Warning), c.expected) << c.what;
  }
}

TEST(SceneData, SceneListPositionsOutsideTheListAreRefused) {
  register_test_classes();
  struct Case {
    int next;
    const char* expected;  // "" when the scene builds
  };
  const std::string at = "t.json: object \"L\" (id \"l\"): component \"Limited\": field \"Next\": ";
  const Case cases[] = {{0, ""},
                        {2, ""},
                        {3, "scene-list position 3 is not in the scene list (0 to 2)"},
                        {99, "scene-list position 99 is not in the scene list (0 to 2)"},
                        {-1, "scene-list position -1 is not in the scene list (0 to 2)"}};
  for (const auto& c : cases) {
    Engine e;
    // Two scenes here and the one build_into adds make a list of three, so 0 to 2 are valid and 3
    // is the first refused.
    e.add_scene({"A", [](Engine&) { return true; }, nullptr});
    e.add_scene({"B", [](Engine&) { return true; }, nullptr});
    std::string error;
    const bool refused = *c.expected != 0;
    EXPECT_EQ(build_into(e, limited_scene({{"Next", c.next}}), error), !refused) << c.next;
    EXPECT_EQ(error, refused ? at + c.expected : "") << c.next;
    // The check knows the list only when told its length.
    const std::string text = limited_scene({{"Next", c.next}}).dump();
    EXPECT_EQ(check_scene_text(text, "t.json", 3), refused ? at + c.expected : "") << c.next;
    // Without the length even 99 and -1 pass, since there is no list to hold them against.
    EXPECT_EQ(check_scene_text(text, "t.json"), "") << c.next;
  }
}

TEST(SceneData, AnErrorDeepInNestedListsShowsAShortenedFieldPath) {
  // 100000 open lists and then a letter that can't begin a value: the error lies at the bottom of
  // the nesting, where the full path would run to some 300000 characters.
  const std::string text = R"({"objects": [{"id": "h", "position": )" + std::string(100000, '[') + "x";
  json doc;
  std::string error;
  ASSERT_FALSE(parse_scene_text(text, "t.json", doc, error));
  std::string path = "position";
  // "position" is 8 characters and each "[0]" adds 3: 64 of them make exactly 200 and the 65th
  // makes 203, after which the dots stand for the rest.
  for (int i = 0; i < 65; ++i) path += "[0]";  // shown up to 200 characters
  const std::string tail = "(in object \"h\" (id \"h\"): field \"" + path + "...\")";
  ASSERT_GE(error.size(), tail.size());
  // Only the two ends of the message are compared, because the library's own words stand between
  // them.
  EXPECT_EQ(error.substr(error.size() - tail.size()), tail);
  EXPECT_EQ(error.rfind("t.json: syntax error: ", 0), 0u) << error;
}

namespace {

/// What a built scene holds, as text: every object with its place and the
/// Holder's fields, so two builds can be compared whole.
std::string describe_scene(Engine& e) {
  std::ostringstream s;
  // Objects come in the engine's order and empty references show as "-", so two builds are alike
  // only if order, tree and links agree.
  for (GameObject* o : e.objects()) {
    const Vec3 p = o->transform().local_position();
    s << o->name() << " under " << (o->parent() ? o->parent()->name() : "-") << " at " << p.x << "," << p.y << ","
      << p.z << (o->active_self() ? "" : " inactive");
    if (auto* h = o->get_component<Holder>()) {
      s << " Count " << h->Count << " Speed " << h->Speed << " Other " << (h->Other ? h->Other->name() : "-")
        << " Mat " << (h->Mat ? h->Mat->texture : "-") << " Entries";
      for (const Entry& entry : h->Entries)
        s << " [" << (entry.Marker ? entry.Marker->name() : "-") << " " << entry.Instruction << "]";
    }
    s << "\n";
  }
  return s.str();
}

/// Loads scene 1 (a file scene) directly or in the background; false when it failed.
bool load_file_scene(Engine& e, bool background) {
  LogCapture quiet;
  if (!background) return e.load_scene_now(1);
  auto load = e.load_scene_async(1);
  // At most 20 frames, so a load that never ends returns false instead of hanging. The extra step
  // after the loop runs one more frame before the result is looked at.
  for (int i = 0; i < 20 && !load->is_done() && !load->failed(); ++i) e.step(0.02f);
  e.step(0.02f);
  // Done alone isn't enough: Holder must be there too, so the scene's objects have really arrived.
  // The callers go back to scene 0 first, which has no Holder, so one from an earlier load can't
  // pass for it.
  return load->is_done() && !load->failed() && e.find("Holder") != nullptr;
}

}  // namespace

TEST(SceneData, AFileSceneLoadedAgainIsBuiltAlikeAndAChangedFileIsReadAfresh) {
  register_test_classes();
  struct Case {
    const char* what;
    bool background;
  };
  for (const Case c : {Case{"direct loads", false}, Case{"background loads", true}}) {
    // Folder and engine are new for each way of loading, so nothing kept from the direct loads can
    // help the background ones.
    TempFolder dir;
    const auto file = dir.path / "scene.json";
    write_text(file, good_scene().dump());
    Engine e;
    e.add_scene({"Start", [](Engine& en) { return en.create_object("Start") != nullptr; }, nullptr});
    e.add_scene(make_file_scene("T", file));
    ASSERT_TRUE(load_file_scene(e, c.background)) << c.what;
    const std::string first = describe_scene(e);
    // Makes sure the description holds real content; otherwise the comparisons below could match
    // two empty scenes.
    ASSERT_NE(first.find("Holder under - at 1,2,3 Count 3 Speed 1.5 Other Pointer Mat Asphalt"), std::string::npos)
        << first;
    // Going back to the start scene clears the objects, so whatever is found next comes from the
    // new load. The same is done before each load below.
    e.load_scene_now(0);
    ASSERT_TRUE(load_file_scene(e, c.background)) << c.what;
    EXPECT_EQ(describe_scene(e), first) << c.what << ": the same file builds the same objects";

    json changed = good_scene();
    changed["objects"][0]["components"][0]["fields"]["Count"] = 7;
    changed["objects"][0]["position"] = {9, 8, 7};
    // New objects and a new tree: nothing of the objects listed before holds.
    changed["objects"][1]["name"] = "Renamed";
    // "parent" takes an id: the object now called Renamed still has the id p, so Late ends up
    // under Renamed.
    changed["objects"].push_back({{"id", "late"}, {"name", "Late"}, {"parent", "p"}});
    write_text(file, changed.dump());
    e.load_scene_now(0);
    ASSERT_TRUE(load_file_scene(e, c.background)) << c.what;
    EXPECT_NE(describe_scene(e).find("Holder under - at 9,8,7 Count 7 "), std::string::npos)
        << c.what << ": an edited file is read again\n" << describe_scene(e);
    EXPECT_NE(describe_scene(e).find("Late under Renamed at 0,0,0"), std::string::npos)
        << c.what << ": its new objects are built\n" << describe_scene(e);
    e.load_scene_now(0);
    ASSERT_TRUE(load_file_scene(e, c.background)) << c.what;
    EXPECT_NE(describe_scene(e).find("Late under Renamed at 0,0,0"), std::string::npos)
        << c.what << ": and built again from what was kept\n" << describe_scene(e);

    // Cut off after the opening bracket. What was kept from the last good load must not be used in
    // place of the damaged file.
    write_text(file, "{\"objects\": [");
    e.load_scene_now(0);
    EXPECT_FALSE(load_file_scene(e, c.background)) << c.what << ": a file damaged since is refused";
    EXPECT_EQ(e.find("Holder"), nullptr) << c.what;
    write_text(file, good_scene().dump());
    e.load_scene_now(0);
    ASSERT_TRUE(load_file_scene(e, c.background)) << c.what;
    EXPECT_EQ(describe_scene(e), first) << c.what << ": mended, it builds as at first";
  }
}

TEST(SceneData, AFileSceneBuiltAgainFromWhatWasKeptWarnsAgainAndLinksItsNewObjects) {
  register_test_classes();
  TempFolder dir;
  const auto file = dir.path / "scene.json";
  json doc = good_scene();
  doc["objects"][1]["components"][0]["enabled"] = false;
  doc["objects"].push_back(limited_scene({{"Volume", 1.5}})["objects"][0]);
  write_text(file, doc.dump());
  Engine e;
  e.add_scene({"Start", [](Engine& en) { return en.create_object("Start") != nullptr; }, nullptr});
  e.add_scene(make_file_scene("T", file));
  const std::string warning = file.string() +
                              ": object \"L\" (id \"l\"): component \"Limited\": field \"Volume\": 1.5 is outside "
                              "the editor's range 0 to 1";
  for (int load = 0; load < 3; ++load) {
    // A new capture for each load, so every round must bring its warning exactly once.
    LogCapture log;
    ASSERT_TRUE(e.load_scene_now(1)) << load;
    EXPECT_EQ(log.texts(LogLevel::Warning), std::vector<std::string>{warning}) << load;
    GameObject* holder = e.find("Holder");
    GameObject* pointer = e.find("Pointer");
    ASSERT_TRUE(holder && pointer) << load;
    auto* h = holder->get_component<Holder>();
    auto* p = pointer->get_component<Pointer>();
    // References reach the objects of this load, not those of the one before.
    EXPECT_EQ(h->Other.get(), pointer) << load;
    EXPECT_EQ(p->Target.get(), h) << load;
    EXPECT_FALSE(p->enabled()) << load;
    ASSERT_EQ(h->Entries.size(), 2u) << load;
    GameObject* marker = h->Entries[0].Marker.get();
    ASSERT_NE(marker, nullptr) << load;
    EXPECT_EQ(marker->name(), "Marker") << load;
    EXPECT_EQ(marker->parent(), holder) << load;
    EXPECT_FALSE(marker->active_self()) << load;
    EXPECT_EQ(holder->tag(), "GameController") << load;
    e.load_scene_now(0);
  }
}

namespace {

/// Same types and values throughout, numbers to the bit.
bool same_json(const json& a, const json& b) {
  // Types come first because the library's == takes the integer 1 and the float 1.0 as equal.
  if (a.type() != b.type()) return false;
  if (a.is_number_float()) {
    const double x = a.get<double>(), y = b.get<double>();
    // By bits, since == would take -0.0 and 0.0 as the same.
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  if (a.is_array() || a.is_object()) {
    if (a.size() != b.size()) return false;
    // Sizes are known to be equal, so both iterators end together. key() may be called on an
    // object's iterators only, hence the is_object test in front of it.
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
      if ((a.is_object() && i.key() != j.key()) || !same_json(*i, *j)) return false;
    return true;
  }
  return a == b;
}

}  // namespace

TEST(SceneData, SceneTextIsReadAsTheJsonLibraryReadsIt) {
  // The edges of what the library accepts. 18446744073709551615 is the largest unsigned 64-bit
  // integer and the next number up becomes a double, as does the one below -9223372036854775808;
  // 1e-400 rounds to zero. The last text needs its length of 19, which is 10 for the object, 1 for
  // the NUL and 8 for the rest, or the string would end at the NUL and never hold what follows.
  std::vector<std::string> texts = {
      R"({"objects": [], "name": "A", "b": true, "c": false, "d": null, "e": {}, "f": [[], [{}]]})",
      " \t\r\n[1, -1, 0, -0, 18446744073709551615, 18446744073709551616, -9223372036854775808,"
      " -9223372036854775809, 123456789012345678, 1234567890123456789]\n",
      "[0.1, -0.0, 0.0, 1e22, 1e23, 1E+2, 2.5e-3, 25e-3, 4.9e-324, 1e-400, 0.30000000000000004,"
      " 123456789012345.6, 1234567890123456.7, 9007199254740993.0, 1.7976931348623157e308, 0.000001234,"
      " 100000000000000000000000.5, 3.14159265358979323846, 1.5e-22, 1.5e-23, 7e0]",
      R"(["plain", "", "esc \" \\ \/ \b \f \n \r \t", "\u00e9\u20ac\ud83d\ude00", "caf\u00E9"])",
      "[\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xed\x9f\xbf \xf4\x8f\xbf\xbf\"]",
      R"({"k": 1, "k": 2, "a": {"k": [1]}, "a": 3})",  // a repeated key keeps the last value
      "\xef\xbb\xbf{\"bom\": 1}",
      std::string("{\"nul\": 1}\0trailing", 19),
  };
  // Numbers of every size and precision, as editors write them.
  std::uint64_t seed = 12345;
  std::string numbers = "[";
  for (int i = 0; i < 3000; ++i) {
    // The product wraps at 64 bits, which is defined for unsigned numbers. With a fixed start the
    // same 3000 numbers come in every run, so a failure repeats.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // The top 53 bits, as many as a double holds, give a fraction from 0 up to but not including
    // 1, which is scaled by a power of ten from -20 to 19.
    const double v = static_cast<double>(seed >> 11) / static_cast<double>(1ull << 53) * std::pow(10.0, i % 40 - 20);
    char buf[64];
    // Turns through general, fixed and exponent notation with a precision of 1 to 18, every odd
    // number negative. The longest, in fixed notation, comes to about 40 characters and fits the
    // buffer of 64.
    std::snprintf(buf, sizeof buf, i % 3 == 0 ? "%.*g" : i % 3 == 1 ? "%.*f" : "%.*e", 1 + i % 18, i % 2 ? -v : v);
    numbers += (i ? "," : "") + std::string(buf);
  }
  texts.push_back(numbers + "]");
  for (const std::string& text : texts) {
    json doc;
    std::string error;
    ASSERT_TRUE(parse_scene_text(text, "t.json", doc, error)) << text << "\n" << error;
    EXPECT_TRUE(same_json(doc, json::parse(text))) << text << "\n" << doc.dump();
  }
}

TEST(SceneData, SceneTextTheJsonLibraryRefusesIsRefusedInItsWords) {
  // Broken numbers, words, lists, objects and escapes, and among them bytes that aren't valid
  // UTF-8: an overlong form, a surrogate, a code point past U+10FFFF and a sequence cut short.
  const std::string texts[] = {
      "", "[01]", "[1.]", "[-]", "[1e]", "[.5]", "[+1]", "[tru]", "[nul]", "[1,]", "{\"a\" 1}", "{\"a\": 1,}",
      "{a: 1}", "[\"a\x01\"]", "[\"\\x\"]", "[\"\\u12\"]", "[\"\\ud800\"]", "[\"\xc0\xaf\"]",
      "[\"\xed\xa0\x80\"]", "[\"\xf4\x90\x80\x80\"]", "[\"\xe2\x82\"]", "[\"open", "[1] [2]", "[1]]",
      "{\"a\": [1}", "// note\n[]",
  };
  for (const std::string& text : texts) {
    json doc;
    std::string error;
    EXPECT_FALSE(parse_scene_text(text, "t.json", doc, error)) << text;
    std::string library;
    try {
      json::parse(text);
    } catch (const json::parse_error& e) {
      // what() starts with the exception's name and number in brackets; the words to compare begin
      // after the first "] ".
      library = std::string(e.what()).substr(std::string(e.what()).find("] ") + 2);
    }
    ASSERT_FALSE(library.empty()) << text;
    // A prefix only, since the scene reader can add the place in the scene after the library's
    // words.
    EXPECT_EQ(error.rfind("t.json: syntax error: " + library, 0), 0u) << text << "\n" << error;
  }
  json doc;
  std::string error;
  // 1e999 is correct JSON syntax, so this refusal comes without the words "syntax error"; the
  // library reports it as a different kind of exception from the one caught above.
  EXPECT_FALSE(parse_scene_text(R"({"objects": [{"id": "h", "position": [1e999]}]})", "t.json", doc, error));
  EXPECT_EQ(error, "t.json: object \"h\" (id \"h\"): field \"position[0]\": number too large for a double: 1e999");
}
