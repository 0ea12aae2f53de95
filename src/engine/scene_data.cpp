#include "engine/scene_data.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <unordered_map>
#include <nlohmann/json.hpp>

#include "engine/field_readers.h"
#include "engine/log.h"
#include "engine/registry.h"

namespace rw {
namespace {

using json = nlohmann::json;

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

std::string object_where(const std::string& name, const std::string& id) {
  return "object " + in_quotes(name) + (id.empty() ? "" : " (id " + in_quotes(id) + ")") + ": ";
}

const std::string* text_member(const json& o, const char* key) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

/// One step from a value to a member: a key, or a list position when key is empty.
struct PathStep {
  std::string key;
  size_t index = 0;
};

constexpr size_t kMaxFieldPath = 200;  // characters of a field path shown in a message

/// Says where a path into a scene document lies, in the loader's words:
/// 'object "Name" (id "x"): component "Class": field "Levels[0].Seconds": '.
std::string describe(const json& root, const std::vector<PathStep>& path) {
  std::string where;
  std::string field;
  const json* at = &root;
  enum class In { Top, ObjectList, Object, Components, Component, Assets, AssetKind, Field } in = In::Top;
  for (const PathStep& step : path) {
    const json* next = nullptr;
    if (at) {
      if (step.key.empty() && at->is_array() && step.index < at->size()) next = &(*at)[step.index];
      if (!step.key.empty() && at->is_object()) {
        auto it = at->find(step.key);
        if (it != at->end()) next = &*it;
      }
    }
    switch (in) {
      case In::Top:
        in = step.key == "objects" ? In::ObjectList : step.key == "assets" ? In::Assets : In::Field;
        if (in == In::Field) field = step.key;
        break;
      case In::ObjectList: {
        const std::string* id = next ? text_member(*next, "id") : nullptr;
        const std::string* name = next ? text_member(*next, "name") : nullptr;
        if (id || name) where = object_where(name ? *name : *id, id ? *id : "");
        else where = "object at position " + std::to_string(step.index) + ": ";
        in = In::Object;
        break;
      }
      case In::Object:
        if (step.key == "children") {
          in = In::ObjectList;
        } else if (step.key == "components") {
          in = In::Components;
        } else {
          field = step.key;
          in = In::Field;
        }
        break;
      case In::Components: {
        const std::string* cls = next ? text_member(*next, "class") : nullptr;
        where += cls ? "component " + in_quotes(*cls) + ": " : "component " + std::to_string(step.index) + ": ";
        in = In::Component;
        break;
      }
      case In::Component:
        if (step.key != "fields") field = step.key;
        in = In::Field;
        break;
      case In::Assets:
        in = In::AssetKind;
        break;
      case In::AssetKind:
        where += "asset " + in_quotes(step.key) + ": ";
        in = In::Component;  // an asset's members read like a component's fields
        break;
      case In::Field:
        if (field.size() > kMaxFieldPath) {
          if (field.back() != '.') field += "...";  // a path into data nested without end
        } else if (step.key.empty()) {
          field += "[" + std::to_string(step.index) + "]";
        } else {
          field += (field.empty() ? "" : ".") + step.key;
        }
        break;
    }
    at = next;
  }
  if (!field.empty()) where += "field " + in_quotes(field) + ": ";
  return where;
}

/// Builds the document as json::parse does, keeping the chain of open lists
/// and objects so that a refusal can say where it happened. The parser itself
/// does not recurse, so neither does anything here.
class DocumentBuilder {
 public:
  explicit DocumentBuilder(json& root) : root_(root) {}

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(json::number_integer_t v) { return put(v); }
  bool number_unsigned(json::number_unsigned_t v) { return put(v); }
  bool number_float(json::number_float_t v, const json::string_t&) { return put(v); }
  bool string(json::string_t& v) { return put(std::move(v)); }
  bool binary(json::binary_t& v) { return put(json::binary(std::move(v))); }
  bool start_object(std::size_t) {
    open_.push_back(place(json(json::value_t::object)));
    return true;
  }
  bool key(json::string_t& k) {
    key_ = std::move(k);
    key_pending_ = true;
    return true;
  }
  bool end_object() {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    json* list = place(json(json::value_t::array));
    // Room for a vector or a colour at once: most lists in scenes are one.
    list->get_ref<json::array_t&>().reserve(4);
    open_.push_back(list);
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string& last_token, const json::exception& e) {
    error_id_ = e.id;
    error_ = e.what();
    token_ = last_token;
    return false;
  }

  int error_id() const { return error_id_; }
  const std::string& error() const { return error_; }
  const std::string& token() const { return token_; }

  /// The path from the root to the value that was being read.
  std::vector<PathStep> path() const {
    std::vector<PathStep> out;
    for (size_t i = 0; i < open_.size(); ++i) {
      const json& c = *open_[i];
      const json* child = i + 1 < open_.size() ? open_[i + 1] : nullptr;
      if (c.is_array()) {
        out.push_back({"", child ? c.size() - 1 : c.size()});
      } else if (child) {
        for (auto it = c.begin(); it != c.end(); ++it)
          if (&*it == child) out.push_back({it.key(), 0});
      } else if (key_pending_) {
        out.push_back({key_, 0});
      }
    }
    return out;
  }

 private:
  json* place(json v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    json& top = *open_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    key_pending_ = false;
    // As top[key_] = v, a repeated key keeping its place, without copying the key.
    json& slot = top.get_ref<json::object_t&>().try_emplace(std::move(key_)).first->second;
    slot = std::move(v);
    return &slot;
  }
  bool put(json v) {
    place(std::move(v));
    return true;
  }

  json& root_;
  // Open containers, outermost first. Each is the last member placed in the
  // one before it, and nothing is added there until it closes, so the
  // pointers stay valid.
  std::vector<json*> open_;
  std::string key_;
  bool key_pending_ = false;
  int error_id_ = 0;
  std::string error_;
  std::string token_;
};

/// Reads plain JSON into a DocumentBuilder several times faster than the
/// library's lexer, which spends most of a scene load's parse on each
/// character. It takes only what that lexer takes, alike: at anything else
/// (a \u escape, a number too long to be sure of, bad syntax) it gives up and
/// the library reads the text from the start, so refusals keep its words.
class QuickReader {
 public:
  QuickReader(std::string_view text, DocumentBuilder& out) : p_(text.data()), end_(text.data() + text.size()), out_(out) {
    const std::lconv* loc = std::localeconv();
    decimal_point_ = loc->decimal_point == nullptr ? '.' : *loc->decimal_point;
  }

  /// True when the whole text was one value, read into the builder.
  bool read() {
    std::vector<bool> open;  // true: an object
    for (;;) {
      skip_space();
      if (p_ == end_) return false;
      const char c = *p_;
      bool closed_at_once = false;
      if (c == '{' || c == '[') {
        ++p_;
        if (c == '{') out_.start_object(std::size_t(-1));
        else out_.start_array(std::size_t(-1));
        skip_space();
        if (p_ != end_ && *p_ == (c == '{' ? '}' : ']')) {
          ++p_;
          if (c == '{') out_.end_object();
          else out_.end_array();
          closed_at_once = true;
        } else {
          open.push_back(c == '{');
          if (c == '{' && !key()) return false;
          continue;
        }
      }
      if (!closed_at_once && !scalar()) return false;
      // After a value: a separator, or the ends of the containers it closes.
      for (;;) {
        skip_space();
        if (open.empty()) return p_ == end_;
        if (p_ == end_) return false;
        if (*p_ == ',') {
          ++p_;
          if (open.back() && !key()) return false;
          break;
        }
        if (*p_ != (open.back() ? '}' : ']')) return false;
        ++p_;
        if (open.back()) out_.end_object();
        else out_.end_array();
        open.pop_back();
      }
    }
  }

 private:
  void skip_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool key() {
    skip_space();
    if (p_ == end_ || *p_ != '"' || !string()) return false;
    out_.key(text_);
    skip_space();
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    return true;
  }

  bool literal(const char* word, size_t n) {
    if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
  }

  bool scalar() {
    switch (*p_) {
      case '"':
        if (!string()) return false;
        out_.string(text_);
        return true;
      case 't':
        return literal("true", 4) && out_.boolean(true);
      case 'f':
        return literal("false", 5) && out_.boolean(false);
      case 'n':
        return literal("null", 4) && out_.null();
      default:
        return number();
    }
  }

  /// A string from its opening quote; UTF-8 checked as the library checks it.
  bool string() {
    ++p_;
    text_.clear();
    const char* run = p_;  // bytes copied as they stand
    while (p_ != end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        text_.append(run, p_);
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        text_.append(run, p_);
        if (++p_ == end_) return false;
        switch (*p_) {
          case '"': text_ += '"'; break;
          case '\\': text_ += '\\'; break;
          case '/': text_ += '/'; break;
          case 'b': text_ += '\b'; break;
          case 'f': text_ += '\f'; break;
          case 'n': text_ += '\n'; break;
          case 'r': text_ += '\r'; break;
          case 't': text_ += '\t'; break;
          default: return false;  // \u and anything else: the library's
        }
        run = ++p_;
        continue;
      }
      if (c < 0x80) {
        ++p_;
        continue;
      }
      // Lead byte, then the range of the second byte; the rest are 80..BF.
      unsigned char lo = 0x80, hi = 0xBF;
      int more = 0;
      if (c >= 0xC2 && c <= 0xDF) more = 1;
      else if (c == 0xE0) more = 2, lo = 0xA0;
      else if (c == 0xED) more = 2, hi = 0x9F;
      else if (c >= 0xE1 && c <= 0xEF) more = 2;
      else if (c == 0xF0) more = 3, lo = 0x90;
      else if (c >= 0xF1 && c <= 0xF3) more = 3;
      else if (c == 0xF4) more = 3, hi = 0x8F;
      else return false;
      if (end_ - p_ <= more) return false;
      for (int i = 1; i <= more; ++i) {
        const auto b = static_cast<unsigned char>(p_[i]);
        if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return false;
      }
      p_ += more + 1;
    }
    return false;
  }

  bool number() {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    auto digit = [&] { return p_ != end_ && *p_ >= '0' && *p_ <= '9'; };
    if (!digit()) return false;
    if (*p_ == '0') ++p_;
    else while (digit()) ++p_;
    const char* int_end = p_;
    bool whole = true;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (!digit()) return false;
      while (digit()) ++p_;
      whole = false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digit()) return false;
      while (digit()) ++p_;
      whole = false;
    }
    if (whole) {
      const char* d = start + (negative ? 1 : 0);
      if (int_end - d > 18) return false;  // might not fit: the library decides
      std::uint64_t v = 0;
      for (; d != int_end; ++d) v = v * 10 + static_cast<std::uint64_t>(*d - '0');
      if (negative) return out_.number_integer(-static_cast<json::number_integer_t>(v));
      return out_.number_unsigned(v);
    }
    if (exact_decimal(start, int_end, negative)) return true;
    // The library's way: its own copy of the text, the locale's decimal point, strtod.
    const size_t n = static_cast<size_t>(p_ - start);
    char buffer[64];
    if (n >= sizeof buffer) return false;
    std::memcpy(buffer, start, n);
    buffer[n] = '\0';
    for (size_t i = 0; i < n; ++i)
      if (buffer[i] == '.') buffer[i] = decimal_point_;
    char* stop = nullptr;
    const double v = std::strtod(buffer, &stop);
    if (stop != buffer + n || !std::isfinite(v)) return false;
    return out_.number_float(v, empty_);
  }

  /// A number of at most 15 digits times a power of ten up to 1e22: both are
  /// doubles exactly, so one multiplication or division rounds it as strtod
  /// does. False for any other number, which strtod then reads.
  bool exact_decimal(const char* start, const char* int_end, bool negative) {
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::uint64_t digits = 0;
    int count = 0;  // digits taken, leading zeros not counted
    int scale = 0;  // the power of ten the digits are multiplied by
    auto take = [&](char c) {
      if (count == 0 && c == '0') return;
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      ++count;
    };
    const char* q = start + (negative ? 1 : 0);
    for (; q != int_end; ++q) take(*q);
    if (q != p_ && *q == '.')
      for (++q; q != p_ && *q >= '0' && *q <= '9'; ++q) {
        take(*q);
        --scale;
      }
    if (count > 15) return false;
    if (q != p_) {  // an exponent
      ++q;
      bool minus = false;
      if (*q == '+' || *q == '-') minus = *q++ == '-';
      int e = 0;
      for (; q != p_; ++q) {
        e = e * 10 + (*q - '0');
        if (e > 400) return false;
      }
      scale += minus ? -e : e;
    }
    if (scale < -22 || scale > 22) return false;
    double v = static_cast<double>(digits);
    v = scale < 0 ? v / kTens[-scale] : v * kTens[scale];
    return out_.number_float(negative ? -v : v, empty_);
  }

  const char* p_;
  const char* end_;
  DocumentBuilder& out_;
  std::string text_;
  const json::string_t empty_;
  char decimal_point_ = '.';
};

/// nlohmann's "[json.exception.parse_error.101] message" without the tag.
std::string untagged(const std::string& what) {
  if (what.rfind("[json.exception.", 0) == 0) {
    auto end = what.find("] ");
    if (end != std::string::npos) return what.substr(end + 2);
  }
  return what;
}

/// The members an object of a scene may have.
enum class ObjectKey { Id, Name, Tag, Layer, Active, Parent, Position, Rotation, Scale, Components, Children, Unknown };

ObjectKey object_key(std::string_view k) {
  using K = ObjectKey;
  switch (k.size()) {
    case 2: return k == "id" ? K::Id : K::Unknown;
    case 3: return k == "tag" ? K::Tag : K::Unknown;
    case 4: return k == "name" ? K::Name : K::Unknown;
    case 5: return k == "layer" ? K::Layer : k == "scale" ? K::Scale : K::Unknown;
    case 6: return k == "active" ? K::Active : k == "parent" ? K::Parent : K::Unknown;
    case 8: return k == "position" ? K::Position : k == "rotation" ? K::Rotation : k == "children" ? K::Children : K::Unknown;
    case 10: return k == "components" ? K::Components : K::Unknown;
    default: return K::Unknown;
  }
}

struct FlatObject {
  const json* data;
  std::string id;
  std::string name;
  std::string parent_id;
  bool linked = false;  // the parent comes from a "parent" field, not from nesting
  GameObject* object = nullptr;
};

/// What a build that succeeded found in a document, so that building it again
/// only makes the objects: each object's values read, each component's class
/// and the field for each member of its fields. Points into the document.
struct ObjectPlan {
  struct Object {
    std::string id;
    std::string name;  // as created
    int parent = -1;   // position in `objects`
    std::string tag;
    int layer = 0;
    bool active = true;
    Vec3 position{}, rotation{}, scale{1, 1, 1};
  };
  struct Component {
    size_t object;  // position in `objects`
    const ClassInfo* info;
    const std::string* cls;
    int enabled = -1;  // -1: as the class makes it
    const json* fields_doc = nullptr;  // its "fields", if given
    size_t first_field = 0;            // in `fields`
    size_t field_count = 0;
  };
  std::vector<Object> objects;
  std::vector<Component> components;  // in the order they are added
  std::vector<ResolvedField> fields;
  std::unordered_map<std::string, size_t> index_of;  // id -> position in `objects`
};

class SceneBuilder : public LoadContext {
 public:
  SceneBuilder(Engine& engine, std::string source, int scene_count)
      : engine_(engine), source_(std::move(source)), scene_count_(scene_count) {}

  void warn(const std::string& message) override {
    std::string field;
    for (const auto& step : path) field += (field.empty() || step[0] == '[' ? "" : ".") + step;
    warnings_.push_back(source_ + ": " + where() + (field.empty() ? "" : "field " + in_quotes(field) + ": ") + message);
  }
  int scene_count() const override { return scene_count_; }
  const std::vector<std::string>& warnings() const { return warnings_; }

  GameObject* object_by_id(const std::string& id) override {
    if (plan_) {
      auto it = plan_->index_of.find(id);
      return it == plan_->index_of.end() ? nullptr : made_[it->second];
    }
    auto it = index_of_.find(id);
    return it == index_of_.end() ? nullptr : flat_[it->second].object;
  }
  std::shared_ptr<Material> material(const std::string& id) override { return find(materials_, id); }
  std::shared_ptr<AudioClip> clip(const std::string& id) override { return find(clips_, id); }
  std::shared_ptr<Sprite> sprite(const std::string& id) override { return find(sprites_, id); }

  /// With `kept`, what an earlier build of the same document found: only the
  /// assets and the objects are made again.
  bool build(const json& doc, std::string& error, const ObjectPlan* kept = nullptr) {
    try {
      if (!doc.is_object()) fail("a scene file holds an object with \"objects\"");
      for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "name" && it.key() != "assets" && it.key() != "objects")
          fail("unknown key \"" + it.key() + "\" at the top of the scene");
      if (doc.contains("assets")) read_assets(doc["assets"]);
      if (!doc.contains("objects") || !doc["objects"].is_array()) fail("\"objects\" must be a list");
      if (kept) {
        build_from(*kept);
        return true;
      }
      flatten(doc["objects"]);
      check_hierarchy();
      create_objects();
      add_components();
      return true;
    } catch (const std::exception& e) {
      // Scene data errors and library errors alike (a bad_alloc, a json
      // exception a check missed) are reported where they happened.
      error = source_ + ": " + where() + untagged(e.what());
      return false;
    }
  }

 private:
  template <class T>
  static std::shared_ptr<T> find(const std::unordered_map<std::string, std::shared_ptr<T>>& m, const std::string& id) {
    auto it = m.find(id);
    return it == m.end() ? nullptr : it->second;
  }

  void read_assets(const json& a) {
    if (!a.is_object()) fail("\"assets\" must be an object");
    for (auto it = a.begin(); it != a.end(); ++it) {
      const std::string& kind = it.key();
      if (!it.value().is_object()) fail("assets \"" + kind + "\" must be an object of id: asset");
      for (auto e = it.value().begin(); e != it.value().end(); ++e) {
        where_text("asset \"" + e.key() + "\": ");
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
              else if (k == "shininess") read_value(m->shininess, f.value(), *this);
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
          where_text("");
          fail("unknown asset kind \"" + kind + "\" (materials, clips, sprites)");
        }
      }
    }
    where_text("");
  }

  // Lists the objects in document order, parents before their children. The
  // nesting comes from data, so it is walked with a stack of its own.
  void flatten(const json& objects) {
    struct Open {
      const json* list;
      size_t next;
      std::string parent_id;
    };
    std::vector<Open> open{{&objects, 0, ""}};
    while (!open.empty()) {
      Open& top = open.back();
      if (top.next == top.list->size()) {
        open.pop_back();
        continue;
      }
      const json& o = (*top.list)[top.next++];
      const std::string parent_id = top.parent_id;
      const json* children = nullptr;
      const std::string& id = read_entry(o, parent_id, children);
      if (static_cast<int>(open.size()) > kMaxSceneDepth)
        fail("nested deeper than " + std::to_string(kMaxSceneDepth) + " levels");
      if (children) {
        if (!children->is_array()) fail("\"children\" must be a list");
        open.push_back({children, 0, id});
      }
    }
  }

  const std::string& read_entry(const json& o, const std::string& parent_id, const json*& children) {
    if (!o.is_object()) fail("each entry of \"objects\" is an object");
    // One walk over the members finds those read here and the first unknown one.
    const json* id_value = nullptr;
    const json* name_value = nullptr;
    const json* parent_value = nullptr;
    const std::string* unknown = nullptr;
    for (auto it = o.begin(); it != o.end(); ++it) {
      switch (object_key(it.key())) {
        case ObjectKey::Unknown:
          if (!unknown) unknown = &it.key();
          break;
        case ObjectKey::Id: id_value = &it.value(); break;
        case ObjectKey::Name: name_value = &it.value(); break;
        case ObjectKey::Parent: parent_value = &it.value(); break;
        case ObjectKey::Children: children = &it.value(); break;
        default: break;
      }
    }
    const std::string* id_text = id_value && id_value->is_string() ? id_value->get_ptr<const std::string*>() : nullptr;
    const std::string* name_text =
        name_value && name_value->is_string() ? name_value->get_ptr<const std::string*>() : nullptr;
    static const std::string none;
    where_object(name_text ? *name_text : id_text ? *id_text : none, id_text ? *id_text : none);
    if (unknown) fail("unknown key \"" + *unknown + "\"");
    if (!id_text || id_text->empty()) fail("every object needs a text \"id\"");
    if (name_value && !name_text) fail("field \"name\": expected a text, got " + detail::json_type_name(*name_value));
    if (!index_of_.emplace(*id_text, flat_.size()).second) fail("id \"" + *id_text + "\" is used twice");
    std::string parent = parent_id;
    bool linked = false;
    if (parent_value && !parent_value->is_null()) {
      if (!parent_value->is_string()) fail("\"parent\" must be an object id");
      if (!parent_id.empty()) fail("a nested object takes its parent from where it stands");
      parent = parent_value->get<std::string>();
      linked = true;
    }
    flat_.push_back({&o, *id_text, name_text ? *name_text : *id_text, std::move(parent), linked});
    return flat_.back().id;
  }

  // Refuses dangling parents, parent cycles and trees deeper than the limit
  // before any object exists, so that nothing later walks a bad tree. Each
  // object's depth is found once: O(objects).
  void check_hierarchy() {
    std::vector<int> depth(flat_.size(), 0);  // 0 not known yet, -1 on the walk being made
    std::vector<size_t> walk;
    for (size_t i = 0; i < flat_.size(); ++i) {
      walk.clear();
      size_t j = i;
      int base = 0;
      while (depth[j] == 0) {
        depth[j] = -1;
        walk.push_back(j);
        const FlatObject& f = flat_[j];
        if (f.parent_id.empty()) break;
        auto p = index_of_.find(f.parent_id);
        if (p == index_of_.end()) {
          where_object(f.name, f.id);
          fail("field \"parent\": no object with id \"" + f.parent_id + "\"");
        }
        if (depth[p->second] == -1) {
          where_object(flat_[p->second].name, flat_[p->second].id);
          fail("field \"parent\": the parent links make a cycle");
        }
        j = p->second;
        if (depth[j] > 0) base = depth[j];
      }
      for (auto k = walk.rbegin(); k != walk.rend(); ++k) {
        depth[*k] = ++base;
        if (base > kMaxSceneDepth) {
          const FlatObject& f = flat_[*k];
          where_object(f.name, f.id);
          fail(std::string(f.linked ? "field \"parent\": " : "") + "nested deeper than " +
               std::to_string(kMaxSceneDepth) + " levels");
        }
      }
    }
  }

  void create_objects() {
    planned_.objects.reserve(flat_.size());
    for (auto& f : flat_) {
      const json& o = *f.data;
      where_object(f.name, f.id);
      GameObject* g = engine_.create_object(f.name);
      f.object = g;
      // The members are found in one walk and read in a fixed order, which
      // decides the error when several are bad.
      enum { kTag, kLayer, kActive, kPosition, kRotation, kScale, kCount };
      static constexpr const char* kKeys[kCount] = {"tag", "layer", "active", "position", "rotation", "scale"};
      const json* member[kCount] = {};
      for (auto it = o.begin(); it != o.end(); ++it) {
        switch (object_key(it.key())) {
          case ObjectKey::Tag: member[kTag] = &it.value(); break;
          case ObjectKey::Layer: member[kLayer] = &it.value(); break;
          case ObjectKey::Active: member[kActive] = &it.value(); break;
          case ObjectKey::Position: member[kPosition] = &it.value(); break;
          case ObjectKey::Rotation: member[kRotation] = &it.value(); break;
          case ObjectKey::Scale: member[kScale] = &it.value(); break;
          default: break;
        }
      }
      auto get = [&](int which, auto& out) {
        if (!member[which]) return;
        try {
          read_value(out, *member[which], *this);
        } catch (const SceneDataError& e) {
          throw SceneDataError(detail::with_context(kKeys[which], e.what()));
        }
      };
      std::string tag = "Untagged";
      int layer = 0;
      bool active = true;
      Vec3 pos{}, rot{}, scl{1, 1, 1};
      get(kTag, tag);
      get(kLayer, layer);
      get(kActive, active);
      get(kPosition, pos);
      get(kRotation, rot);
      get(kScale, scl);
      if (layer < 0 || layer > 31) fail("field \"layer\": layers are 0 to 31");
      g->set_tag(tag);
      g->set_layer(layer);
      g->set_active(active);
      g->transform().set_local_position(pos);
      g->transform().set_local_euler_angles(rot);
      g->transform().set_local_scale(scl);
      planned_.objects.push_back({f.id, f.name, -1, std::move(tag), layer, active, pos, rot, scl});
    }
    for (auto& f : flat_) {
      if (f.parent_id.empty()) continue;
      where_object(f.name, f.id);  // the object's name as created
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
      const FlatObject* object;
      const std::string* cls;
    };
    std::vector<Pending> pending;
    for (auto& f : flat_) {
      const json& o = *f.data;
      if (!o.contains("components")) continue;
      const json& list = o["components"];
      where_object(f.name, f.id);
      if (!list.is_array()) fail("\"components\" must be a list");
      for (const auto& c : list) {
        where_object(f.name, f.id);
        if (!c.is_object() || !c.contains("class") || !c["class"].is_string())
          fail("each component is an object with a text \"class\"");
        const std::string& cls = c["class"].get_ref<const std::string&>();
        where_object(f.name, f.id, &cls);
        for (auto it = c.begin(); it != c.end(); ++it)
          if (it.key() != "class" && it.key() != "fields" && it.key() != "enabled")
            fail("unknown key \"" + it.key() + "\"");
        const ClassInfo* info = Registry::global().find(cls);
        if (!info) fail("unknown class \"" + cls + "\"");
        Component* comp = f.object->add_component(*info);
        int planned_enabled = -1;
        if (c.contains("enabled")) {
          bool enabled = true;
          read_value(enabled, c["enabled"], *this);
          comp->set_enabled(enabled);
          planned_enabled = enabled ? 1 : 0;
        }
        const json* fields = c.contains("fields") ? &c["fields"] : nullptr;
        planned_.components.push_back({static_cast<size_t>(&f - flat_.data()), info, &cls, planned_enabled, fields});
        pending.push_back({comp, info, fields, &f, &cls});
      }
    }
    // Fields last, so that references to any component of the scene resolve.
    for (auto& p : pending) {
      if (!p.fields) continue;
      where_object(p.object->name, p.object->id, p.cls);
      read_fields(p.component, p.info->fields, *p.fields, *this, p.info->name);
    }
    where_text("");
  }

  /// Builds again what `plan` found in the document. Only a field's reader
  /// can still refuse (a scene-list position checked against another list).
  void build_from(const ObjectPlan& plan) {
    plan_ = &plan;
    made_.resize(plan.objects.size());
    for (size_t i = 0; i < plan.objects.size(); ++i) {
      const ObjectPlan::Object& o = plan.objects[i];
      where_object(o.name, o.id);
      GameObject* g = engine_.create_object(o.name);
      made_[i] = g;
      g->set_tag(o.tag);
      g->set_layer(o.layer);
      g->set_active(o.active);
      g->transform().set_local_position(o.position);
      g->transform().set_local_euler_angles(o.rotation);
      g->transform().set_local_scale(o.scale);
    }
    for (size_t i = 0; i < plan.objects.size(); ++i) {
      const ObjectPlan::Object& o = plan.objects[i];
      if (o.parent < 0) continue;
      where_object(o.name, o.id);
      GameObject* p = made_[o.parent];
      made_[i]->set_parent(p, false);
      if (made_[i]->parent() != p) fail("field \"parent\": would make a cycle");
    }
    std::vector<Component*> added(plan.components.size());
    for (size_t i = 0; i < plan.components.size(); ++i) {
      const ObjectPlan::Component& c = plan.components[i];
      const ObjectPlan::Object& o = plan.objects[c.object];
      where_object(o.name, o.id, c.cls);
      added[i] = made_[c.object]->add_component(*c.info);
      if (c.enabled >= 0) added[i]->set_enabled(c.enabled == 1);
    }
    for (size_t i = 0; i < plan.components.size(); ++i) {
      const ObjectPlan::Component& c = plan.components[i];
      if (!c.fields_doc) continue;
      const ObjectPlan::Object& o = plan.objects[c.object];
      where_object(o.name, o.id, c.cls);
      read_resolved_fields(added[i], plan.fields.data() + c.first_field, c.field_count, *this);
    }
    where_text("");
  }

 public:
  /// After a build that succeeded without a plan: what it found, to build from next time.
  std::shared_ptr<ObjectPlan> make_plan() {
    auto plan = std::make_shared<ObjectPlan>(std::move(planned_));
    for (size_t i = 0; i < flat_.size(); ++i) {
      plan->index_of.emplace(flat_[i].id, i);
      if (!flat_[i].parent_id.empty()) plan->objects[i].parent = static_cast<int>(index_of_.at(flat_[i].parent_id));
    }
    // Every member named a field, or the build would have failed.
    for (ObjectPlan::Component& c : plan->components) {
      if (!c.fields_doc) continue;
      c.first_field = plan->fields.size();
      for (auto it = c.fields_doc->begin(); it != c.fields_doc->end(); ++it)
        plan->fields.push_back({&it.key(), &it.value(), find_field(c.info->fields, it.key())});
      c.field_count = plan->fields.size() - c.first_field;
    }
    return plan;
  }

 private:
  /// Where reading stands, for messages: spelt out only when one is made.
  struct Where {
    const std::string* name = nullptr;  // an object's, with its id
    const std::string* id = nullptr;
    const std::string* cls = nullptr;  // a component's class on it
    std::string text;                  // anything else, as written
  };
  void where_object(const std::string& name, const std::string& id, const std::string* cls = nullptr) {
    where_.name = &name;
    where_.id = &id;
    where_.cls = cls;
  }
  void where_text(std::string text) {
    where_ = {};
    where_.text = std::move(text);
  }
  std::string where() const {
    if (!where_.name) return where_.text;
    std::string w = object_where(*where_.name, *where_.id);
    if (where_.cls) w += "component " + in_quotes(*where_.cls) + ": ";
    return w;
  }

  Engine& engine_;
  std::string source_;
  Where where_;
  std::vector<FlatObject> flat_;
  int scene_count_;
  std::vector<std::string> warnings_;
  ObjectPlan planned_;                     // what this build finds, for the next
  const ObjectPlan* plan_ = nullptr;       // what an earlier build found
  std::vector<GameObject*> made_;          // the objects made from plan_
  std::unordered_map<std::string, size_t> index_of_;  // id -> position in flat_
  std::unordered_map<std::string, std::shared_ptr<Material>> materials_;
  std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips_;
  std::unordered_map<std::string, std::shared_ptr<Sprite>> sprites_;
};

std::string build_error_text(const std::string& source, const std::exception& e) {
  return source + ": " + untagged(e.what());
}

bool build_with(Engine& engine, const json& doc, const std::string& source, int scene_count, std::string& error,
                std::vector<std::string>* warnings, std::shared_ptr<const ObjectPlan>* plan = nullptr) {
  SceneBuilder builder(engine, source, scene_count);
  const std::shared_ptr<const ObjectPlan> kept = plan ? *plan : nullptr;
  bool ok = builder.build(doc, error, kept.get());
  for (const auto& w : builder.warnings()) {
    if (warnings) warnings->push_back(w);
    else log_warning(w);
  }
  if (ok && plan && !kept) *plan = builder.make_plan();
  return ok;
}

}  // namespace

bool read_scene_file(const std::filesystem::path& file, std::string& out, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A FIFO would block the open and a device could be read for ever: only
  // regular files (symbolic links are followed) are read.
  const fs::file_status st = fs::status(file, ec);
  if (ec || !fs::exists(st)) {
    error = file.string() + ": cannot be opened";
    return false;
  }
  if (!fs::is_regular_file(st)) {
    error = file.string() + ": not a regular file";
    return false;
  }
  const std::string too_large =
      file.string() + ": larger than " + std::to_string(kMaxSceneFileBytes >> 20) + " MiB, the most a scene file may be";
  const std::uintmax_t size = fs::file_size(file, ec);
  if (!ec && size > kMaxSceneFileBytes) {
    error = too_large;
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be opened";
    return false;
  }
  // Read one byte past the size taken, in case the file grew since; if it
  // did, on up to one byte past the limit.
  const size_t expected = ec ? static_cast<size_t>(kMaxSceneFileBytes) : static_cast<size_t>(size);
  std::string text(expected + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  size_t got = static_cast<size_t>(in.gcount());
  if (!in.bad() && got == text.size() && got <= kMaxSceneFileBytes) {
    text.resize(static_cast<size_t>(kMaxSceneFileBytes) + 1);
    in.read(text.data() + got, static_cast<std::streamsize>(text.size() - got));
    got += static_cast<size_t>(in.gcount());
  }
  if (in.bad()) {
    error = file.string() + ": cannot be read";
    return false;
  }
  text.resize(got);
  if (text.size() > kMaxSceneFileBytes) {
    error = too_large;
    return false;
  }
  out = std::move(text);
  return true;
}

bool scene_file_reads_as(const std::filesystem::path& file, std::string_view text) {
  std::error_code ec;
  if (text.size() > kMaxSceneFileBytes || !std::filesystem::is_regular_file(file, ec) || ec) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // In pieces against the text, so that a file read again just to find it
  // unchanged costs no copy of it.
  constexpr size_t kPiece = 64 * 1024;
  std::unique_ptr<char[]> piece(new char[kPiece]);
  size_t at = 0;
  for (;;) {
    // One byte past the text's end is asked for too: a longer file differs.
    const size_t want = std::min(kPiece, text.size() - at + 1);
    in.read(piece.get(), static_cast<std::streamsize>(want));
    const size_t got = static_cast<size_t>(in.gcount());
    if (in.bad() || got > text.size() - at || std::memcmp(piece.get(), text.data() + at, got) != 0) return false;
    at += got;
    if (got < want) return at == text.size() && in.eof();
  }
}

bool parse_scene_text(std::string_view text, const std::string& source, json& out, std::string& error) {
  try {
    {
      json quick;
      DocumentBuilder builder(quick);
      if (QuickReader(text, builder).read()) {
        out = std::move(quick);
        return true;
      }
    }
    json doc;
    DocumentBuilder builder(doc);
    if (json::sax_parse(text.begin(), text.end(), &builder)) {
      out = std::move(doc);
      return true;
    }
    const std::string where = describe(doc, builder.path());
    if (builder.error_id() == 406) {
      error = source + ": " + where + "number too large for a double: " + builder.token();
    } else {
      error = source + ": syntax error: " + untagged(builder.error());
      if (!where.empty()) error += " (in " + where.substr(0, where.size() - 2) + ")";
    }
    return false;
  } catch (const std::exception& e) {
    error = build_error_text(source, e);
    return false;
  }
}

bool build_scene(Engine& engine, const json& doc, const std::string& source, std::string& error,
                 std::vector<std::string>* warnings) {
  return build_with(engine, doc, source, engine.scene_count(), error, warnings);
}

namespace {
// nlohmann's destructor moves each container's members onto a heap stack of
// its own before freeing them; emptying the containers from the leaves up
// frees the same nodes without those moves and stacks. Kept documents are
// large, so this is most of what freeing them costs.
void release(json& doc) {
  std::vector<json*> containers;  // each after its parent
  if (doc.is_structured()) containers.push_back(&doc);
  for (size_t i = 0; i < containers.size(); ++i) {
    json& j = *containers[i];
    if (j.is_array()) {
      for (json& c : j.get_ref<json::array_t&>())
        if (c.is_structured()) containers.push_back(&c);
    } else {
      for (auto& kv : j.get_ref<json::object_t&>())
        if (kv.second.is_structured()) containers.push_back(&kv.second);
    }
  }
  for (auto it = containers.rbegin(); it != containers.rend(); ++it) {
    if ((*it)->is_array()) (*it)->get_ref<json::array_t&>().clear();
    else (*it)->get_ref<json::object_t&>().clear();
  }
  doc = json();
}
}  // namespace

SceneEntry make_file_scene(std::string name, std::filesystem::path file) {
  // The parsed document is kept with the text it came from: a later load
  // whose file reads the same builds from it without parsing again.
  struct State {
    std::filesystem::path file;
    std::string text;
    std::string parsed_text;  // what `doc` was parsed from
    json doc;
    // Its objects as the first build that succeeded listed them.
    std::shared_ptr<const ObjectPlan> plan;
    int stage = 0;  // 0 nothing, 1 read, 2 parsed
    bool failed = false;
    bool unchanged = false;  // the last read found the file as parsed_text: `text` stays empty

    /// Reads the file into `text`, or only finds that it reads as what `doc` was parsed from.
    bool read(std::string& error) {
      unchanged = !parsed_text.empty() && scene_file_reads_as(file, parsed_text);
      return unchanged || read_scene_file(file, text, error);
    }
    bool parse(std::string& error) {
      if (unchanged || (!parsed_text.empty() && text == parsed_text)) return true;
      parsed_text.clear();
      plan.reset();
      if (!parse_scene_text(text, file.string(), doc, error)) {
        doc = json();
        return false;
      }
      parsed_text = std::move(text);
      return true;
    }
    void forget() {
      unchanged = false;
      parsed_text.clear();
      plan.reset();
      release(doc);
    }
    ~State() {
      plan.reset();  // points into doc
      release(doc);
    }
  };
  auto state = std::make_shared<State>();
  state->file = std::move(file);
  SceneEntry entry;
  entry.name = std::move(name);
  // Background stages run outside any handler of the engine's: nothing may
  // escape them.
  entry.prepare = [state](Engine&, float& progress) {
    std::string error;
    try {
      if (state->stage == 0) {
        if (!state->read(error)) {
          log_error(error);
          state->failed = true;
          return true;
        }
        state->stage = 1;
        progress = 0.4f;
        return false;
      }
      if (state->stage == 1) {
        if (!state->parse(error)) {
          log_error(error);
          state->failed = true;
        }
        state->text.clear();
        state->stage = 2;
        progress = 1.0f;
        return true;
      }
    } catch (const std::exception& e) {
      log_error(build_error_text(state->file.string(), e));
      state->text.clear();
      state->forget();
      state->failed = true;
    }
    return true;
  };
  entry.build = [state](Engine& engine) {
    std::string error;
    try {
      if (state->stage < 2 || state->failed) {
        // A direct load, or a failed background one: read the file now.
        state->failed = false;
        const bool read = state->read(error);
        const bool parsed = read && state->parse(error);
        state->text.clear();
        if (!parsed) {
          if (!read) state->forget();
          engine.report_scene_error(error);
          state->stage = 0;
          return false;
        }
      }
      state->stage = 0;  // the next load reads the file again
      bool ok = build_with(engine, state->doc, state->file.string(), engine.scene_count(), error, nullptr,
                           &state->plan);
      if (!ok) {
        state->forget();
        engine.report_scene_error(error);
      }
      return ok;
    } catch (const std::exception& e) {
      state->stage = 0;
      state->text.clear();
      state->forget();
      engine.report_scene_error(build_error_text(state->file.string(), e));
      return false;
    }
  };
  return entry;
}

bool load_scene_list(Engine& engine, const std::filesystem::path& list_file, std::string& error) {
  std::string text;
  if (!read_scene_file(list_file, text, error)) return false;
  json doc;
  if (!parse_scene_text(text, list_file.string(), doc, error)) return false;
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
    error = list_file.string() + ": expected {\"scenes\": [...]}";
    return false;
  }
  std::vector<SceneEntry> entries;
  for (size_t i = 0; i < doc["scenes"].size(); ++i) {
    const json& s = doc["scenes"][i];
    if (!s.is_object() || !text_member(s, "name") || !text_member(s, "file")) {
      error = list_file.string() + ": scene " + std::to_string(i) + " needs a text \"name\" and \"file\"";
      return false;
    }
    entries.push_back(make_file_scene(*text_member(s, "name"), list_file.parent_path() / *text_member(s, "file")));
  }
  for (auto& e : entries) engine.add_scene(std::move(e));
  return true;
}

std::string check_scene_text(std::string_view text, const std::string& source, int scene_count,
                             std::vector<std::string>* warnings) {
  std::string error;
  json doc;
  if (!parse_scene_text(text, source, doc, error)) return error;
  Engine scratch;
  bool ok = false;
  std::vector<std::string> found;
  scratch.add_scene({"check", [&](Engine& e) {
                       ok = build_with(e, doc, source, scene_count, error, &found);
                       return false;  // discard without running any callback
                     }, nullptr});
  {
    LogCapture quiet;  // the scratch scene's own start-up logs are not the check's
    scratch.load_scene_now(0);
  }
  for (auto& w : found) {
    if (warnings) warnings->push_back(std::move(w));
    else log_warning(w);
  }
  return ok ? std::string() : error;
}

std::string check_scene_file(const std::filesystem::path& file, int scene_count, std::vector<std::string>* warnings) {
  std::string text, error;
  if (!read_scene_file(file, text, error)) return error;
  return check_scene_text(text, file.string(), scene_count, warnings);
}

}  // namespace rw
