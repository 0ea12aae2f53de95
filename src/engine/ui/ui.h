// ui: screen-space widgets, layout, hit-testing and click dispatch; the
// alert of the installed Dialogs service is drawn over them and is modal.
//
// Layout: pixels, origin at the screen's top-left, y down. Every widget has a
// RectLayout relative to the rect of its nearest ancestor object that carries
// a widget (the whole screen when there is none). Anchors are fractions of
// that parent rect (0,0 top-left, 1,1 bottom-right); their span plus `size`
// gives the widget's size, so stretched anchors follow any screen shape. An
// object's rect is the rect of its first widget component: further widgets on
// the same object (a Button on an Image) share it.
//
// Draw and hit order: a depth-first walk of the scene roots, children after
// (over) their parent, siblings by `order` of their first widget and then by
// child position. The topmost shown widget under the pointer decides a click:
//   - a shown Button takes it; if it is interactable its events run, if not
//     the click stops there and nothing runs (as a disabled button does);
//   - any other shown widget with raycast_target takes it and blocks what is
//     under it (panels, loading screens);
//   - everything else lets it through. Hidden widgets (object inactive in the
//     hierarchy, or the component disabled) take nothing.
// While an alert is showing it is modal: only its button reacts (it dismisses
// the alert) and every other click is swallowed.
//
// Scale: an object's own local scale (x, y) draws its widgets bigger or
// smaller about their rect's centre, and a widget drawn larger than its rect
// fades by the same factor (alpha / scale), so one that pops in from large
// lands solid; layout, children and clicks ignore scale.
//
// Limits: no rotation of widgets, no text measuring (texts fill their rect),
// no keyboard focus. Depends on the engine core only; no SDL or GL here:
// the renderer translates build_draw_items().
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/platform/dialogs.h"
#include "engine/registry.h"

namespace rw {

enum class TextAlign { Left, Center, Right };
template <>
struct EnumNames<TextAlign> {
  static constexpr std::pair<TextAlign, const char*> values[] = {
      {TextAlign::Left, "Left"}, {TextAlign::Center, "Center"}, {TextAlign::Right, "Right"}};
};

/// Scene data: "rect": {"anchorMin": [x,y], "anchorMax": [x,y], "pivot": [x,y],
///                      "position": [x,y], "size": [w,h]}; missing keys keep defaults.
struct RectLayout {
  Vec2 anchor_min{0.5f, 0.5f}, anchor_max{0.5f, 0.5f}, pivot{0.5f, 0.5f};
  Vec2 position{0, 0};  // px offset of the pivot from the anchor point (y down)
  Vec2 size{100, 40};   // px, added to the anchors' span
  static void reflect(RecordBuilder<RectLayout>& r);
};

/// A resolved rect in screen pixels (top-left corner, y down).
struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

/// Resolves a layout inside its parent rect.
ScreenRect resolve_rect(const RectLayout& layout, const ScreenRect& parent);

class Widget : public Component {
 public:
  RectLayout rect;
  bool raycast_target = false;  // takes clicks and blocks what is under it
  int order = 0;                // draw/hit order among siblings, higher on top

  /// Shown: enabled and on an object active in the hierarchy.
  bool shown() const { return is_active_and_enabled(); }

 protected:
  template <class T>
  static void reflect_widget(ClassBuilder<T>& c) {
    c.field("rect", static_cast<RectLayout T::*>(&Widget::rect))
        .field("raycastTarget", static_cast<bool T::*>(&Widget::raycast_target))
        .field("order", static_cast<int T::*>(&Widget::order));
  }
};

/// A plain coloured rectangle ("Panel"); takes clicks when raycast_target.
class Panel : public Widget {
 public:
  Color color{0, 0, 0, 0.6f};
  static void reflect(ClassBuilder<Panel>& c);
};

/// The root of a screen: always the whole screen, whatever its rect says.
class Canvas : public Widget {
 public:
  static void reflect(ClassBuilder<Canvas>& c);
};

class Text : public Widget {
 public:
  std::string text;
  Color color = Color::white();
  float font_size = 28;  // px
  TextAlign alignment = TextAlign::Center;
  bool bold = false;
  static void reflect(ClassBuilder<Text>& c);
};

class Image : public Widget {
 public:
  std::shared_ptr<Sprite> sprite;
  Color color = Color::white();
  float fill_amount = 1.0f;  // 0..1, horizontal fill from the left
  static void reflect(ClassBuilder<Image>& c);
};

/// A named vector picture (engine/ui/icons.h) in the largest square centred
/// in its rect, in one colour. Scene data with a name that no icon has is refused.
class Icon : public Widget {
 public:
  std::string icon;
  Color color = Color::white();
  static void reflect(ClassBuilder<Icon>& c);
};

class Slider : public Widget {
 public:
  float value = 0;  // 0..1
  Color fill_color{0.25f, 0.75f, 0.3f, 1};
  Color back_color{0.15f, 0.15f, 0.15f, 0.8f};
  static void reflect(ClassBuilder<Slider>& c);
};

/// A listener wired in scene data: call an operation on a target object's
/// components, or show / hide / toggle the target object.
struct WiredListener {
  enum class Action { Operation, Show, Hide, Toggle };
  Ref<GameObject> target;
  Action action = Action::Operation;
  std::string operation;
  Arg arg;
  /// Runs it; a target that is gone or takes no such operation logs a warning.
  void run() const;
};

/// A button's click, press or release event. invoke() runs the wired listeners
/// first, then the code listeners, each in the order added. It works on a copy
/// of the lists, so a listener may add listeners, hide its own button or ask
/// for a scene load without disturbing the dispatch.
class ClickEvent {
 public:
  void add_listener(std::function<void()> fn);
  void add_wired(WiredListener listener);
  void remove_all_listeners();  // code listeners only; wired ones stay
  void invoke();
  size_t listener_count() const;  // wired + code
  const std::vector<WiredListener>& wired() const { return wired_; }

 private:
  std::vector<WiredListener> wired_;
  std::vector<std::function<void()>> code_;
};

/// Reads a wired listener list: [{"target": id, "op": name, "arg": v},
/// {"target": id, "show": true}, {"target": id, "hide": true}, {"target": id, "toggle": true}].
/// The operation must exist on the target and the argument must suit it.
void read_click_event(ClickEvent& event, const nlohmann::json& j, LoadContext& ctx);

class Button : public Widget {
 public:
  bool interactable = true;
  ClickEvent onClick;
  ClickEvent onPress;
  ClickEvent onRelease;
  Color color{0.85f, 0.85f, 0.85f, 1};
  /// As a player's click: onPress, onRelease, onClick, when shown and interactable.
  void click();
  static void reflect(ClassBuilder<Button>& c);
};

/// Registers "Canvas", "Panel", "Text", "Image", "Icon", "Slider" and "Button" with the class registry.
void register_ui_classes();

// --- the UI service ----------------------------------------------------------

/// What the screen shows, for tests and the autopilot.
struct UiSnapshot {
  struct TextEntry {
    std::string object;  // the text's object name
    std::string text;
    ScreenRect rect;
  };
  struct ButtonEntry {
    std::string object;
    std::string label;  // text of the first shown Text among its children, or ""
    std::string icon;   // name of the first shown Icon on it or among its children, or ""
    bool interactable = false;
    bool reachable = false;  // a click at its centre reaches it (nothing covers it)
    ScreenRect rect;
  };
  std::vector<TextEntry> texts;      // draw order
  std::vector<ButtonEntry> buttons;  // draw order
  std::optional<Dialogs::Alert> alert;

  const TextEntry* text(std::string_view object) const;
  const ButtonEntry* button(std::string_view object) const;
  bool shows_text(std::string_view text) const;
};

/// One thing to draw, in screen pixels; the renderer translates these.
struct UiDrawItem {
  enum class Kind { Rect, Image, Text, Triangles };
  Kind kind = Kind::Rect;
  ScreenRect rect;
  Color color = Color::white();
  std::string text;
  float font_size = 0;
  TextAlign align = TextAlign::Center;
  bool bold = false;
  float fill_amount = 1;    // images: 0..1 of the width from the left
  std::string sprite_name;  // images: the sprite's built-in picture ("" for a flat colour)
  std::vector<Vec2> triangles;  // icons: filled triangles in screen pixels, three vertices each
  friend bool operator==(const UiDrawItem&, const UiDrawItem&) = default;
};

class UiSystem {
 public:
  explicit UiSystem(Engine& engine);

  void set_screen_size(int w, int h);
  int screen_width() const { return width_; }
  int screen_height() const { return height_; }
  ScreenRect screen_rect() const { return {0, 0, float(width_), float(height_)}; }

  /// The widget's rect in screen pixels (its object's rect, see above).
  ScreenRect rect_of(const Widget& widget) const;

  /// A full click: press then release at the same point. True when an
  /// interactable button (or the alert's button) took it and its events ran.
  bool click_at(Vec2 px);
  /// Pointer down: the button under it gets onPress. True when one took it.
  bool press_at(Vec2 px);
  /// Pointer up: the pressed button gets onRelease, and onClick when the
  /// pointer is still over it. True when it clicked.
  bool release_at(Vec2 px);

  /// Where a player would click the button: the centre of its rect, when it is shown.
  std::optional<Vec2> center_of(const Button& button) const;
  /// The centre of the alert's button while an alert shows.
  std::optional<Vec2> alert_button_center() const;
  /// Topmost widget that would take a click at `px` (a button or a raycast
  /// target), or null; ignores the alert.
  Widget* hit_test(Vec2 px) const;

  UiSnapshot snapshot() const;
  std::vector<UiDrawItem> build_draw_items() const;
  /// build_draw_items() kept between calls: a shown widget at the same place
  /// in draw order whose drawn inputs (kind, rect, scale, colours, text,
  /// sprite, value, icon) read as they did last call keeps its items as they
  /// were instead of building them again. The list is good until the next call.
  const std::vector<UiDrawItem>& kept_draw_items() const;
  /// One stamp per kept item: an item keeps its stamp while it is kept and
  /// gets a new one, never handed out before, whenever it is built.
  const std::vector<uint64_t>& kept_item_stamps() const { return kept_stamps_; }

  /// Alert layout at the current screen size.
  ScreenRect alert_rect() const;
  ScreenRect alert_button_rect() const;

 private:
  /// A widget's concrete kind, found once per structure change instead of by casts each frame.
  enum class Kind : uint8_t { Panel, Image, Slider, Button, Text, Icon, Other };
  struct Entry {
    Widget* widget;
    ScreenRect rect;
    Kind kind;
  };
  /// An active object of the UI tree with its widgets and its active children (node indices).
  struct Node {
    GameObject* object;
    std::vector<std::pair<Widget*, Kind>> widgets;
    bool canvas;
    std::vector<size_t> children;
  };
  /// Rebuilds the tree when the engine's structure changed since the last walk.
  void refresh_tree() const;
  /// Whether a component's concrete type is a widget, cast for once per type.
  bool widget_type(const Component& c) const;
  mutable std::unordered_map<const std::type_info*, bool> widget_types_;
  /// Shown widgets in draw order with resolved rects.
  std::vector<Entry> collect() const;
  /// collect() into `out`, whose room is kept (the draw items' walk every frame).
  void collect_into(std::vector<Entry>& out) const;
  /// The tree's nodes in drawing order, each with the step whose rect it lays
  /// out in (-1: the screen); walked again only when the tree or a sibling
  /// order changed.
  struct Step {
    uint32_t node;
    int32_t parent;
  };
  void plan_walk() const;
  mutable std::vector<Step> steps_;
  mutable std::vector<int> planned_orders_;  // each step's node's order when planned
  mutable uint64_t planned_generation_ = 0;
  mutable std::vector<ScreenRect> step_rects_;
  mutable std::vector<Entry> collected_;
  static Widget* hit_test_in(const std::vector<Entry>& entries, Vec2 px);
  /// What a shown widget draws as, appended to `items`.
  static void add_items(const Entry& e, std::vector<UiDrawItem>& items);
  void add_alert_items(std::vector<UiDrawItem>& items) const;
  /// Everything a widget's items are made from; equal looks draw equal items.
  struct Look {
    const Widget* widget = nullptr;
    Kind kind = Kind::Other;
    ScreenRect rect;
    float scale_x = 1, scale_y = 1;
    Color color, second_color;
    float number = 0;  // font size, fill amount or slider value
    int flags = 0;     // alignment and bold, or interactable
    const Sprite* sprite = nullptr;
    std::string words;  // text, icon name or sprite picture
    friend bool operator==(const Look&, const Look&) = default;
  };
  static void read_look(const Entry& e, Look& out);
  /// Whether read_look(e) would read as `kept`, without copying it out.
  static bool looks_as(const Entry& e, const Look& kept);
  struct KeptEntry {
    Look look;
    size_t first = 0, count = 0;  // its items in kept_items_
  };
  /// Whether the shown widgets, walked as collect_into walks them, all read as
  /// their kept looks at their kept places, with no alert items kept.
  bool draws_as_kept() const;
  /// The button a click at `px` lands on (interactable or not), or null.
  Button* button_at(Vec2 px) const;
  Dialogs* dialogs() const;

  Engine& engine_;
  int width_ = 1280, height_ = 720;
  Ref<Button> pressed_;
  bool alert_pressed_ = false;
  mutable uint64_t tree_generation_ = 0;
  mutable std::vector<Node> nodes_;
  mutable std::vector<size_t> roots_;
  mutable std::vector<KeptEntry> kept_entries_;
  mutable std::vector<UiDrawItem> kept_items_, spare_items_;
  mutable std::vector<uint64_t> kept_stamps_, spare_stamps_;
  mutable Look look_now_;
};

/// Registers the UI classes and the UiSystem service (owned by the engine).
/// The platform services are installed apart (engine/platform/platform.h).
/// Calling it again returns the installed UiSystem.
UiSystem& install_ui(Engine& engine);

}  // namespace rw
