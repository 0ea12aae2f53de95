// ui_system: layout walk, hit-testing, click dispatch, snapshot and draw items.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "engine/log.h"
#include "engine/ui/icons.h"
#include "engine/ui/ui.h"

namespace rw {

namespace {

/// The widget that gives an object its rect: its first widget component.
Widget* layout_widget(const GameObject& o) { return o.get_component<Widget>(); }

// Gives the rect that an object hands down to its children. An object without a widget passes its
// parent's rect on unchanged, and a canvas starts again from the whole screen however deep it is
// nested. collect_into and draws_as_kept apply the same three cases to prepared nodes, so a change
// here has to be made there too.
ScreenRect own_rect(const GameObject& o, const ScreenRect& parent, const ScreenRect& screen) {
  const Widget* w = layout_widget(o);
  if (!w) return parent;
  if (dynamic_cast<const Canvas*>(w)) return screen;
  return resolve_rect(w->rect, parent);
}

// Alpha is multiplied like the colour channels: two halves give 0.25.
Color times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

/// Label of a button: the first shown Text on it or below it.
/// Searched depth first without recursion: the tree comes from scene data.
const Text* label_of(const GameObject& button) {
  std::vector<const GameObject*> pending{&button};
  while (!pending.empty()) {
    const GameObject* o = pending.back();
    pending.pop_back();
    // Dropping an inactive object drops its whole subtree, because children are pushed only
    // further down.
    if (!o->active_in_hierarchy()) continue;
    for (auto* t : o->get_components<Text>())
      if (t->shown()) return t;
    const auto& children = o->children();
    // Pushed last to first, so the first child is popped next and its whole subtree is searched
    // before its siblings.
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
  return nullptr;
}

/// The first shown Icon on the button or below it, found as the label is.
const Icon* icon_of(const GameObject& button) {
  std::vector<const GameObject*> pending{&button};
  while (!pending.empty()) {
    const GameObject* o = pending.back();
    pending.pop_back();
    if (!o->active_in_hierarchy()) continue;
    for (auto* i : o->get_components<Icon>())
      if (i->shown()) return i;
    const auto& children = o->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
  return nullptr;
}

/// How a widget is drawn: its layout rect scaled about its centre by its
/// object's own scale, with the alpha factor of a widget drawn large.
struct Drawn {
  ScreenRect rect;
  float fade = 1;
  float height_scale = 1;  // for font sizes
};

// Only the object's own scale counts here, not its parents', and hit-testing keeps to the unscaled
// layout rect. A 100 by 40 rect at scale 2 draws as 200 by 80 about the same centre, with fade
// 1/2.
Drawn drawn(const Widget& w, const ScreenRect& r) {
  const Vec3 s = w.game_object().transform().local_scale();
  if (s.x == 1 && s.y == 1) return {r};
  // A negative scale collapses the widget to zero size instead of mirroring it.
  const float sx = std::max(0.0f, s.x), sy = std::max(0.0f, s.y);
  const float grow = std::max(sx, sy);
  const Vec2 c = r.center();
  // The larger axis sets the fade and the vertical one sets the font size: scale (2, 0.5) gives
  // fade 0.5 and height_scale 0.5.
  return {{c.x - r.width * sx * 0.5f, c.y - r.height * sy * 0.5f, r.width * sx, r.height * sy},
          grow > 1 ? 1 / grow : 1.0f,
          sy};
}

void add_icon_item(const Icon& icon, const ScreenRect& rect, std::vector<UiDrawItem>& items) {
  const std::vector<Vec2>* unit = icon_triangles(icon.icon);
  // An icon with no visible alpha adds no item at all, so callers must accept a widget that draws
  // nothing.
  if (!unit || icon.color.a <= 0) return;  // names from scene data were checked when it was read
  UiDrawItem& i = items.emplace_back();
  i.kind = UiDrawItem::Kind::Triangles;
  i.rect = rect;
  i.color = icon.color;
  i.triangles = place_icon(*unit, rect.x, rect.y, rect.width, rect.height);
}

}  // namespace

UiSystem::UiSystem(Engine& engine) : engine_(engine) {}

void UiSystem::set_screen_size(int w, int h) {
  // A refused size leaves the previous one in force.
  if (w <= 0 || h <= 0) {
    log_warning("ui: screen size " + std::to_string(w) + "x" + std::to_string(h) + " ignored");
    return;
  }
  width_ = w;
  height_ = h;
}

// Looked up anew on each call and possibly null, so callers test the result before use.
Dialogs* UiSystem::dialogs() const { return engine_.service<Dialogs>(); }

ScreenRect UiSystem::rect_of(const Widget& widget) const {
  // A rect depends on the parent's rect, so the chain is gathered upwards and then resolved from
  // the root down. This reads the live objects, not the cached nodes, and so also works for a
  // widget that is not shown.
  std::vector<const GameObject*> chain;
  for (const GameObject* o = &widget.game_object(); o; o = o->parent()) chain.push_back(o);
  const ScreenRect screen = screen_rect();
  ScreenRect r = screen;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) r = own_rect(**it, r, screen);
  return r;
}

bool UiSystem::widget_type(const Component& c) const {
  const std::type_info& type = typeid(c);
  // Keyed by the address of the type's type_info, which lives as long as the program. The
  // dynamic_cast runs only when a key is first inserted; later components of that type cost one
  // look-up.
  auto [it, fresh] = widget_types_.try_emplace(&type, false);
  if (fresh) it->second = dynamic_cast<const Widget*>(&c) != nullptr;
  return it->second;
}

// Rebuilds nodes_ and roots_ only when the engine's structure generation has moved. The nodes hold
// plain pointers, and object activity and pending destruction are read only here, so the cache
// relies on the generation changing whenever any of these do. Node indexes are valid for one
// generation only.
void UiSystem::refresh_tree() const {
  if (tree_generation_ == engine_.structure_generation()) return;
  tree_generation_ = engine_.structure_generation();
  nodes_.clear();
  roots_.clear();
  auto shown = [](const GameObject* o) { return o->active_in_hierarchy() && !o->destroy_pending(); };
  auto add = [this](GameObject* o) {
    Node n{o, {}, false, {}};
    // Most objects are the game world's: none of their components is a widget.
    const auto& components = o->components();
    const bool any = std::any_of(components.begin(), components.end(), [&](const auto& c) { return widget_type(*c); });
    for (Widget* w : any ? o->get_components<Widget>() : std::vector<Widget*>{}) {
      // The first matching class wins. A widget that matches none stays Kind::Other, which
      // add_items draws as nothing. Later static_casts rely on the kind recorded here.
      Kind k = Kind::Other;
      if (dynamic_cast<Panel*>(w)) k = Kind::Panel;
      else if (dynamic_cast<Image*>(w)) k = Kind::Image;
      else if (dynamic_cast<Slider*>(w)) k = Kind::Slider;
      else if (dynamic_cast<Button*>(w)) k = Kind::Button;
      else if (dynamic_cast<Text*>(w)) k = Kind::Text;
      else if (dynamic_cast<Icon*>(w)) k = Kind::Icon;
      n.widgets.emplace_back(w, k);
    }
    // Only the first widget decides this, as in layout_widget, because it is the one that gives
    // the object its rect.
    n.canvas = !n.widgets.empty() && dynamic_cast<const Canvas*>(n.widgets.front().first);
    nodes_.push_back(std::move(n));
    // An index is returned, not a pointer, because nodes_ moves its elements as it grows.
    return nodes_.size() - 1;
  };
  // The game world's roots hold no widget anywhere below: they are passed
  // over without making their nodes (the walk below would prune them).
  std::vector<const GameObject*> scan;
  auto any_widget_below = [&](const GameObject* root) {
    // The scan list is shared by the calls for all roots so that its storage is reused; assign
    // clears what an early return left behind.
    scan.assign(1, root);
    while (!scan.empty()) {
      const GameObject* o = scan.back();
      scan.pop_back();
      for (const auto& c : o->components())
        if (widget_type(*c)) return true;
      for (const GameObject* child : o->children())
        if (shown(child)) scan.push_back(child);
    }
    return false;
  };
  // With a stack of its own: the tree comes from scene data.
  std::vector<size_t> pending;
  engine_.each_object([&](GameObject* o) {
    if (!o->parent() && shown(o) && any_widget_below(o)) {
      roots_.push_back(add(o));
      pending.push_back(roots_.back());
    }
  });
  while (!pending.empty()) {
    const size_t i = pending.back();
    pending.pop_back();
    for (GameObject* child : nodes_[i].object->children())
      if (shown(child)) {
        const size_t c = add(child);
        // nodes_[i] is looked up again here because add may have moved the vector; a reference
        // held across that call would dangle.
        nodes_[i].children.push_back(c);
        pending.push_back(c);
      }
  }
  // Subtrees without a widget draw nothing and take no click: the walk skips
  // them (the game world's objects). Children come after their parents.
  std::vector<char> drawn(nodes_.size(), 0);
  for (size_t i = nodes_.size(); i-- > 0;) {
    Node& n = nodes_[i];
    // Going backwards, each child is settled before its parent. In a chain 0, 1, 2 with a widget
    // only on 2, node 2 is kept, then 1 because of 2, then 0 because of 1. Only links are removed;
    // the pruned nodes stay in nodes_, so indexes do not shift.
    std::erase_if(n.children, [&](size_t c) { return !drawn[c]; });
    drawn[i] = !n.widgets.empty() || !n.children.empty();
  }
  std::erase_if(roots_, [&](size_t r) { return !drawn[r]; });
}

std::vector<UiSystem::Entry> UiSystem::collect() const {
  std::vector<Entry> out;
  collect_into(out);
  return out;
}

// Flattens the node tree into steps_, each naming its node and the step of its parent, so that
// later frames can lay out in one loop without a stack. A root R with children A (order 5) and B
// (order 0) gives R, B, A with parents -1, 0, 0. planned_orders_ keeps the orders used, so that a
// later change can be noticed.
void UiSystem::plan_walk() const {
  planned_generation_ = tree_generation_;
  steps_.clear();
  planned_orders_.clear();
  // An object without a widget sorts among its siblings as order 0.
  auto order = [this](size_t i) { return nodes_[i].widgets.empty() ? 0 : nodes_[i].widgets.front().first->order; };
  // Depth first in drawing order. Most siblings come in order already and are
  // walked where they are; the others are sorted into a list of the level's own.
  struct Open {
    const std::vector<size_t>* children;
    std::vector<size_t> sorted;
    size_t next;
    // Index in steps_ of the parent these siblings belong to, or -1 for the roots.
    int32_t step;
    // Chosen on each call because an Open moves when the stack grows: a stored pointer to its own
    // sorted list would then be wrong. The children pointer stays good because nodes_ does not
    // change during planning.
    const std::vector<size_t>& list() const { return children ? *children : sorted; }
  };
  auto level = [&](const std::vector<size_t>& ids, int32_t step) {
    bool in_order = true;
    // Equal orders count as in order, and the sort below is stable, so siblings of equal order
    // keep their sequence in the tree.
    for (size_t k = 1; k < ids.size() && in_order; ++k) in_order = order(ids[k - 1]) <= order(ids[k]);
    if (in_order) return Open{&ids, {}, 0, step};
    std::vector<std::pair<int, size_t>> keyed;
    keyed.reserve(ids.size());
    for (size_t i : ids) keyed.emplace_back(order(i), i);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    Open o{nullptr, {}, 0, step};
    o.sorted.reserve(keyed.size());
    for (const auto& k : keyed) o.sorted.push_back(k.second);
    return o;
  };
  std::vector<Open> open;
  open.push_back(level(roots_, -1));
  while (!open.empty()) {
    Open& top = open.back();
    if (top.next == top.list().size()) {
      open.pop_back();
      continue;
    }
    // The position is advanced before a child level is opened, because the push below may move the
    // stack and leave top dangling. Once the child level is popped, this level goes on with its
    // next sibling.
    const size_t i = top.list()[top.next++];
    steps_.push_back({static_cast<uint32_t>(i), top.step});
    planned_orders_.push_back(order(i));
    if (!nodes_[i].children.empty()) open.push_back(level(nodes_[i].children, static_cast<int32_t>(steps_.size() - 1)));
  }
}

// Fills out with the shown widgets in drawing order, so the last entry lies on top. The plan is
// reused while both the generation and the walked orders match; an order changed on its own also
// leads to a new plan.
void UiSystem::collect_into(std::vector<Entry>& out) const {
  refresh_tree();
  out.clear();
  // Only the walked nodes' orders sort siblings: the others are never drawn.
  bool planned = planned_generation_ == tree_generation_;
  for (size_t k = 0; planned && k < steps_.size(); ++k) {
    const Node& n = nodes_[steps_[k].node];
    planned = planned_orders_[k] == (n.widgets.empty() ? 0 : n.widgets.front().first->order);
  }
  if (!planned) plan_walk();
  const ScreenRect screen = screen_rect();
  step_rects_.resize(steps_.size());
  for (size_t k = 0; k < steps_.size(); ++k) {
    const Step& s = steps_[k];
    const Node& n = nodes_[s.node];
    // Parents come before their children in steps_, so the parent's rect is already written for
    // this pass. The resize above keeps the reference valid, since nothing grows the list inside
    // the loop.
    const ScreenRect& up = s.parent < 0 ? screen : step_rects_[s.parent];
    const ScreenRect r = n.widgets.empty() ? up : n.canvas ? screen : resolve_rect(n.widgets.front().first->rect, up);
    step_rects_[k] = r;
    // All widgets of one object share the rect of its first widget. A hidden widget is left out,
    // but its rect was still stored, so its children are laid out as usual.
    for (const auto& [w, kind] : n.widgets)
      if (w->shown()) out.push_back({w, r, kind});
  }
}

// Lays out the whole tree for one point; for many points, collect once and call hit_test_in.
Widget* UiSystem::hit_test(Vec2 px) const { return hit_test_in(collect(), px); }

Widget* UiSystem::hit_test_in(const std::vector<Entry>& entries, Vec2 px) {
  // Backwards, so the topmost widget is asked first. A widget that is neither a button nor a
  // raycast target lets the point through: a plain label above a button still yields the button.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (!it->rect.contains(px)) continue;
    // A button takes the point whatever its raycast_target or interactable says; press_at turns
    // down the ones that are not interactable.
    if (it->kind == Kind::Button) return it->widget;
    if (it->widget->raycast_target) {
      // A raycast image that carries a button is that button's face.
      for (auto* b : it->widget->game_object().get_components<Button>())
        if (b->shown()) return b;
      // A raycast target without a shown button still blocks what lies beneath it: button_at then
      // gets no button and the press goes nowhere.
      return it->widget;
    }
  }
  return nullptr;
}

Button* UiSystem::button_at(Vec2 px) const { return dynamic_cast<Button*>(hit_test(px)); }

// Begins a new press and forgets any unfinished one. While an alert shows it takes all input: a
// press beside its button returns false and does not reach the widgets below. The result tells
// whether something was pressed; the click itself comes from release_at.
bool UiSystem::press_at(Vec2 px) {
  pressed_.reset();
  alert_pressed_ = false;
  if (Dialogs* d = dialogs(); d && d->showing()) {
    alert_pressed_ = alert_button_rect().contains(px);
    return alert_pressed_;
  }
  Button* b = button_at(px);
  if (!b || !b->interactable) return false;
  // Remembered before the listeners run, and not touched after them, because a listener may
  // destroy the button. The Ref lets release_at find out.
  pressed_ = b;
  b->onPress.invoke();
  return true;
}

bool UiSystem::release_at(Vec2 px) {
  if (alert_pressed_) {
    alert_pressed_ = false;
    Dialogs* d = dialogs();
    // Tested again because the alert may have gone since the press, and because a release outside
    // its button must not dismiss it.
    if (d && d->showing() && alert_button_rect().contains(px)) {
      d->dismiss();
      return true;
    }
    return false;
  }
  // Taken into a local and cleared first, so a listener that calls back into the UI finds no press
  // left over.
  Ref<Button> pressed = pressed_;
  pressed_.reset();
  if (!pressed) return false;
  pressed->onRelease.invoke();
  // The release listeners may have destroyed the button, so the Ref is tested a second time before
  // the hit test.
  if (!pressed) return false;
  // An alert opened by the press or release is modal at once.
  if (Dialogs* d = dialogs(); d && d->showing()) return false;
  // A click needs the release to land on the button that was pressed. Dragging off it first still
  // runs onRelease but not onClick. The hit test comes after onRelease so that it sees what the
  // listeners changed.
  Button* now = button_at(px);
  if (now != pressed.get() || !now->interactable) return false;
  now->onClick.invoke();
  return true;
}

bool UiSystem::click_at(Vec2 px) {
  // A press that hit nothing usable ends here, with no release events.
  if (!press_at(px)) return false;
  return release_at(px);
}

std::optional<Vec2> UiSystem::center_of(const Button& button) const {
  // Only the widget's own visibility is tested; another widget may still cover the centre, which
  // snapshot reports as reachable.
  if (!button.shown()) return std::nullopt;
  return rect_of(button).center();
}

// Centred on the screen and capped in size. At 1280 by 720 it is 600 by 280 at (340, 220); at 500
// by 300 the shares win and it is 400 by 180 at (50, 60).
ScreenRect UiSystem::alert_rect() const {
  const float w = std::min(600.0f, width_ * 0.8f);
  const float h = std::min(280.0f, height_ * 0.6f);
  return {(width_ - w) * 0.5f, (height_ - h) * 0.5f, w, h};
}

// Used for both drawing and pressing, so the two always agree. In the 600 by 280 box at (340, 220)
// it is 180 by 56 at (550, 421.6), which leaves 8% of the box height below it.
ScreenRect UiSystem::alert_button_rect() const {
  const ScreenRect box = alert_rect();
  const float w = std::min(180.0f, box.width * 0.5f);
  const float h = std::min(56.0f, box.height * 0.25f);
  return {box.x + (box.width - w) * 0.5f, box.y + box.height - h - box.height * 0.08f, w, h};
}

std::optional<Vec2> UiSystem::alert_button_center() const {
  Dialogs* d = dialogs();
  if (!d || !d->showing()) return std::nullopt;
  return alert_button_rect().center();
}

UiSnapshot UiSystem::snapshot() const {
  UiSnapshot s;
  Dialogs* d = dialogs();
  const bool modal = d && d->showing();
  // The current alert is dereferenced only while one is showing.
  if (modal) s.alert = *d->current();
  // One layout for the whole snapshot: every button's reachability is tested
  // against the same list instead of laying the screen out again per button.
  const std::vector<Entry> entries = collect();
  for (const Entry& e : entries) {
    if (e.kind == Kind::Text) {
      auto* t = static_cast<Text*>(e.widget);
      s.texts.push_back({t->game_object().name(), t->text, e.rect});
    } else if (e.kind == Kind::Button) {
      auto* b = static_cast<Button*>(e.widget);
      UiSnapshot::ButtonEntry be;
      be.object = b->game_object().name();
      if (const Text* label = label_of(b->game_object())) be.label = label->text;
      if (const Icon* icon = icon_of(b->game_object())) be.icon = icon->icon;
      be.interactable = b->interactable;
      be.rect = e.rect;
      // Reachable means that a hit test at the button's centre finds this very button and no alert
      // is up. A button that is not interactable can still be reachable.
      be.reachable = !modal && dynamic_cast<Button*>(hit_test_in(entries, e.rect.center())) == b;
      s.buttons.push_back(std::move(be));
    }
  }
  return s;
}

namespace {

void add_rect_item(std::vector<UiDrawItem>& items, ScreenRect r, Color c) {
  UiDrawItem& i = items.emplace_back();
  i.kind = UiDrawItem::Kind::Rect;
  i.rect = r;
  i.color = c;
}

void add_text_item(std::vector<UiDrawItem>& items, ScreenRect r, const std::string& text, float size,
                   TextAlign align, bool bold, Color c) {
  UiDrawItem& i = items.emplace_back();
  i.kind = UiDrawItem::Kind::Text;
  i.rect = r;
  i.text = text;
  i.font_size = size;
  i.align = align;
  i.bold = bold;
  i.color = c;
}

}  // namespace

// Appends what one entry draws: a slider adds two items, Kind::Other none, and a button only its
// background, because its label and icon have entries of their own. Every value used here must
// also be recorded by read_look and compared by looks_as; otherwise kept_draw_items would go on
// returning old items.
void UiSystem::add_items(const Entry& entry, std::vector<UiDrawItem>& items) {
  Entry e = entry;
  Widget* w = e.widget;
  const Drawn d = drawn(*w, e.rect);
  e.rect = d.rect;
  // Marks where this entry's items begin, so that the fade at the end touches no earlier widget.
  const size_t first = items.size();
  if (e.kind == Kind::Panel) {
    add_rect_item(items, e.rect, static_cast<Panel*>(w)->color);
  } else if (e.kind == Kind::Image) {
    auto* img = static_cast<Image*>(w);
    UiDrawItem& i = items.emplace_back();
    i.kind = UiDrawItem::Kind::Image;
    i.rect = e.rect;
    i.color = img->sprite ? times(img->color, img->sprite->color) : img->color;
    i.fill_amount = clampf(img->fill_amount, 0, 1);
    if (img->sprite) i.sprite_name = img->sprite->image;
  } else if (e.kind == Kind::Slider) {
    auto* s = static_cast<Slider*>(w);
    add_rect_item(items, e.rect, s->back_color);
    ScreenRect fill = e.rect;
    // The fill lies over the back and grows from the left edge: a width of 200 at value 0.25 gives
    // 50, and a value of 1.5 is held at 200.
    fill.width *= clampf(s->value, 0, 1);
    add_rect_item(items, fill, s->fill_color);
  } else if (e.kind == Kind::Button) {
    auto* b = static_cast<Button*>(w);
    Color c = b->color;
    if (!b->interactable) c = {c.r * 0.55f, c.g * 0.55f, c.b * 0.55f, c.a};  // disabled tint
    add_rect_item(items, e.rect, c);
  } else if (e.kind == Kind::Text) {
    auto* t = static_cast<Text*>(w);
    add_text_item(items, e.rect, t->text, t->font_size * d.height_scale, t->alignment, t->bold, t->color);
  } else if (e.kind == Kind::Icon) {
    add_icon_item(*static_cast<Icon*>(w), e.rect, items);
  }
  for (size_t k = first; k < items.size(); ++k) items[k].color.a *= d.fade;
}

// Appended after the widgets, so the half-dark sheet covers them, followed by the box, its texts
// and its button. Adds nothing while no alert shows.
void UiSystem::add_alert_items(std::vector<UiDrawItem>& items) const {
  Dialogs* d = dialogs();
  if (!d || !d->showing()) return;
  const Dialogs::Alert& a = *d->current();
  const ScreenRect box = alert_rect();
  const ScreenRect button = alert_button_rect();
  const Color ink{0.1f, 0.1f, 0.12f, 1};
  add_rect_item(items, screen_rect(), {0, 0, 0, 0.5f});
  add_rect_item(items, box, {0.96f, 0.96f, 0.96f, 1});
  // The margin on each side: a box 600 wide leaves 540 for the texts. The title spans 6% to 26% of
  // the height and the message 28% to 62%.
  const float pad = box.width * 0.05f;
  add_text_item(items, {box.x + pad, box.y + box.height * 0.06f, box.width - 2 * pad, box.height * 0.2f}, a.title,
                30, TextAlign::Center, true, ink);
  add_text_item(items, {box.x + pad, box.y + box.height * 0.28f, box.width - 2 * pad, box.height * 0.34f},
                a.message, 24, TextAlign::Center, false, ink);
  add_rect_item(items, button, {0.2f, 0.45f, 0.85f, 1});
  add_text_item(items, button, a.button, 24, TextAlign::Center, true, Color::white());
}

std::vector<UiDrawItem> UiSystem::build_draw_items() const {
  std::vector<UiDrawItem> items;
  const std::vector<Entry> entries = collect();
  // The spare 8 has room for the alert's six items; sliders add two each, and the vector grows if
  // that is not enough.
  items.reserve(entries.size() + 8);
  for (const Entry& e : entries) add_items(e, items);
  add_alert_items(items);
  return items;
}

// Records everything add_items draws from, so that equal looks mean equal items. The target is
// reused from entry to entry, so every field has to be set for every kind, or a value of the
// previous widget would stay behind.
void UiSystem::read_look(const Entry& e, Look& out) {
  const Widget* w = e.widget;
  out.widget = w;
  out.kind = e.kind;
  out.rect = e.rect;
  // The layout rect does not include the scale, so it is recorded separately.
  const Vec3 s = w->game_object().transform().local_scale();
  out.scale_x = s.x;
  out.scale_y = s.y;
  // These neutral values are what looks_as expects for fields that a kind does not use.
  out.second_color = {};
  out.number = 0;
  out.flags = 0;
  out.sprite = nullptr;
  switch (e.kind) {
    case Kind::Panel:
      out.color = static_cast<const Panel*>(w)->color;
      out.words.clear();
      break;
    case Kind::Image: {
      auto* img = static_cast<const Image*>(w);
      out.color = img->color;
      out.number = img->fill_amount;
      out.sprite = img->sprite.get();
      if (img->sprite) {
        // Copied as well as the pointer, because the sprite's colour or image name can change
        // while the pointer stays the same.
        out.second_color = img->sprite->color;
        out.words = img->sprite->image;
      } else {
        out.words.clear();
      }
      break;
    }
    case Kind::Slider: {
      auto* sl = static_cast<const Slider*>(w);
      out.color = sl->fill_color;
      out.second_color = sl->back_color;
      out.number = sl->value;
      out.words.clear();
      break;
    }
    case Kind::Button: {
      auto* b = static_cast<const Button*>(w);
      out.color = b->color;
      out.flags = b->interactable ? 1 : 0;
      out.words.clear();
      break;
    }
    case Kind::Text: {
      auto* t = static_cast<const Text*>(w);
      out.color = t->color;
      out.number = t->font_size;
      // Packs both settings without a clash: alignment 1 gives 2 when plain and 3 when bold.
      out.flags = static_cast<int>(t->alignment) * 2 + (t->bold ? 1 : 0);
      out.words = t->text;
      break;
    }
    case Kind::Icon: {
      auto* i = static_cast<const Icon*>(w);
      out.color = i->color;
      out.words = i->icon;
      break;
    }
    case Kind::Other:
      out.color = {};
      out.words.clear();
      break;
  }
}

namespace {

/// a == b for four floats at once, as == compares each (NaN unequal, -0 equal to 0):
/// the every-frame look check does two colours and a rect per widget.
template <class Four>
bool same4(const Four& a, const Four& b) {
  // The copies below take exactly four floats, so a type of another size must not compile.
  static_assert(sizeof(Four) == 4 * sizeof(float));
#if defined(__SSE2__)
  float x[4], y[4];
  std::memcpy(x, &a, sizeof x);
  std::memcpy(y, &b, sizeof y);
  // Each equal lane sets one bit of the mask, so 0xF means that all four match; a difference in
  // the third lane alone gives 0xB.
  return _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(x), _mm_loadu_ps(y))) == 0xF;
#else
  return a == b;
#endif
}

}  // namespace

// Tells whether read_look would give this same look, without filling one or copying strings. The
// two functions must be changed together: a field missed here would let a changed widget pass as
// unchanged.
inline bool UiSystem::looks_as(const Entry& e, const Look& k) {
  const Widget* w = e.widget;
  if (k.widget != w || k.kind != e.kind || !same4(k.rect, e.rect)) return false;
  const Vec3 s = w->game_object().transform().local_scale();
  if (!(k.scale_x == s.x) || !(k.scale_y == s.y)) return false;
  // As read_look reads each kind: what it leaves unset must be as it leaves it.
  auto rest = [&](Color color, Color second, float number, int flags, const Sprite* sprite) {
    return same4(k.color, color) && same4(k.second_color, second) && k.number == number && k.flags == flags &&
           k.sprite == sprite;
  };
  switch (e.kind) {
    case Kind::Panel:
      return rest(static_cast<const Panel*>(w)->color, {}, 0, 0, nullptr) && k.words.empty();
    case Kind::Image: {
      auto* img = static_cast<const Image*>(w);
      if (!rest(img->color, img->sprite ? img->sprite->color : Color{}, img->fill_amount, 0, img->sprite.get()))
        return false;
      // Without a sprite, read_look clears the words, so anything left in them means that the
      // image had a sprite before.
      return img->sprite ? k.words == img->sprite->image : k.words.empty();
    }
    case Kind::Slider: {
      auto* sl = static_cast<const Slider*>(w);
      return rest(sl->fill_color, sl->back_color, sl->value, 0, nullptr) && k.words.empty();
    }
    case Kind::Button: {
      auto* b = static_cast<const Button*>(w);
      return rest(b->color, {}, 0, b->interactable ? 1 : 0, nullptr) && k.words.empty();
    }
    case Kind::Text: {
      auto* t = static_cast<const Text*>(w);
      return rest(t->color, {}, t->font_size, static_cast<int>(t->alignment) * 2 + (t->bold ? 1 : 0), nullptr) &&
             k.words == t->text;
    }
    case Kind::Icon: {
      auto* i = static_cast<const Icon*>(w);
      return rest(i->color, {}, 0, 0, nullptr) && k.words == i->icon;
    }
    case Kind::Other:
      return rest({}, {}, 0, 0, nullptr) && k.words.empty();
  }
  return false;
}

namespace {

// One clock for every UiSystem (main thread only), so that a stamp is never
// handed out twice, whichever UI a list was last built from.
uint64_t next_stamp() {
  // Counts up before returning, so the first stamp is 1 and 0 is never handed out.
  static uint64_t clock = 0;
  return ++clock;
}

}  // namespace

// True only when the shown widgets match the kept entries one for one, in the same sequence, with
// the same looks. It stops at the first difference and leaves the kept items as they are.
bool UiSystem::draws_as_kept() const {
  refresh_tree();
  if (planned_generation_ != tree_generation_) return false;
  // The walk of collect_into, each step's order and each shown widget checked
  // as it is met, in one pass: no list of entries is written for the usual frame.
  const ScreenRect screen = screen_rect();
  step_rects_.resize(steps_.size());
  size_t at = 0, i = 0;
  for (size_t k = 0; k < steps_.size(); ++k) {
    const Step& s = steps_[k];
    const Node& n = nodes_[s.node];
    if (planned_orders_[k] != (n.widgets.empty() ? 0 : n.widgets.front().first->order)) return false;
    const ScreenRect& up = s.parent < 0 ? screen : step_rects_[s.parent];
    const ScreenRect r = n.widgets.empty() ? up : n.canvas ? screen : resolve_rect(n.widgets.front().first->rect, up);
    step_rects_[k] = r;
    for (const auto& [w, kind] : n.widgets) {
      if (!w->shown()) continue;
      if (i == kept_entries_.size()) return false;
      const KeptEntry& kept = kept_entries_[i];
      // The kept ranges must also follow each other without gaps, since the whole list is returned
      // as it stands.
      if (!kept.look.widget || kept.first != at || !looks_as({w, r, kind}, kept.look)) return false;
      at += kept.count;
      ++i;
    }
  }
  // Catches widgets that have gone, and items that belong to no widget. If ten widget items were
  // kept with six of an alert, at ends at 10 against 16, so the list is rebuilt without the alert.
  return i == kept_entries_.size() && at == kept_items_.size();
}

// Returns the draw items and rebuilds only those whose look changed. kept_stamps_ runs parallel to
// the items: a reused item keeps its stamp and a rebuilt one gets a new one. The returned
// reference is to a member, whose contents a later call may replace.
const std::vector<UiDrawItem>& UiSystem::kept_draw_items() const {
  // The usual frame: every widget draws as it did, at the same place, and no
  // alert shows or showed; its items stay where they are.
  bool alert = false;
  if (Dialogs* d = dialogs()) alert = d->showing();
  if (!alert && draws_as_kept()) return kept_items_;
  collect_into(collected_);
  const std::vector<Entry>& entries = collected_;
  std::vector<UiDrawItem>& next = spare_items_;
  std::vector<uint64_t>& stamps = spare_stamps_;
  next.clear();
  stamps.clear();
  next.reserve(kept_items_.size());
  stamps.reserve(kept_items_.size());
  if (kept_entries_.size() < entries.size()) kept_entries_.resize(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    KeptEntry& kept = kept_entries_[i];
    read_look(entries[i], look_now_);
    const size_t first = next.size();
    // Entries are paired by position. A widget inserted at the front shifts all the later ones,
    // which then compare with another widget's look and are built anew.
    if (kept.look.widget && kept.look == look_now_) {
      for (size_t k = kept.first; k < kept.first + kept.count; ++k) {
        // Moving is allowed because each old range belongs to one slot and is read once, and the
        // old list is swapped out below.
        next.push_back(std::move(kept_items_[k]));
        stamps.push_back(kept_stamps_[k]);
      }
    } else {
      add_items(entries[i], next);
      for (size_t k = first; k < next.size(); ++k) stamps.push_back(next_stamp());
      kept.look = look_now_;
    }
    // Overwritten only now, because the old range was still needed above; from here on it refers
    // to the new list.
    kept.first = first;
    kept.count = next.size() - first;
  }
  // Drops the slots of widgets that are no longer shown; a slot left over would make draws_as_kept
  // fail each time.
  kept_entries_.resize(entries.size());
  // The alert is rare and short: built afresh while it shows.
  const size_t alert_first = next.size();
  add_alert_items(next);
  for (size_t k = alert_first; k < next.size(); ++k) stamps.push_back(next_stamp());
  // next and stamps name the spare lists, so after the swap those hold the old storage, ready for
  // the next rebuild.
  kept_items_.swap(next);
  kept_stamps_.swap(stamps);
  return kept_items_;
}

// --- snapshot look-ups ---------------------------------------------------------

const UiSnapshot::TextEntry* UiSnapshot::text(std::string_view object) const {
  // With duplicate names the first in drawing order wins. The pointer leads into this snapshot and
  // must not outlive it.
  for (const auto& t : texts)
    if (t.object == object) return &t;
  return nullptr;
}

const UiSnapshot::ButtonEntry* UiSnapshot::button(std::string_view object) const {
  for (const auto& b : buttons)
    if (b.object == object) return &b;
  return nullptr;
}

bool UiSnapshot::shows_text(std::string_view text) const {
  // The whole text must match; a part of it is not enough.
  return std::any_of(texts.begin(), texts.end(), [&](const TextEntry& t) { return t.text == text; });
}

// --- installation ----------------------------------------------------------------

UiSystem& install_ui(Engine& engine) {
  // A repeated call returns the system already installed and registers nothing again.
  if (UiSystem* existing = engine.service<UiSystem>()) return *existing;
  register_ui_classes();
  auto ui = std::make_shared<UiSystem>(engine);
  // The engine takes the shared pointer before the plain one is published as a service, so that
  // the service and the returned reference do not hang on this function's local.
  engine.own(ui);
  engine.set_service<UiSystem>(ui.get());
  return *ui;
}

}  // namespace rw
