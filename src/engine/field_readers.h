// field_readers: how scene data is read into component fields and records, by
// the field's C++ type (see engine/registry.h for the kinds). Included by the
// .cpp files that define reflect() or read scene data themselves, never by a
// header, so that the JSON library stays out of the headers.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/layer_mask.h"
#include "engine/registry.h"

namespace rw {

template <class T, class = void>
struct has_enum_names : std::false_type {};
template <class T>
struct has_enum_names<T, std::void_t<decltype(EnumNames<T>::values)>> : std::true_type {};

template <class T, class = void>
struct is_record : std::false_type {};
template <class T>
struct is_record<T, std::void_t<decltype(T::reflect(std::declval<RecordBuilder<T>&>()))>>
    : std::true_type {};

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T>
struct is_ref : std::false_type {};
template <class T>
struct is_ref<Ref<T>> : std::true_type {};
template <class T>
struct is_shared : std::false_type {};
template <class T>
struct is_shared<std::shared_ptr<T>> : std::true_type {};

namespace detail {
float read_float(const nlohmann::json& j, LoadContext& ctx);
int32_t read_int(const nlohmann::json& j, LoadContext& ctx);
Vec3 read_vec3(const nlohmann::json& j, LoadContext& ctx);
Vec2 read_vec2(const nlohmann::json& j, LoadContext& ctx);
Color read_color(const nlohmann::json& j, LoadContext& ctx);
LayerMask read_layer_mask(const nlohmann::json& j, LoadContext& ctx);
GameObject* read_object_ref(const nlohmann::json& j, LoadContext& ctx);
/// Refuses an integer that names no value of the enumeration.
void check_enum_value(bool named, int32_t value, LoadContext& ctx);
/// Keeps ctx.path on one more step while a nested value is read.
struct PathStep {
  PathStep(LoadContext& ctx, std::string step) : ctx_(ctx) { ctx_.path.push_back(std::move(step)); }
  ~PathStep() { ctx_.path.pop_back(); }
  PathStep(const PathStep&) = delete;
  PathStep& operator=(const PathStep&) = delete;

 private:
  LoadContext& ctx_;
};
const std::string& json_type_name(const nlohmann::json& j);
/// Adds "[i]" or ".name" to a path while reading nested values.
std::string with_context(const std::string& where, const std::string& message);
}  // namespace detail

/// Reads a JSON object into fields, refusing unknown keys.
void read_fields(void* target, const std::vector<FieldInfo>& fields, const nlohmann::json& j,
                 LoadContext& ctx, const std::string& type_name);

/// The field that read_fields reads `key` with, or null.
const FieldInfo* find_field(const std::vector<FieldInfo>& fields, const std::string& key);

/// A member of a fields object with the field that reads it, looked up once.
struct ResolvedField {
  const std::string* key;
  const nlohmann::json* value;
  const FieldInfo* field;
};
/// Reads members whose fields were found beforehand, in their order; errors
/// and warnings read as read_fields gives them.
void read_resolved_fields(void* target, const ResolvedField* first, size_t count, LoadContext& ctx);

template <class T>
const std::vector<FieldInfo>& record_fields() {
  static const std::vector<FieldInfo> fields = [] {
    RecordBuilder<T> b;
    T::reflect(b);
    return b.fields();
  }();
  return fields;
}

template <class T>
void read_value(T& out, const nlohmann::json& j, LoadContext& ctx) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) ctx.fail("expected true or false, got " + detail::json_type_name(j));
    out = j.get<bool>();
  } else if constexpr (std::is_enum_v<T>) {
    if constexpr (has_enum_names<T>::value) {
      if (j.is_string()) {
        for (const auto& [value, name] : EnumNames<T>::values)
          if (j.get<std::string>() == name) {
            out = value;
            return;
          }
        ctx.fail("unknown value \"" + j.get<std::string>() + "\"");
      }
    }
    const int32_t n = detail::read_int(j, ctx);
    if constexpr (has_enum_names<T>::value) {
      bool named = false;
      for (const auto& entry : EnumNames<T>::values) named = named || static_cast<int32_t>(entry.first) == n;
      detail::check_enum_value(named, n, ctx);
    }
    out = static_cast<T>(n);
  } else if constexpr (std::is_integral_v<T>) {
    out = static_cast<T>(detail::read_int(j, ctx));
  } else if constexpr (std::is_floating_point_v<T>) {
    out = detail::read_float(j, ctx);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) ctx.fail("expected a text, got " + detail::json_type_name(j));
    out = j.get<std::string>();
  } else if constexpr (std::is_same_v<T, Vec3>) {
    out = detail::read_vec3(j, ctx);
  } else if constexpr (std::is_same_v<T, Vec2>) {
    out = detail::read_vec2(j, ctx);
  } else if constexpr (std::is_same_v<T, Color>) {
    out = detail::read_color(j, ctx);
  } else if constexpr (std::is_same_v<T, LayerMask>) {
    out = detail::read_layer_mask(j, ctx);
  } else if constexpr (std::is_same_v<T, Quat>) {
    out = Quat::euler(detail::read_vec3(j, ctx));
  } else if constexpr (is_ref<T>::value) {
    using Target = std::remove_pointer_t<decltype(std::declval<T>().get())>;
    GameObject* o = detail::read_object_ref(j, ctx);
    if (!o) {
      out = T{};
    } else if constexpr (std::is_same_v<Target, GameObject>) {
      out = o;
    } else {
      auto* c = o->get_component<Target>();
      if (!c) ctx.fail("object \"" + o->name() + "\" has no component of the kind this field needs");
      out = c;
    }
  } else if constexpr (is_shared<T>::value) {
    using A = typename T::element_type;
    if (j.is_null()) {
      out.reset();
      return;
    }
    if (!j.is_string()) ctx.fail("expected an asset id, got " + detail::json_type_name(j));
    const std::string id = j.get<std::string>();
    if constexpr (std::is_same_v<A, Material>) out = ctx.material(id);
    else if constexpr (std::is_same_v<A, AudioClip>) out = ctx.clip(id);
    else if constexpr (std::is_same_v<A, Sprite>) out = ctx.sprite(id);
    else static_assert(sizeof(A) == 0, "unsupported asset type");
    if (!out) ctx.fail("no asset with id \"" + id + "\"");
  } else if constexpr (is_vector<T>::value) {
    if (!j.is_array()) ctx.fail("expected a list, got " + detail::json_type_name(j));
    out.clear();
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        // Numbers never warn, so only their errors need the position (a
        // ground's thousands of heights would spell each one out otherwise).
        if constexpr (std::is_floating_point_v<typename T::value_type>) {
          out[i] = static_cast<typename T::value_type>(detail::read_float(j[i], ctx));
          continue;
        }
        detail::PathStep step(ctx, "[" + std::to_string(i) + "]");
        read_value(out[i], j[i], ctx);
      } catch (const SceneDataError& e) {
        throw SceneDataError(detail::with_context("[" + std::to_string(i) + "]", e.what()));
      }
    }
  } else if constexpr (is_record<T>::value) {
    read_fields(&out, record_fields<T>(), j, ctx, "record");
  } else {
    static_assert(sizeof(T) == 0, "field type not readable from scene data");
  }
}

namespace detail {
template <class T>
struct FieldValue {
  static void read(T& out, const nlohmann::json& j, LoadContext& ctx) { read_value(out, j, ctx); }
};
}  // namespace detail

}  // namespace rw
