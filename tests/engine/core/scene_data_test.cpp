#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/field_readers.h"
#include "engine/layer_mask.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/scene_data.h"

using namespace rw;
using nlohmann::json;

namespace {

enum class Mode { Off = 0, On = 1 };

struct Entry {
  Ref<GameObject> Marker;
  std::string Instruction;
  static void reflect(RecordBuilder<Entry>& r) {
    r.field("Marker", &Entry::Marker).field("Instruction", &Entry::Instruction);
  }
};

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

struct Pointer : Component {
  Ref<Holder> Target;
  static void reflect(ClassBuilder<Pointer>& c) { c.field("Target", &Pointer::Target); }
};

void register_test_classes() {
  register_class<Holder>("Holder");
  register_class<Pointer>("Pointer");
}

json good_scene() {
  return json::parse(R"({
    "name": "T",
    "assets": {"materials": {"road": {"color": "#ff0000", "texture": "Asphalt"}}},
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
  e.add_scene({"T", [&](Engine& en) { return ok = build_scene(en, doc, "t.json", error); }, nullptr});
  LogCapture quiet;
  e.load_scene_now(e.scene_count() - 1);
  return ok;
}

}  // namespace

template <>
struct rw::EnumNames<Mode> {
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
  EXPECT_EQ(holder->Entries[0].Marker.get(), e.find_any("Marker"));
  EXPECT_EQ(holder->Entries[0].Instruction, "Drive");
  EXPECT_FALSE(holder->Entries[1].Marker);
  EXPECT_EQ(holder->Other.get(), e.find("Pointer"));
  ASSERT_TRUE(holder->Mat);
  EXPECT_EQ(holder->Mat->texture, "Asphalt");
  EXPECT_EQ(holder->Blocks.bits, (1u << 0) | (1u << 8) | (1u << 31));
  EXPECT_TRUE(holder->Blocks.contains(8));
  EXPECT_FALSE(holder->Blocks.contains(9));
  EXPECT_EQ(holder->Bits.bits, 0xFFFFFFFFu);
  EXPECT_EQ(e.find("Pointer")->get_component<Pointer>()->Target.get(), holder);
  EXPECT_EQ(h->tag(), "GameController");
  EXPECT_EQ(h->transform().position(), (Vec3{1, 2, 3}));
  EXPECT_EQ(e.find("Marker"), nullptr);  // inactive
  EXPECT_EQ(e.find_any("Marker")->parent(), h);
}

TEST(SceneData, BadDataIsRefusedWithAnErrorNamingFileObjectAndField) {
  register_test_classes();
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
