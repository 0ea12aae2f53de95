#include "engine/scene_data.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/log.h"
#include "engine/registry.h"

namespace rw {
namespace {

using json = nlohmann::json;

struct FlatObject {
  const json* data;
  std::string id;
  std::string parent_id;
  GameObject* object = nullptr;
};

class SceneBuilder : public LoadContext {
 public:
  SceneBuilder(Engine& engine, std::string source) : engine_(engine), source_(std::move(source)) {}

  GameObject* object_by_id(const std::string& id) override {
    auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : it->second;
  }
  std::shared_ptr<Material> material(const std::string& id) override { return find(materials_, id); }
  std::shared_ptr<AudioClip> clip(const std::string& id) override { return find(clips_, id); }
  std::shared_ptr<Sprite> sprite(const std::string& id) override { return find(sprites_, id); }

  bool build(const json& doc, std::string& error) {
    try {
      if (!doc.is_object()) fail("a scene file holds an object with \"objects\"");
      for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "name" && it.key() != "assets" && it.key() != "objects")
          fail("unknown key \"" + it.key() + "\" at the top of the scene");
      if (doc.contains("assets")) read_assets(doc["assets"]);
      if (!doc.contains("objects") || !doc["objects"].is_array()) fail("\"objects\" must be a list");
      for (const auto& o : doc["objects"]) flatten(o, "");
      create_objects();
      add_components();
      return true;
    } catch (const SceneDataError& e) {
      error = source_ + ": " + where_ + e.what();
      return false;
    }
  }

 private:
  template <class T>
  static std::shared_ptr<T> find(const std::map<std::string, std::shared_ptr<T>>& m, const std::string& id) {
    auto it = m.find(id);
    return it == m.end() ? nullptr : it->second;
  }

  void read_assets(const json& a) {
    if (!a.is_object()) fail("\"assets\" must be an object");
    for (auto it = a.begin(); it != a.end(); ++it) {
      const std::string& kind = it.key();
      if (!it.value().is_object()) fail("assets \"" + kind + "\" must be an object of id: asset");
      for (auto e = it.value().begin(); e != it.value().end(); ++e) {
        where_ = "asset \"" + e.key() + "\": ";
        const json& v = e.value();
        if (!v.is_object()) fail("an asset is an object");
        if (kind == "materials") {
          auto m = std::make_shared<Material>();
          m->id = e.key();
          for (auto f = v.begin(); f != v.end(); ++f) {
            const std::string& k = f.key();
            try {
              if (k == "color") read_value(m->color, f.value(), *this);
              else if (k == "texture") read_value(m->texture, f.value(), *this);
              else if (k == "tiling") read_value(m->tiling, f.value(), *this);
              else if (k == "offset") read_value(m->offset, f.value(), *this);
              else if (k == "emissive") read_value(m->emissive, f.value(), *this);
              else fail("no such field");
            } catch (const SceneDataError& err) {
              throw SceneDataError(detail::with_context(k, err.what()));
            }
          }
          materials_[e.key()] = m;
        } else if (kind == "clips") {
          auto c = std::make_shared<AudioClip>();
          c->id = e.key();
          for (auto f = v.begin(); f != v.end(); ++f) {
            const std::string& k = f.key();
            try {
              if (k == "sound") read_value(c->sound, f.value(), *this);
              else if (k == "length") read_value(c->length_s, f.value(), *this);
              else if (k == "loop") read_value(c->loop, f.value(), *this);
              else fail("no such field");
            } catch (const SceneDataError& err) {
              throw SceneDataError(detail::with_context(k, err.what()));
            }
          }
          clips_[e.key()] = c;
        } else if (kind == "sprites") {
          auto s = std::make_shared<Sprite>();
          s->id = e.key();
          for (auto f = v.begin(); f != v.end(); ++f) {
            const std::string& k = f.key();
            try {
              if (k == "image") read_value(s->image, f.value(), *this);
              else if (k == "color") read_value(s->color, f.value(), *this);
              else fail("no such field");
            } catch (const SceneDataError& err) {
              throw SceneDataError(detail::with_context(k, err.what()));
            }
          }
          sprites_[e.key()] = s;
        } else {
          where_.clear();
          fail("unknown asset kind \"" + kind + "\" (materials, clips, sprites)");
        }
      }
    }
    where_.clear();
  }

  void flatten(const json& o, const std::string& parent_id) {
    if (!o.is_object()) fail("each entry of \"objects\" is an object");
    static const char* keys[] = {"id", "name", "tag", "layer", "active", "parent", "position",
                                 "rotation", "scale", "components", "children"};
    std::string id = o.contains("id") && o["id"].is_string() ? o["id"].get<std::string>() : "";
    std::string name = o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : id;
    where_ = "object \"" + name + "\"" + (id.empty() ? "" : " (id \"" + id + "\")") + ": ";
    for (auto it = o.begin(); it != o.end(); ++it) {
      bool known = false;
      for (const char* k : keys) known = known || it.key() == k;
      if (!known) fail("unknown key \"" + it.key() + "\"");
    }
    if (id.empty()) fail("every object needs a text \"id\"");
    if (ids_seen_.count(id)) fail("id \"" + id + "\" is used twice");
    ids_seen_.insert({id, true});
    std::string parent = parent_id;
    if (o.contains("parent") && !o["parent"].is_null()) {
      if (!o["parent"].is_string()) fail("\"parent\" must be an object id");
      if (!parent_id.empty()) fail("a nested object takes its parent from where it stands");
      parent = o["parent"].get<std::string>();
    }
    flat_.push_back({&o, id, parent});
    if (o.contains("children")) {
      if (!o["children"].is_array()) fail("\"children\" must be a list");
      for (const auto& c : o["children"]) flatten(c, id);
    }
  }

  void create_objects() {
    for (auto& f : flat_) {
      const json& o = *f.data;
      std::string name = o.contains("name") ? o["name"].get<std::string>() : f.id;
      where_ = "object \"" + name + "\" (id \"" + f.id + "\"): ";
      GameObject* g = engine_.create_object(name);
      f.object = g;
      ids_[f.id] = g;
      auto get = [&](const char* key, auto& out) {
        if (!o.contains(key)) return;
        try {
          read_value(out, o[key], *this);
        } catch (const SceneDataError& e) {
          throw SceneDataError(detail::with_context(key, e.what()));
        }
      };
      std::string tag = "Untagged";
      int layer = 0;
      bool active = true;
      Vec3 pos{}, rot{}, scl{1, 1, 1};
      std::string dummy;
      get("name", dummy);
      get("tag", tag);
      get("layer", layer);
      get("active", active);
      get("position", pos);
      get("rotation", rot);
      get("scale", scl);
      if (layer < 0 || layer > 31) fail("field \"layer\": layers are 0 to 31");
      g->set_tag(tag);
      g->set_layer(layer);
      g->set_active(active);
      g->transform().set_local_position(pos);
      g->transform().set_local_euler_angles(rot);
      g->transform().set_local_scale(scl);
    }
    for (auto& f : flat_) {
      if (f.parent_id.empty()) continue;
      where_ = "object \"" + f.object->name() + "\" (id \"" + f.id + "\"): ";
      GameObject* p = object_by_id(f.parent_id);
      if (!p) fail("field \"parent\": no object with id \"" + f.parent_id + "\"");
      f.object->set_parent(p, false);
      if (f.object->parent() != p) fail("field \"parent\": would make a cycle");
    }
  }

  void add_components() {
    struct Pending {
      Component* component;
      const ClassInfo* info;
      const json* fields;
      std::string where;
    };
    std::vector<Pending> pending;
    for (auto& f : flat_) {
      const json& o = *f.data;
      if (!o.contains("components")) continue;
      const json& list = o["components"];
      std::string base = "object \"" + f.object->name() + "\" (id \"" + f.id + "\"): ";
      where_ = base;
      if (!list.is_array()) fail("\"components\" must be a list");
      for (const auto& c : list) {
        where_ = base;
        if (!c.is_object() || !c.contains("class") || !c["class"].is_string())
          fail("each component is an object with a text \"class\"");
        std::string cls = c["class"].get<std::string>();
        where_ = base + "component \"" + cls + "\": ";
        for (auto it = c.begin(); it != c.end(); ++it)
          if (it.key() != "class" && it.key() != "fields" && it.key() != "enabled")
            fail("unknown key \"" + it.key() + "\"");
        const ClassInfo* info = Registry::global().find(cls);
        if (!info) fail("unknown class \"" + cls + "\"");
        Component* comp = f.object->add_component(*info);
        if (c.contains("enabled")) {
          bool enabled = true;
          read_value(enabled, c["enabled"], *this);
          comp->set_enabled(enabled);
        }
        pending.push_back({comp, info, c.contains("fields") ? &c["fields"] : nullptr, where_});
      }
    }
    // Fields last, so that references to any component of the scene resolve.
    for (auto& p : pending) {
      if (!p.fields) continue;
      where_ = p.where;
      read_fields(p.component, p.info->fields, *p.fields, *this, p.info->name);
    }
    where_.clear();
  }

  Engine& engine_;
  std::string source_;
  std::string where_;
  std::vector<FlatObject> flat_;
  std::map<std::string, GameObject*> ids_;
  std::map<std::string, bool> ids_seen_;
  std::map<std::string, std::shared_ptr<Material>> materials_;
  std::map<std::string, std::shared_ptr<AudioClip>> clips_;
  std::map<std::string, std::shared_ptr<Sprite>> sprites_;
};

bool read_text_file(const std::filesystem::path& file, std::string& out, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be opened";
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    error = file.string() + ": cannot be read";
    return false;
  }
  out = ss.str();
  return true;
}

bool parse_json(const std::string& text, const std::string& source, json& out, std::string& error) {
  try {
    out = json::parse(text);
    return true;
  } catch (const json::parse_error& e) {
    error = source + ": syntax error: " + e.what();
    return false;
  }
}

}  // namespace

bool build_scene(Engine& engine, const json& doc, const std::string& source, std::string& error) {
  SceneBuilder builder(engine, source);
  return builder.build(doc, error);
}

SceneEntry make_file_scene(std::string name, std::filesystem::path file) {
  struct State {
    std::filesystem::path file;
    std::string text;
    json doc;
    int stage = 0;  // 0 nothing, 1 read, 2 parsed
    bool failed = false;
  };
  auto state = std::make_shared<State>();
  state->file = std::move(file);
  SceneEntry entry;
  entry.name = std::move(name);
  entry.prepare = [state](Engine&, float& progress) {
    std::string error;
    if (state->stage == 0) {
      if (!read_text_file(state->file, state->text, error)) {
        log_error(error);
        state->failed = true;
        return true;
      }
      state->stage = 1;
      progress = 0.4f;
      return false;
    }
    if (state->stage == 1) {
      if (!parse_json(state->text, state->file.string(), state->doc, error)) {
        log_error(error);
        state->failed = true;
      }
      state->text.clear();
      state->stage = 2;
      progress = 1.0f;
      return true;
    }
    return true;
  };
  entry.build = [state](Engine& engine) {
    std::string error;
    if (state->stage < 2 || state->failed) {
      // A direct load, or a failed background one: read the file now.
      std::string text;
      state->failed = false;
      if (!read_text_file(state->file, text, error) || !parse_json(text, state->file.string(), state->doc, error)) {
        log_error(error);
        state->stage = 0;
        return false;
      }
    }
    state->stage = 0;  // the next load reads the file again
    bool ok = build_scene(engine, state->doc, state->file.string(), error);
    state->doc = json();
    if (!ok) log_error(error);
    return ok;
  };
  return entry;
}

bool load_scene_list(Engine& engine, const std::filesystem::path& list_file, std::string& error) {
  std::string text;
  if (!read_text_file(list_file, text, error)) return false;
  json doc;
  if (!parse_json(text, list_file.string(), doc, error)) return false;
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
    error = list_file.string() + ": expected {\"scenes\": [...]}";
    return false;
  }
  std::vector<SceneEntry> entries;
  for (size_t i = 0; i < doc["scenes"].size(); ++i) {
    const json& s = doc["scenes"][i];
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("file") ||
        !s["file"].is_string()) {
      error = list_file.string() + ": scene " + std::to_string(i) + " needs a text \"name\" and \"file\"";
      return false;
    }
    entries.push_back(make_file_scene(s["name"].get<std::string>(),
                                      list_file.parent_path() / s["file"].get<std::string>()));
  }
  for (auto& e : entries) engine.add_scene(std::move(e));
  return true;
}

std::string check_scene_file(const std::filesystem::path& file) {
  std::string text, error;
  json doc;
  if (!read_text_file(file, text, error) || !parse_json(text, file.string(), doc, error)) return error;
  Engine scratch;
  bool ok = false;
  scratch.add_scene({"check", [&](Engine& e) {
                       ok = build_scene(e, doc, file.string(), error);
                       return false;  // discard without running any callback
                     }, nullptr});
  {
    LogCapture quiet;  // the scratch scene's own start-up logs are not the check's
    scratch.load_scene_now(0);
  }
  return ok ? std::string() : error;
}

}  // namespace rw
