/*
 * Keeps class descriptions that can be found by name or by C++ type, and fills an object's fields
 * from JSON through the readers those descriptions hold. read_fields matches each key to a field
 * and read_one runs its reader; the functions in detail each check and convert one kind of value.
 * A problem is raised through ctx.fail, which the readers count on not to return. As the error
 * climbs, read_one adds the key at each level, so the final message names the whole path.
 */
#include "engine/registry.h"

#include <array>
#include <cmath>
#include <limits>

#include "engine/field_readers.h"

namespace rw {

// A fraction is cut toward zero, so 2.9 gives 2 and -2.9 gives -2; a text gives 0 and is not
// parsed.
int32_t Arg::as_int() const {
  if (auto* v = std::get_if<int32_t>(&value)) return *v;
  if (auto* v = std::get_if<float>(&value)) return static_cast<int32_t>(*v);
  if (auto* v = std::get_if<bool>(&value)) return *v ? 1 : 0;
  return 0;
}

float Arg::as_float() const {
  if (auto* v = std::get_if<float>(&value)) return *v;
  if (auto* v = std::get_if<int32_t>(&value)) return static_cast<float>(*v);
  return 0;
}

bool Arg::as_bool() const {
  if (auto* v = std::get_if<bool>(&value)) return *v;
  if (auto* v = std::get_if<int32_t>(&value)) return *v != 0;
  return false;
}

std::string Arg::as_string() const {
  if (auto* v = std::get_if<std::string>(&value)) return *v;
  if (auto* v = std::get_if<int32_t>(&value)) return std::to_string(*v);
  return {};
}

// Of two equal names this finds the first, where find_field takes the last. The result points into
// fields and is good only until that vector changes.
const FieldInfo* ClassInfo::field(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OperationInfo* ClassInfo::operation(std::string_view n) const {
  for (const auto& o : operations)
    if (o.name == n) return &o;
  return nullptr;
}

// Built on the first call, so classes can register during static initialisation in whatever order
// their files run.
Registry& Registry::global() {
  static Registry registry;
  return registry;
}

// A name already present returns the existing entry with its type untouched. Entries sit behind
// unique_ptr, which keeps the returned reference good while classes_ grows.
ClassInfo& Registry::add(std::string name, std::type_index type, bool& created) {
  for (auto& c : classes_)
    if (c->name == name) {
      created = false;
      return *c;
    }
  created = true;
  by_type_name_.clear();  // the answers so far may miss the new class
  auto info = std::make_unique<ClassInfo>();
  info->name = std::move(name);
  info->type = type;
  classes_.push_back(std::move(info));
  return *classes_.back();
}

const ClassInfo* Registry::find(std::string_view name) const {
  for (const auto& c : classes_)
    if (c->name == name) return c.get();
  return nullptr;
}

// A miss is cached as null too, which is why add() empties by_type_name_: otherwise a type looked
// up before its registration would stay unknown.
const ClassInfo* Registry::find(std::type_index type) const {
  auto [it, fresh] = by_type_name_.try_emplace(type.name(), nullptr);
  if (fresh)
    for (const auto& c : classes_)
      if (c->type == type) {
        it->second = c.get();
        break;
      }
  return it->second;
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (const auto& c : classes_) out.push_back(c->name);
  return out;
}

const FieldInfo* find_field(const std::vector<FieldInfo>& fields, const std::string& key) {
  // The last of equal names wins, as it always has.
  for (auto f = fields.rbegin(); f != fields.rend(); ++f)
    if (f->name == key) return &*f;
  return nullptr;
}

namespace {
void read_one(void* target, const FieldInfo& field, const std::string& key, const nlohmann::json& value,
              LoadContext& ctx) {
  try {
    detail::PathStep step(ctx, key);
    field.read(target, value, ctx);
  } catch (const SceneDataError& e) {
    throw SceneDataError(detail::with_context(key, e.what()));
  } catch (const std::exception& e) {
    // A library error inside a reader still names its field.
    throw SceneDataError(detail::with_context(key, e.what()));
  }
}
}  // namespace

// Keys are taken in the order of j, not of the field table, and a field without a key keeps the
// value target already had. A failure part way leaves the earlier fields set.
void read_fields(void* target, const std::vector<FieldInfo>& fields, const nlohmann::json& j,
                 LoadContext& ctx, const std::string& type_name) {
  if (!j.is_object()) ctx.fail("expected an object of fields for " + type_name + ", got " + detail::json_type_name(j));
  for (auto it = j.begin(); it != j.end(); ++it) {
    const FieldInfo* field = find_field(fields, it.key());
    if (!field) ctx.fail("field \"" + it.key() + "\": no such field in " + type_name);
    read_one(target, *field, it.key(), it.value(), ctx);
  }
}

void read_resolved_fields(void* target, const ResolvedField* first, size_t count, LoadContext& ctx) {
  for (const ResolvedField* f = first; f != first + count; ++f) read_one(target, *f->field, *f->key, *f->value, ctx);
}

namespace detail {

// For key a, the message field "b": bad becomes field "a.b": bad, while a rest that begins with a
// bracket joins without a dot, as in a[2]. A message without the prefix is the innermost one and
// gets it here.
std::string with_context(const std::string& where, const std::string& message) {
  // Messages read "field \"a.b[2].c\": problem"; prepend this level's name.
  const std::string prefix = "field \"";
  if (message.rfind(prefix, 0) == 0) {
    std::string rest = message.substr(prefix.size());
    std::string sep = (!rest.empty() && rest[0] == '[') ? "" : ".";
    if (!where.empty() && where[0] == '[') return prefix + where + sep + rest;
    return prefix + where + sep + rest;
  }
  return prefix + where + "\": " + message;
}

const std::string& json_type_name(const nlohmann::json& j) {
  static const std::string names[] = {"null", "an object", "a list", "a text", "a flag", "a number"};
  switch (j.type()) {
    case nlohmann::json::value_t::null: return names[0];
    case nlohmann::json::value_t::object: return names[1];
    case nlohmann::json::value_t::array: return names[2];
    case nlohmann::json::value_t::string: return names[3];
    case nlohmann::json::value_t::boolean: return names[4];
    default: return names[5];
  }
}

float read_float(const nlohmann::json& j, LoadContext& ctx) {
  if (!j.is_number()) ctx.fail("expected a number, got " + json_type_name(j));
  double v = j.get<double>();
  if (!std::isfinite(v)) ctx.fail("expected a finite number");
  return static_cast<float>(v);
}

int32_t read_int(const nlohmann::json& j, LoadContext& ctx) {
  if (j.is_number_integer()) {
    // Tested first because an unsigned value above the int64_t range would wrap in get<int64_t>().
    if (j.is_number_unsigned()) {
      auto v = j.get<uint64_t>();
      if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) ctx.fail("number out of range");
      return static_cast<int32_t>(v);
    }
    auto v = j.get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      ctx.fail("number out of range");
    return static_cast<int32_t>(v);
  }
  if (j.is_number_float()) {
    double v = j.get<double>();
    // 3.0 is accepted as 3, while 2.5 falls through to the fail below. The size test comes before
    // the cast, which is undefined for values that do not fit.
    if (v == std::floor(v) && std::fabs(v) < 2147483647.0) return static_cast<int32_t>(v);
  }
  ctx.fail("expected a whole number, got " + json_type_name(j));
}

/// Up to four numbers, as many as the list holds (vectors and colours).
struct Numbers {
  std::array<float, 4> v{};
  size_t size = 0;
  float operator[](size_t i) const { return v[i]; }
};

static Numbers read_numbers(const nlohmann::json& j, LoadContext& ctx, size_t min_n, size_t max_n) {
  // The length is checked before the fill below; callers must keep max_n at 4 or less, the room in
  // Numbers.
  if (!j.is_array() || j.size() < min_n || j.size() > max_n)
    ctx.fail("expected a list of " + std::to_string(min_n) +
             (max_n != min_n ? " to " + std::to_string(max_n) : "") + " numbers");
  Numbers out;
  for (const auto& e : j) out.v[out.size++] = read_float(e, ctx);
  return out;
}

Vec3 read_vec3(const nlohmann::json& j, LoadContext& ctx) {
  auto n = read_numbers(j, ctx, 3, 3);
  return {n[0], n[1], n[2]};
}

Vec2 read_vec2(const nlohmann::json& j, LoadContext& ctx) {
  auto n = read_numbers(j, ctx, 2, 2);
  return {n[0], n[1]};
}

Color read_color(const nlohmann::json& j, LoadContext& ctx) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      auto hex = [&](size_t i) {
        try {
          return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f;
        } catch (...) {
          ctx.fail("bad colour \"" + s + "\"");
        }
      };
      // Each pair of digits is scaled to 0..1: "#ff8000" gives 1, about 0.502 and 0, with alpha 1
      // as there is no fourth pair. Numbers in a list are taken unscaled.
      return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
    }
    ctx.fail("bad colour \"" + s + "\" (use \"#rrggbb\" or a list of numbers)");
  }
  auto n = read_numbers(j, ctx, 3, 4);
  return {n[0], n[1], n[2], n.size == 4 ? n[3] : 1.0f};
}

static std::string number_text(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  // to_string writes six decimals, so 0.25 arrives as 0.250000 and is trimmed to 0.25.
  std::string s = std::to_string(v);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

void check_limits(double value, const FieldLimits& limits, LoadContext& ctx) {
  switch (limits.kind) {
    case FieldLimits::Kind::EditorRange:
      // Only a warning: the value stays in use, unlike a bad scene position, which stops the load.
      if (value < limits.min || value > limits.max)
        ctx.warn(number_text(value) + " is outside the editor's range " + number_text(limits.min) + " to " +
                 number_text(limits.max));
      return;
    case FieldLimits::Kind::SceneIndex: {
      const int n = ctx.scene_count();
      // A negative count skips the check. With 3 scenes, 0 to 2 pass and 3 fails; with none, every
      // position fails.
      if (n >= 0 && (value < 0 || value >= n))
        ctx.fail("scene-list position " + number_text(value) + " is not in the scene list (" +
                 (n == 0 ? std::string("which is empty") : "0 to " + std::to_string(n - 1)) + ")");
      return;
    }
  }
}

void check_enum_value(bool named, int32_t value, LoadContext& ctx) {
  if (!named) ctx.fail(std::to_string(value) + " names no value of this field");
}

LayerMask read_layer_mask(const nlohmann::json& j, LoadContext& ctx) {
  if (j.is_number_unsigned() && j.get<uint64_t>() <= 0xFFFFFFFFull) return static_cast<uint32_t>(j.get<uint64_t>());
  if (!j.is_array()) ctx.fail("expected a bit mask from 0 to 4294967295 or a list of layers");
  LayerMask mask;
  for (const auto& layer : j) {
    if (!layer.is_number_integer() || layer.get<int64_t>() < 0 || layer.get<int64_t>() > 31)
      ctx.fail("layers are numbers 0 to 31");
    // The list [0, 3] sets bits 1 and 8, together 9; a repeated layer changes nothing.
    mask.bits |= 1u << layer.get<int64_t>();
  }
  return mask;
}

GameObject* read_object_ref(const nlohmann::json& j, LoadContext& ctx) {
  if (j.is_null()) return nullptr;
  if (!j.is_string()) ctx.fail("expected an object id, got " + json_type_name(j));
  // The object must already be known to the context when the field is read; null is the way to say
  // no object.
  GameObject* o = ctx.object_by_id(j.get<std::string>());
  if (!o) ctx.fail("no object with id \"" + j.get<std::string>() + "\"");
  return o;
}

}  // namespace detail
}  // namespace rw
