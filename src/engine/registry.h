// registry: the class registry that scene data, buttons and messages use.
//
// Each component class declares once, beside its code, its name as scene data
// writes it, its editor fields and its operations:
//
//   void Player::reflect(rw::ClassBuilder<Player>& c) {
//     c.field("distance", &Player::distance).op("EnableArrow", &Player::EnableArrow);
//   }
//   rw::register_class<Player>("Player");
//
// Field values are read from JSON by type: numbers, flags, texts, vectors,
// colours, layer masks, enumerations (by name or number), references to
// objects and components (by object id), assets (by id), lists and nested
// records (a type with a static `reflect(rw::RecordBuilder<T>&)`). A number
// field may carry limits: the editor's range (outside it, a warning) or a
// scene-list position (outside the list, refused). Operations take no argument
// or one int, float, flag or text; host-callable ones are the only operations
// that messages from the host can reach.
//
// This header only names the JSON type, so headers that declare reflect() stay
// free of the JSON library; the readers are in engine/field_readers.h, which
// the .cpp file that defines reflect() includes (without it, a field's type
// fails to compile as incomplete `rw::detail::FieldValue`).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/assets.h"
#include "engine/object.h"

namespace rw {

/// An operation argument: nothing, or one int, float, flag or text.
struct Arg {
  std::variant<std::monostate, int32_t, float, bool, std::string> value;
  Arg() = default;
  Arg(int32_t v) : value(v) {}
  Arg(float v) : value(v) {}
  Arg(bool v) : value(v) {}
  Arg(std::string v) : value(std::move(v)) {}
  Arg(const char* v) : value(std::string(v)) {}
  bool empty() const { return std::holds_alternative<std::monostate>(value); }
  int32_t as_int() const;
  float as_float() const;
  bool as_bool() const;
  std::string as_string() const;
};

enum class ArgKind { None, Int, Float, Bool, String };

struct OperationInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  bool host_callable = false;
  std::function<void(Component&, const Arg&)> call;
};

/// Thrown while reading scene data; the loader adds file and object context.
struct SceneDataError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// What field readers need while a scene is read: objects and assets by id.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  virtual GameObject* object_by_id(const std::string& id) = 0;
  virtual std::shared_ptr<Material> material(const std::string& id) = 0;
  virtual std::shared_ptr<AudioClip> clip(const std::string& id) = 0;
  virtual std::shared_ptr<Sprite> sprite(const std::string& id) = 0;
  [[noreturn]] void fail(const std::string& message) const { throw SceneDataError(message); }
  /// A value the editor would refuse: reported where it stands, the scene still loads.
  virtual void warn(const std::string& message) { (void)message; }
  /// Length of the scene list that scene-list positions are checked against; -1: not checked.
  virtual int scene_count() const { return -1; }
  /// Field names and list positions down to the value being read: "Levels", "[1]", "Seconds".
  std::vector<std::string> path;
};

/// What the editor accepts for a number field beyond its type.
struct FieldLimits {
  enum class Kind { EditorRange, SceneIndex };
  Kind kind;
  double min = 0;
  double max = 0;
};
/// The editor's range, both ends included; values outside load with a warning.
constexpr FieldLimits editor_range(double min, double max) { return {FieldLimits::Kind::EditorRange, min, max}; }
/// A position in the scene list; values outside the list are refused.
constexpr FieldLimits scene_index() { return {FieldLimits::Kind::SceneIndex}; }

using FieldReader = std::function<void(void* target, const nlohmann::json&, LoadContext&)>;

struct FieldInfo {
  std::string name;
  FieldReader read;
};

struct ClassInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<Component*(GameObject&)> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  uint8_t callback_mask = 0;

  const FieldInfo* field(std::string_view n) const;
  const OperationInfo* operation(std::string_view n) const;
};

class Registry {
 public:
  static Registry& global();
  /// Returns the existing entry when the name is registered already.
  ClassInfo& add(std::string name, std::type_index type, bool& created);
  const ClassInfo* find(std::string_view name) const;
  const ClassInfo* find(std::type_index type) const;
  std::vector<std::string> names() const;

 private:
  std::vector<std::unique_ptr<ClassInfo>> classes_;
  // find(type)'s answers by the type's name pointer (every add_component asks);
  // another copy of a type's info, with its name elsewhere, is looked up afresh.
  mutable std::unordered_map<const char*, const ClassInfo*> by_type_name_;
};

/// Names of an enumeration's values for scene data; specialise per enum:
///   template <> struct EnumNames<Scenes> { static constexpr std::pair<Scenes, const char*> values[] = {...}; };
template <class E>
struct EnumNames;

namespace detail {
/// How scene data is read into a field of type T; defined in engine/field_readers.h.
template <class T>
struct FieldValue;
void check_limits(double value, const FieldLimits& limits, LoadContext& ctx);
}  // namespace detail

/// The fields of a nested record type, declared by its static reflect().
template <class T>
class RecordBuilder {
 public:
  template <class M>
  RecordBuilder& field(const char* name, M T::*member) {
    fields_.push_back({name, [member](void* target, const nlohmann::json& j, LoadContext& ctx) {
                         detail::FieldValue<M>::read(static_cast<T*>(target)->*member, j, ctx);
                       }});
    return *this;
  }
  template <class M>
  RecordBuilder& field(const char* name, M T::*member, FieldLimits limits) {
    static_assert(std::is_arithmetic_v<M>, "limits are for number fields");
    fields_.push_back({name, [member, limits](void* target, const nlohmann::json& j, LoadContext& ctx) {
                         M& value = static_cast<T*>(target)->*member;
                         detail::FieldValue<M>::read(value, j, ctx);
                         detail::check_limits(static_cast<double>(value), limits, ctx);
                       }});
    return *this;
  }
  const std::vector<FieldInfo>& fields() const { return fields_; }

 private:
  std::vector<FieldInfo> fields_;
};

template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  template <class M>
  ClassBuilder& field(const char* name, M T::*member) {
    info_.fields.push_back({name, [member](void* target, const nlohmann::json& j, LoadContext& ctx) {
                              detail::FieldValue<M>::read(static_cast<T*>(static_cast<Component*>(target))->*member,
                                                          j, ctx);
                            }});
    return *this;
  }
  template <class M>
  ClassBuilder& field(const char* name, M T::*member, FieldLimits limits) {
    static_assert(std::is_arithmetic_v<M>, "limits are for number fields");
    info_.fields.push_back({name, [member, limits](void* target, const nlohmann::json& j, LoadContext& ctx) {
                              M& value = static_cast<T*>(static_cast<Component*>(target))->*member;
                              detail::FieldValue<M>::read(value, j, ctx);
                              detail::check_limits(static_cast<double>(value), limits, ctx);
                            }});
    return *this;
  }
  /// A field read by custom code (for engine components with derived state).
  ClassBuilder& field_fn(const char* name, std::function<void(T&, const nlohmann::json&, LoadContext&)> fn) {
    info_.fields.push_back({name, [fn](void* target, const nlohmann::json& j, LoadContext& ctx) {
                              fn(*static_cast<T*>(static_cast<Component*>(target)), j, ctx);
                            }});
    return *this;
  }
  ClassBuilder& op(const char* name, void (T::*fn)()) {
    return add_op(name, ArgKind::None, false, [fn](Component& c, const Arg&) { (static_cast<T&>(c).*fn)(); });
  }
  ClassBuilder& op(const char* name, void (T::*fn)(int32_t)) {
    return add_op(name, ArgKind::Int, false,
                  [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(a.as_int()); });
  }
  ClassBuilder& op(const char* name, void (T::*fn)(float)) {
    return add_op(name, ArgKind::Float, false,
                  [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(a.as_float()); });
  }
  ClassBuilder& op(const char* name, void (T::*fn)(bool)) {
    return add_op(name, ArgKind::Bool, false,
                  [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(a.as_bool()); });
  }
  ClassBuilder& op(const char* name, void (T::*fn)(const std::string&)) {
    return add_op(name, ArgKind::String, false,
                  [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(a.as_string()); });
  }
  /// An operation that messages from the host may call (one text argument).
  ClassBuilder& host_op(const char* name, void (T::*fn)(const std::string&)) {
    return add_op(name, ArgKind::String, true,
                  [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(a.as_string()); });
  }

 private:
  ClassBuilder& add_op(const char* name, ArgKind kind, bool host, std::function<void(Component&, const Arg&)> call) {
    info_.operations.push_back({name, kind, host, std::move(call)});
    return *this;
  }
  ClassInfo& info_;
};

/// Registers T under `name` (once; later calls return the existing entry).
template <class T>
const ClassInfo& register_class(std::string name) {
  bool created = false;
  ClassInfo& info = Registry::global().add(std::move(name), typeid(T), created);
  if (created) {
    info.callback_mask = detail::callback_mask<T>();
    info.create = [](GameObject& o) -> Component* { return o.add_component<T>(); };
    ClassBuilder<T> builder(info);
    T::reflect(builder);
  }
  return info;
}

}  // namespace rw
