// widgets: scene-data fields of the widget classes, click events and their
// scene-wired listeners, and rect resolution.
#include <limits>

#include "engine/field_readers.h"
#include "engine/log.h"
#include "engine/ui/icons.h"
#include "engine/ui/ui.h"

namespace rw {

void RectLayout::reflect(RecordBuilder<RectLayout>& r) {
  // The quoted names are the keys used in scene data; renaming one breaks the scenes that use it.
  r.field("anchorMin", &RectLayout::anchor_min)
      .field("anchorMax", &RectLayout::anchor_max)
      .field("pivot", &RectLayout::pivot)
      .field("position", &RectLayout::position)
      .field("size", &RectLayout::size);
}

// Anchors are fractions of the parent. In an 800 by 600 parent at the origin, with anchors and
// pivot all 0.5, position (10, 0) and size (200, 50), the pivot point is (410, 300) and the rect
// starts at (310, 275).
ScreenRect resolve_rect(const RectLayout& l, const ScreenRect& parent) {
  const float min_x = parent.x + l.anchor_min.x * parent.width;
  const float min_y = parent.y + l.anchor_min.y * parent.height;
  const float max_x = parent.x + l.anchor_max.x * parent.width;
  const float max_y = parent.y + l.anchor_max.y * parent.height;
  ScreenRect r;
  // The size is added to the span between the anchors. With anchors 0 and 1 in a parent 800 wide,
  // a size of -40 gives 760, which a pivot of 0.5 centres at x = 20.
  r.width = (max_x - min_x) + l.size.x;
  r.height = (max_y - min_y) + l.size.y;
  // The anchor point lies between the anchors as the pivot lies in the rect.
  const float pivot_x = min_x + (max_x - min_x) * l.pivot.x + l.position.x;
  const float pivot_y = min_y + (max_y - min_y) * l.pivot.y + l.position.y;
  r.x = pivot_x - l.pivot.x * r.width;
  r.y = pivot_y - l.pivot.y * r.height;
  return r;
}

void Panel::reflect(ClassBuilder<Panel>& c) {
  // Adds the fields common to all widgets; each widget class calls it before adding its own.
  reflect_widget(c);
  c.field("color", &Panel::color);
}

void Canvas::reflect(ClassBuilder<Canvas>& c) { reflect_widget(c); }

void Text::reflect(ClassBuilder<Text>& c) {
  reflect_widget(c);
  c.field("text", &Text::text)
      .field("color", &Text::color)
      .field("fontSize", &Text::font_size)
      .field("alignment", &Text::alignment)
      .field("bold", &Text::bold);
}

void Image::reflect(ClassBuilder<Image>& c) {
  reflect_widget(c);
  c.field("sprite", &Image::sprite).field("color", &Image::color).field("fillAmount", &Image::fill_amount);
}

void Icon::reflect(ClassBuilder<Icon>& c) {
  reflect_widget(c);
  c.field_fn("icon",
             [](Icon& i, const nlohmann::json& j, LoadContext& ctx) {
               // The code after ctx.fail counts on it not returning: the get below needs a string.
               if (!j.is_string()) ctx.fail("expected an icon name, got " + detail::json_type_name(j));
               const std::string name = j.get<std::string>();
               // Refusing an unknown name at load time, with the known ones listed, means that
               // drawing can look the icon up by name later.
               if (!icon_triangles(name)) {
                 std::string known;
                 for (const std::string& n : icon_names()) known += (known.empty() ? "" : ", ") + n;
                 ctx.fail("unknown icon \"" + name + "\" (known: " + known + ")");
               }
               i.icon = name;
             })
      .field("color", &Icon::color);
}

void Slider::reflect(ClassBuilder<Slider>& c) {
  reflect_widget(c);
  c.field("value", &Slider::value).field("fillColor", &Slider::fill_color).field("backColor", &Slider::back_color);
}

void Button::reflect(ClassBuilder<Button>& c) {
  reflect_widget(c);
  // The three events share one reader, so their listener lists have the same format.
  c.field("interactable", &Button::interactable)
      .field("color", &Button::color)
      .field_fn("onClick", [](Button& b, const nlohmann::json& j, LoadContext& ctx) { read_click_event(b.onClick, j, ctx); })
      .field_fn("onPress", [](Button& b, const nlohmann::json& j, LoadContext& ctx) { read_click_event(b.onPress, j, ctx); })
      .field_fn("onRelease",
                [](Button& b, const nlohmann::json& j, LoadContext& ctx) { read_click_event(b.onRelease, j, ctx); });
}

void Button::click() {
  // A click made by code needs no pointer position: there is no hit test, so neither a covering
  // widget nor an alert stops it. The events run in the order that a real press and release gives.
  if (!shown() || !interactable) return;
  onPress.invoke();
  onRelease.invoke();
  onClick.invoke();
}

void register_ui_classes() {
  register_class<Canvas>("Canvas");
  register_class<Panel>("Panel");
  register_class<Text>("Text");
  register_class<Image>("Image");
  register_class<Icon>("Icon");
  register_class<Slider>("Slider");
  register_class<Button>("Button");
}

// --- click events ------------------------------------------------------------

void WiredListener::run() const {
  GameObject* o = target.get();
  // The target can be destroyed after the scene was loaded, so a missing one is logged and the
  // event's other listeners still run.
  if (!o) {
    log_warning("button listener skipped: its target object is gone");
    return;
  }
  switch (action) {
    case Action::Show: o->set_active(true); break;
    case Action::Hide: o->set_active(false); break;
    // Flips the object's own flag, not its visible state: under an inactive parent it changes
    // nothing on screen until the parent is active.
    case Action::Toggle: o->set_active(!o->active_self()); break;
    case Action::Operation:
      // The operation was checked at load time, but the components may have changed since, so a
      // refusal is only logged.
      if (!o->send_message(operation, arg))
        log_warning("button listener skipped: no component of \"" + o->name() + "\" takes \"" + operation + "\"");
      break;
  }
}

void ClickEvent::add_listener(std::function<void()> fn) {
  // An empty function is dropped here, because calling it in invoke would throw.
  if (fn) code_.push_back(std::move(fn));
}

void ClickEvent::add_wired(WiredListener listener) { wired_.push_back(std::move(listener)); }

// Listeners wired in scene data stay, and listener_count goes on counting them.
void ClickEvent::remove_all_listeners() { code_.clear(); }

size_t ClickEvent::listener_count() const { return wired_.size() + code_.size(); }

// Runs the wired listeners first, then those added by code, each group in the order added. Because
// of the copies, a listener added during the run waits for the next invoke, and one removed during
// it still runs this time.
void ClickEvent::invoke() {
  // Copies: a listener may change this event's lists while we run them.
  const std::vector<WiredListener> wired = wired_;
  const std::vector<std::function<void()>> code = code_;
  for (const auto& w : wired) w.run();
  for (const auto& fn : code) fn();
}

namespace {

const OperationInfo* find_operation(const GameObject& o, const std::string& name) {
  // Components are asked in their order on the object and the first that knows the name wins;
  // those without class info are passed over.
  for (const auto& c : o.components())
    if (c->class_info())
      if (const OperationInfo* op = c->class_info()->operation(name)) return op;
  return nullptr;
}

Arg read_arg_for(const OperationInfo& op, const nlohmann::json* j, LoadContext& ctx) {
  // A missing argument and an explicit null are treated alike: both are right for an operation
  // without an argument and wrong for any other.
  if (op.arg == ArgKind::None) {
    if (j && !j->is_null()) ctx.fail("operation \"" + op.name + "\" takes no argument");
    return {};
  }
  if (!j || j->is_null()) ctx.fail("operation \"" + op.name + "\" needs an argument");
  switch (op.arg) {
    case ArgKind::Int:
      if (!j->is_number_integer()) ctx.fail("operation \"" + op.name + "\" takes an integer, got " + detail::json_type_name(*j));
      // Unsigned values are compared as unsigned, because one beyond the int64_t range would turn
      // negative when read as signed and could slip under the upper limit. 3000000000 is refused,
      // being above 2147483647.
      if (j->is_number_unsigned() ? j->get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())
                                  : (j->get<int64_t>() < std::numeric_limits<int32_t>::min() ||
                                     j->get<int64_t>() > std::numeric_limits<int32_t>::max()))
        ctx.fail("argument of \"" + op.name + "\" does not fit 32 bits");
      return Arg(static_cast<int32_t>(j->get<int64_t>()));
    case ArgKind::Float:
      // Whole numbers are accepted too, so 2 serves as well as 2.0.
      if (!j->is_number()) ctx.fail("operation \"" + op.name + "\" takes a number, got " + detail::json_type_name(*j));
      return Arg(j->get<float>());
    case ArgKind::Bool:
      if (!j->is_boolean()) ctx.fail("operation \"" + op.name + "\" takes true or false, got " + detail::json_type_name(*j));
      return Arg(j->get<bool>());
    case ArgKind::String:
      if (!j->is_string()) ctx.fail("operation \"" + op.name + "\" takes a text, got " + detail::json_type_name(*j));
      return Arg(j->get<std::string>());
    case ArgKind::None: break;
  }
  return {};
}

WiredListener read_listener(const nlohmann::json& j, LoadContext& ctx) {
  if (!j.is_object()) ctx.fail("expected a listener object, got " + detail::json_type_name(j));
  // Unknown keys are refused so that a misspelt one is reported instead of silently ignored.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k != "target" && k != "op" && k != "arg" && k != "show" && k != "hide" && k != "toggle")
      ctx.fail("unknown listener key \"" + k + "\" (use target with op and arg, show, hide or toggle)");
  }
  // Counts the keys present, not their values: "show" together with "hide" gives 2 and fails even
  // if one of them is false.
  const int actions = int(j.contains("op")) + int(j.contains("show")) + int(j.contains("hide")) + int(j.contains("toggle"));
  if (actions != 1) ctx.fail("a listener needs exactly one of \"op\", \"show\", \"hide\" or \"toggle\"");
  if (!j.contains("target")) ctx.fail("a listener needs a \"target\"");
  GameObject* target = detail::read_object_ref(j["target"], ctx);
  if (!target) ctx.fail("a listener needs a target object, got null");

  WiredListener w;
  w.target = target;
  if (j.contains("op")) {
    if (!j["op"].is_string()) ctx.fail("\"op\" must be an operation name");
    w.operation = j["op"].get<std::string>();
    // Looked up while loading, so a wrong name or argument type fails there and not at the first
    // click. The target's components must therefore already be in place.
    const OperationInfo* op = find_operation(*target, w.operation);
    if (!op) ctx.fail("object \"" + target->name() + "\" has no operation \"" + w.operation + "\"");
    w.arg = read_arg_for(*op, j.contains("arg") ? &j["arg"] : nullptr, ctx);
    return w;
  }
  if (j.contains("arg")) ctx.fail("\"arg\" goes only with \"op\"");
  auto flag = [&](const char* key) {
    if (!j[key].is_boolean()) ctx.fail(std::string("\"") + key + "\" takes true or false");
    return j[key].get<bool>();
  };
  if (j.contains("show")) {
    // The flag may be false, which reverses the action: "show": false hides, and "hide": false
    // below shows.
    w.action = flag("show") ? WiredListener::Action::Show : WiredListener::Action::Hide;
  } else if (j.contains("hide")) {
    w.action = flag("hide") ? WiredListener::Action::Hide : WiredListener::Action::Show;
  } else {
    // Unlike the other two, a false toggle has no opposite action to stand for, so it is refused.
    if (!flag("toggle")) ctx.fail("\"toggle\" must be true");
    w.action = WiredListener::Action::Toggle;
  }
  return w;
}

}  // namespace

// Adds to the event without clearing it first. If an entry fails, those before it have already
// been added when the error leaves here.
void read_click_event(ClickEvent& event, const nlohmann::json& j, LoadContext& ctx) {
  if (!j.is_array()) ctx.fail("expected a list of listeners, got " + detail::json_type_name(j));
  for (size_t i = 0; i < j.size(); ++i) {
    try {
      event.add_wired(read_listener(j[i], ctx));
    } catch (const SceneDataError& e) {
      // Puts the entry's place in front of the message, counted from zero: the third listener is
      // reported as [2].
      throw SceneDataError(detail::with_context("[" + std::to_string(i) + "]", e.what()));
    }
  }
}

}  // namespace rw
