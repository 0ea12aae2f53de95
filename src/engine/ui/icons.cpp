// icons: the pictures themselves. Coordinates are in the unit square, y down;
// angles in degrees, measured from +x towards +y (clockwise on screen).
#include "engine/ui/icons.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rw {

namespace {

constexpr float kPi = 3.14159265358979f;

// With y down, 90 degrees is straight down and -90 straight up: radius 0.4 at -90 from (0.5, 0.5)
// gives (0.5, 0.1).
Vec2 polar(Vec2 c, float r, float deg) {
  const float a = deg * kPi / 180.0f;
  return {c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

/// Appends shapes to one triangle list.
class Pen {
 public:
  Pen& tri(Vec2 a, Vec2 b, Vec2 c) {
    // Every shape ends up here, so the list length stays a multiple of three. Winding is not
    // uniform: arcs run either way and mirroring reverses it.
    out_.insert(out_.end(), {a, b, c});
    return *this;
  }
  // The corners must follow the outline in order, since the split runs along the diagonal a-c.
  Pen& quad(Vec2 a, Vec2 b, Vec2 c, Vec2 d) { return tri(a, b, c).tri(a, c, d); }
  Pen& box(float x0, float y0, float x1, float y1) { return quad({x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}); }
  /// A convex polygon, as a fan from its first point.
  Pen& poly(std::initializer_list<Vec2> points) {
    const std::vector<Vec2> p(points);
    // Gives two triangles fewer than there are points. Writing the test as i + 1 < size keeps it
    // from wrapping round on an empty list.
    for (size_t i = 1; i + 1 < p.size(); ++i) tri(p[0], p[i], p[i + 1]);
    return *this;
  }
  // An inner radius of 0 turns the ring into a full pie, here of 30 wedges.
  Pen& disc(Vec2 c, float r) { return sector(c, 0, r, 0, 360); }
  /// The ring between radii r0 and r1 from angle a0 to a1 (either way round).
  Pen& sector(Vec2 c, float r0, float r1, float a0, float a1) {
    // Steps span at most 12 degrees: the 103 degrees of steer_left take 9. The absolute value lets
    // an arc run backwards, and the minimum of three keeps short arcs round.
    const int steps = std::max(3, int(std::ceil(std::fabs(a1 - a0) / 12.0f)));
    for (int i = 0; i < steps; ++i) {
      // Both ends come from the index by the same formula, so one step's end equals the next one's
      // start exactly and no crack opens between them.
      const float s = a0 + (a1 - a0) * float(i) / float(steps);
      const float e = a0 + (a1 - a0) * float(i + 1) / float(steps);
      // With no inner radius the inner corners would coincide, so one triangle from the centre is
      // enough.
      if (r0 <= 0)
        tri(c, polar(c, r1, s), polar(c, r1, e));
      else
        quad(polar(c, r0, s), polar(c, r1, s), polar(c, r1, e), polar(c, r0, e));
    }
    return *this;
  }
  /// A ring arc from a0 to a1 with an arrow head at a1 pointing the way it runs.
  Pen& arc_arrow(Vec2 c, float r0, float r1, float a0, float a1, float head) {
    sector(c, r0, r1, a0, a1);
    const float rad = a1 * kPi / 180.0f;
    const Vec2 u{std::cos(rad), std::sin(rad)};
    const float dir = a1 > a0 ? 1.0f : -1.0f;
    // u points outwards from the centre; turned a quarter it points towards growing angles, and
    // dir reverses it for arcs that run backwards.
    const Vec2 t{-u.y * dir, u.x * dir};  // tangent the way the arc runs
    // The head's base reaches past the band by 0.45 of the head length on both sides. For
    // steer_left that is 0.08 + 0.117 = 0.197 about radius 0.42, so from 0.223 to 0.617.
    const float mid = (r0 + r1) * 0.5f, spread = (r1 - r0) * 0.5f + head * 0.45f;
    return tri(c + u * (mid - spread), c + u * (mid + spread), c + u * mid + t * head);
  }
  /// A bar of width w from a to b.
  Pen& line(Vec2 a, Vec2 b, float w) {
    const Vec2 d = b - a;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    // Equal ends give no direction, and dividing by the length would yield NaN, so nothing is
    // drawn.
    if (len <= 0) return *this;
    // Half the width to either side of the line. The ends are cut square at a and b, so two bars
    // meeting at an angle leave a notch that the caller has to fill.
    const Vec2 n{-d.y / len * w * 0.5f, d.x / len * w * 0.5f};
    return quad(a + n, b + n, b - n, a - n);
  }
  // Must come last in a chain, as it empties the pen. The list is returned by value, so it
  // outlives a temporary Pen().
  std::vector<Vec2> take() { return std::move(out_); }

 private:
  std::vector<Vec2> out_;
};

std::vector<Vec2> mirrored(std::vector<Vec2> v) {
  for (Vec2& p : v) p.x = 1.0f - p.x;
  return v;
}

std::vector<Vec2> up_arrow() {
  // The shaft starts at 0.5, a little above the head's base at 0.52; the overlap avoids a seam.
  return Pen().poly({{0.5f, 0.1f}, {0.88f, 0.52f}, {0.12f, 0.52f}}).box(0.36f, 0.5f, 0.64f, 0.9f).take();
}

std::vector<Vec2> flipped_vertically(std::vector<Vec2> v) {
  for (Vec2& p : v) p.y = 1.0f - p.y;
  return v;
}

// The angles fall from 325 to 222, so the arc passes over the top from right to left, and its head
// at 222 points left and down.
std::vector<Vec2> steer_left() {
  // An arrow bending to the left over the road ahead.
  return Pen().arc_arrow({0.56f, 0.92f}, 0.34f, 0.5f, 325, 222, 0.26f).take();
}

std::vector<Vec2> left_arrow() {
  return Pen().poly({{0.08f, 0.5f}, {0.48f, 0.14f}, {0.48f, 0.86f}}).box(0.46f, 0.37f, 0.9f, 0.63f).take();
}

/// For stepping through a list: the strokes meet in a square at the point.
std::vector<Vec2> left_chevron() {
  // The strokes meet at a right angle, so their outer edges would cross 0.09 * sqrt(2), about
  // 0.127, left of the elbow. The square reaches 0.13 and covers that corner.
  return Pen()
      .line({0.66f, 0.14f}, {0.3f, 0.5f}, 0.18f)
      .line({0.3f, 0.5f}, {0.66f, 0.86f}, 0.18f)
      .poly({{0.3f, 0.37f}, {0.43f, 0.5f}, {0.3f, 0.63f}, {0.17f, 0.5f}})
      .take();
}

std::vector<Vec2> gear() {
  Pen p;
  p.sector({0.5f, 0.5f}, 0.15f, 0.32f, 0, 360);
  for (int i = 0; i < 8; ++i) {
    // Starting at 22.5 puts the gaps between teeth on the axes. The teeth begin at 0.28, inside
    // the ring's outer edge of 0.32, so they join it.
    const float a = 22.5f + 45.0f * float(i);
    p.line(polar({0.5f, 0.5f}, 0.28f, a), polar({0.5f, 0.5f}, 0.46f, a), 0.14f);
  }
  return p.take();
}

std::vector<Vec2> star() {
  std::vector<Vec2> rim;
  // Even points are tips, odd ones the notches between. The first tip is at (0.5, 0.06) and the
  // lowest two near y 0.93; the centre at 0.54 balances the five points within the square.
  for (int i = 0; i < 10; ++i) rim.push_back(polar({0.5f, 0.54f}, i % 2 ? 0.2f : 0.48f, -90.0f + 36.0f * float(i)));
  Pen p;
  // A fan from the centre, because poly() needs a convex outline; the modulo joins the last rim
  // point to the first.
  for (int i = 0; i < 10; ++i) p.tri({0.5f, 0.54f}, rim[size_t(i)], rim[size_t((i + 1) % 10)]);
  return p.take();
}

std::vector<std::pair<std::string, std::vector<Vec2>>> make_icons() {
  // A vector rather than a map, because icon_names() passes this order on and the header promises
  // it.
  std::vector<std::pair<std::string, std::vector<Vec2>>> icons;
  auto add = [&](const char* name, std::vector<Vec2> v) { icons.emplace_back(name, std::move(v)); };

  add("pause", Pen().box(0.22f, 0.14f, 0.42f, 0.86f).box(0.58f, 0.14f, 0.78f, 0.86f).take());
  // 450 is 90 plus a full turn: the hook runs clockwise from the left, over the top and down to
  // the stem. Ending at 90 would sweep the short way instead.
  add("help", Pen()
                  .sector({0.5f, 0.34f}, 0.12f, 0.24f, 165, 450)
                  .box(0.44f, 0.52f, 0.56f, 0.68f)
                  .disc({0.5f, 0.83f}, 0.075f)
                  .take());
  add("camera", Pen()
                    .box(0.08f, 0.3f, 0.92f, 0.4f)
                    .box(0.08f, 0.74f, 0.92f, 0.84f)
                    .box(0.08f, 0.3f, 0.18f, 0.84f)
                    .box(0.82f, 0.3f, 0.92f, 0.84f)
                    .box(0.34f, 0.18f, 0.62f, 0.3f)
                    .sector({0.5f, 0.57f}, 0.09f, 0.15f, 0, 360)
                    .take());
  add("forward", up_arrow());
  add("reverse", flipped_vertically(up_arrow()));
  // The right-hand bracket is written -50 to 50, because 310 to 50 would sweep 260 degrees through
  // the left side.
  add("brake", Pen()
                   .sector({0.5f, 0.5f}, 0.27f, 0.36f, 0, 360)
                   .box(0.45f, 0.3f, 0.55f, 0.56f)
                   .disc({0.5f, 0.67f}, 0.055f)
                   .sector({0.5f, 0.5f}, 0.42f, 0.49f, 130, 230)
                   .sector({0.5f, 0.5f}, 0.42f, 0.49f, -50, 50)
                   .take());
  add("steer_left", steer_left());
  add("steer_right", mirrored(steer_left()));
  // Drops of water, one big and two small.
  add("sprinkler", Pen()
                       .disc({0.5f, 0.66f}, 0.22f)
                       .poly({{0.5f, 0.14f}, {0.7f, 0.58f}, {0.3f, 0.58f}})
                       .disc({0.16f, 0.42f}, 0.08f)
                       .tri({0.16f, 0.22f}, {0.235f, 0.4f}, {0.085f, 0.4f})
                       .disc({0.84f, 0.42f}, 0.08f)
                       .tri({0.84f, 0.22f}, {0.915f, 0.4f}, {0.765f, 0.4f})
                       .take());
  // An arrow down into a tray.
  add("unload", Pen()
                    .box(0.42f, 0.1f, 0.58f, 0.42f)
                    .poly({{0.24f, 0.4f}, {0.76f, 0.4f}, {0.5f, 0.66f}})
                    .box(0.1f, 0.74f, 0.9f, 0.86f)
                    .box(0.1f, 0.56f, 0.2f, 0.86f)
                    .box(0.8f, 0.56f, 0.9f, 0.86f)
                    .take());
  // A street lamp: pole, arm and head.
  add("lamp", Pen()
                  .box(0.34f, 0.12f, 0.44f, 0.88f)
                  .box(0.24f, 0.84f, 0.56f, 0.94f)
                  .box(0.34f, 0.12f, 0.74f, 0.2f)
                  .poly({{0.58f, 0.2f}, {0.86f, 0.2f}, {0.92f, 0.34f}, {0.52f, 0.34f}})
                  .sector({0.72f, 0.34f}, 0, 0.1f, 0, 180)
                  .take());
  // Falling angles run anticlockwise on screen for 270 degrees, leaving the gap at the top.
  add("retry", Pen().arc_arrow({0.5f, 0.52f}, 0.24f, 0.36f, 230, -40, 0.2f).take());
  add("next", Pen().poly({{0.18f, 0.14f}, {0.68f, 0.5f}, {0.18f, 0.86f}}).box(0.7f, 0.14f, 0.82f, 0.86f).take());
  // The walls and lintel are separate boxes, leaving a doorway open from x 0.4 to 0.6 below y 0.6.
  add("home", Pen()
                  .poly({{0.5f, 0.08f}, {0.94f, 0.5f}, {0.06f, 0.5f}})
                  .box(0.18f, 0.48f, 0.4f, 0.9f)
                  .box(0.6f, 0.48f, 0.82f, 0.9f)
                  .box(0.4f, 0.48f, 0.6f, 0.6f)
                  .take());
  add("settings", gear());
  // A vehicle with an arrow over it: set it back on its wheels.
  add("recover", Pen()
                     .arc_arrow({0.5f, 0.56f}, 0.36f, 0.45f, 200, 330, 0.16f)
                     .box(0.14f, 0.6f, 0.86f, 0.76f)
                     .box(0.3f, 0.46f, 0.66f, 0.6f)
                     .disc({0.3f, 0.8f}, 0.09f)
                     .disc({0.7f, 0.8f}, 0.09f)
                     .take());
  add("play", Pen().poly({{0.24f, 0.12f}, {0.86f, 0.5f}, {0.24f, 0.88f}}).take());
  add("back", left_arrow());
  // 180 to 360 is the upper half with y down. The legs continue it exactly: 0.5 - 0.23 = 0.27 and
  // 0.5 - 0.14 = 0.36.
  add("lock", Pen()
                  .sector({0.5f, 0.42f}, 0.14f, 0.23f, 180, 360)
                  .box(0.27f, 0.42f, 0.36f, 0.5f)
                  .box(0.64f, 0.42f, 0.73f, 0.5f)
                  .box(0.18f, 0.48f, 0.82f, 0.9f)
                  .take());
  // A shopping bag with its handle.
  add("store", Pen()
                   .poly({{0.2f, 0.36f}, {0.8f, 0.36f}, {0.86f, 0.9f}, {0.14f, 0.9f}})
                   .sector({0.5f, 0.36f}, 0.13f, 0.2f, 180, 360)
                   .take());
  // Both strokes meet at the elbow; the square there fills the notch between them.
  add("check", Pen()
                   .line({0.14f, 0.52f}, {0.38f, 0.76f}, 0.16f)
                   .line({0.38f, 0.76f}, {0.88f, 0.24f}, 0.16f)
                   .poly({{0.38f, 0.65f}, {0.49f, 0.76f}, {0.38f, 0.87f}, {0.27f, 0.76f}})
                   .take());
  add("close", Pen().line({0.18f, 0.18f}, {0.82f, 0.82f}, 0.16f).line({0.82f, 0.18f}, {0.18f, 0.82f}, 0.16f).take());
  add("star", star());
  add("left", left_chevron());
  add("right", mirrored(left_chevron()));
  return icons;
}

const std::vector<std::pair<std::string, std::vector<Vec2>>>& icons() {
  // Built on the first call and constant afterwards, so pointers into it stay valid until the
  // program's statics are destroyed.
  static const auto table = make_icons();
  return table;
}

}  // namespace

const std::vector<Vec2>* icon_triangles(std::string_view name) {
  // Bound by reference on purpose: the address returned must be that of the table's own list, not
  // of a copy.
  for (const auto& [n, v] : icons())
    if (n == name) return &v;
  return nullptr;
}

const std::vector<std::string>& icon_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& entry : icons()) out.push_back(entry.first);
    return out;
  }();
  return names;
}

std::vector<Vec2> place_icon(std::span<const Vec2> unit, float x, float y, float w, float h) {
  // A negative width or height counts as a side of 0, which collapses the icon to a point instead
  // of flipping it.
  const float side = std::max(0.0f, std::min(w, h));
  // Splits the spare room evenly: a 200 by 40 rect at (10, 5) gives side 40 and origin (90, 5), so
  // the icon's middle lands on (110, 25).
  const Vec2 origin{x + (w - side) * 0.5f, y + (h - side) * 0.5f};
  std::vector<Vec2> out;
  out.reserve(unit.size());
  for (Vec2 p : unit) out.push_back(origin + p * side);
  return out;
}

}  // namespace rw
