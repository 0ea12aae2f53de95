/*
 * Turns a shape name, or a grid of heights, into a triangle mesh made of boxes, frusta, spheres,
 * rings and prisms. The build_ functions call a Builder's primitives, which append vertices and
 * indices to one MeshData and note each primitive's index range as a part. Once a shape is
 * complete, its windings are made to match its normals, and for opaque meshes the triangles buried
 * in other parts are then removed; that order matters. Coarser levels of detail give round parts
 * fewer segments and report how far the outline shrank, from which mesh_detail_for picks a level.
 * Height grids take a separate path that winds its own triangles and splits them into chunks.
 */
#include "engine/render/mesh_builder.h"

#include <algorithm>
#include <array>
#include <cfloat>

#include "engine/heightmap.h"

namespace rw::render {
namespace {

// What each vertex of a primitive is stamped with. Parts that should turn together must share both
// the spin axis and the pivot.
struct Part {
  uint8_t slot = 0;
  SpinAxis spin = SpinAxis::None;
  Vec3 pivot{};
};

// Share of a round part's segments each level of detail keeps.
constexpr std::array<float, kMeshDetailLevels> kDetailShare = {1.0f, 0.67f, 0.5f};

// Appends primitives to a MeshData it does not own, so that object must outlive the Builder.
// Primitives may emit triangles in either winding as long as their normals point outward, since
// fix_winding settles the rest.
class Builder {
 public:
  explicit Builder(MeshData& out, int detail = 0) : out_(out), detail_(detail) {}

  /// Steps of an arc of `span` radians at radius `r` that `full` steps take
  /// at full detail; notes how far inside the full arc's chords the coarser
  /// chords fall (their sagittas' difference).
  int steps(int full, float r, float span, int least = 3) {
    // Returning early when full <= least also keeps the clamp below valid, as its lower bound may
    // not exceed its upper one.
    if (detail_ == 0 || full <= least) return full;
    const int n = std::clamp(static_cast<int>(std::lround(full * kDetailShare[detail_])), least, full);
    // A chord's middle lies r * cos(half a step) from the centre. For a wheel of radius 0.45, 12
    // steps become 8 at detail 1: 0.45 * (cos 15° - cos 22.5°) is about 0.019 units lost. The
    // largest loss over the round parts is kept, since one level has to suit the whole mesh.
    error_ = std::max(error_, r * (std::cos(span / (2 * full)) - std::cos(span / (2 * n))));
    return n;
  }
  int round_steps(int full, float r) { return steps(full, r, 2 * kPi); }
  float error() const { return error_; }

  // Normals are normalised here, so callers may pass any non-zero length, as frustum does with its
  // sloped sides.
  uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv, const Part& part) {
    out_.vertices.push_back({p, normalize(n), uv, part.slot, part.spin, part.pivot});
    return static_cast<uint32_t>(out_.vertices.size() - 1);
  }
  void tri(uint32_t a, uint32_t b, uint32_t c) {
    out_.indices.insert(out_.indices.end(), {a, b, c});
  }
  // The corners must go round the outline, in either direction, because the split runs along a-c;
  // a zigzag order would give two overlapping triangles.
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    tri(a, b, c);
    tri(a, c, d);
  }

  /// Axis-aligned box; uv runs 0..repeat across each face. Side (+-x) and
  /// top/bottom faces put v along z so a texture scrolls along the length.
  void box(Vec3 lo, Vec3 hi, const Part& part, Vec2 repeat = {1, 1}) {
    Record record(*this, true);
    struct Face {
      Vec3 n;
      int u_axis, v_axis;
    };
    static const std::array<Face, 6> faces = {{
        {{1, 0, 0}, 1, 2},
        {{-1, 0, 0}, 1, 2},
        {{0, 1, 0}, 0, 2},
        {{0, -1, 0}, 0, 2},
        {{0, 0, 1}, 0, 1},
        {{0, 0, -1}, 0, 1},
    }};
    auto get = [](Vec3 v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); };
    auto set = [](Vec3& v, int i, float x) { (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = x; };
    for (const Face& f : faces) {
      // The three axis numbers add up to 3, so subtracting the two in-plane axes leaves the
      // normal's: for the +x face, 3 - 1 - 2 = 0.
      int n_axis = 3 - f.u_axis - f.v_axis;
      float n_val = get(f.n, n_axis) > 0 ? get(hi, n_axis) : get(lo, n_axis);
      uint32_t idx[4];
      const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
      for (int k = 0; k < 4; ++k) {
        Vec3 p;
        set(p, n_axis, n_val);
        set(p, f.u_axis, us[k] ? get(hi, f.u_axis) : get(lo, f.u_axis));
        set(p, f.v_axis, vs[k] ? get(hi, f.v_axis) : get(lo, f.v_axis));
        idx[k] = vertex(p, f.n, {us[k] * repeat.x, vs[k] * repeat.y}, part);
      }
      quad(idx[0], idx[1], idx[2], idx[3]);
    }
  }

  /// Frustum along an axis (0 x, 1 y, 2 z) centred at `c`, radii at the low
  /// and high ends; radius 0 at one end makes a cone. Caps where radius > 0.
  /// Smooth sides and caps share their vertices (fewer vertex-shader runs).
  void frustum(Vec3 c, float r_lo, float r_hi, float length, int axis, int segments,
               const Part& part, bool smooth = true) {
    Record record(*this, true);  // capped, or closed at the apex
    // Places a point given as two coordinates across the axis and one along it, so the rest of the
    // code is the same for x, y and z.
    auto map = [axis](float a, float along, float b) -> Vec3 {
      if (axis == 0) return {along, a, b};
      if (axis == 1) return {a, along, b};
      return {a, b, along};
    };
    segments = round_steps(segments, std::max(r_lo, r_hi));
    float h = length * 0.5f;
    // Axial part of the side normal for a radial part of 1. A cone going from radius 1.2 to 0 over
    // length 2 gets 0.6: its side runs (-1.2, 2), and -1.2 * 1 + 2 * 0.6 = 0, so the two are
    // perpendicular. The length must not be 0.
    float slope = (r_lo - r_hi) / length;
    auto angle = [segments](int i) { return 2 * kPi * i / segments; };
    auto side_normal = [&](float a) { return map(std::cos(a), slope, std::sin(a)); };
    auto rim = [&](float r, float along, float a) { return c + map(std::cos(a) * r, along, std::sin(a) * r); };
    if (smooth) {
      uint32_t first = static_cast<uint32_t>(out_.vertices.size());
      // One column more than there are segments: the last stands where the first does but has u =
      // 1, so the texture does not run backwards across the final segment.
      for (int i = 0; i <= segments; ++i) {
        float a = angle(i), u = float(i) / segments;
        vertex(rim(r_lo, -h, a), side_normal(a), {u, 0}, part);
        vertex(rim(r_hi, h, a), side_normal(a), {u, 1}, part);
      }
      for (int i = 0; i < segments; ++i) {
        // Low and high vertices alternate, so each column takes two indices and the next one
        // starts at b0 + 2.
        uint32_t b0 = first + 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        // At an apex the two vertices of that end coincide, and a quad's second triangle would
        // have no area, so a single triangle is emitted.
        if (r_hi <= 0) tri(b0, b1, t0);
        else if (r_lo <= 0) tri(b0, t1, t0);
        else quad(b0, b1, t1, t0);
      }
    } else {
      // Flat shading: each facet has vertices of its own, all with the normal at the facet's
      // middle angle, so nothing is blended across the edges.
      for (int i = 0; i < segments; ++i) {
        float a0 = angle(i), a1 = angle(i + 1);
        Vec3 n = side_normal(0.5f * (a0 + a1));
        float u0 = float(i) / segments, u1 = float(i + 1) / segments;
        uint32_t b0 = vertex(rim(r_lo, -h, a0), n, {u0, 0}, part);
        uint32_t b1 = vertex(rim(r_lo, -h, a1), n, {u1, 0}, part);
        if (r_hi <= 0) {
          tri(b0, b1, vertex(rim(0, h, 0.5f * (a0 + a1)), n, {0.5f * (u0 + u1), 1}, part));
          continue;
        }
        uint32_t t1 = vertex(rim(r_hi, h, a1), n, {u1, 1}, part);
        uint32_t t0 = vertex(rim(r_hi, h, a0), n, {u0, 1}, part);
        if (r_lo <= 0) tri(b0, t1, t0);
        else quad(b0, b1, t1, t0);
      }
    }
    // Caps need separate vertices because their normals run along the axis, not outward like the
    // sides'.
    for (int end = 0; end < 2; ++end) {
      float r = end ? r_hi : r_lo;
      if (r <= 0) continue;
      float along = end ? h : -h;
      Vec3 n = map(0, end ? 1.0f : -1.0f, 0);
      uint32_t centre = vertex(c + map(0, along, 0), n, {0.5f, 0.5f}, part);
      for (int i = 0; i < segments; ++i) {
        float a = angle(i);
        vertex(rim(r, along, a), n, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}, part);
      }
      // The cap's rim has no doubled seam vertex, so the modulo leads the last triangle back to
      // the first rim vertex.
      for (int i = 0; i < segments; ++i) tri(centre, centre + 1 + i, centre + 1 + (i + 1) % segments);
    }
  }

  void cylinder(Vec3 c, float r, float length, int axis, int segments, const Part& part,
                bool smooth = true) {
    frustum(c, r, r, length, axis, segments, part, smooth);
  }

  void sphere(Vec3 c, float r, int segments, int rings, const Part& part) {
    Record record(*this, true);
    segments = round_steps(segments, r);
    // Rings span only half a turn, hence kPi. The floor of 3 shows on small spheres: 5 rings give
    // 3.35 at detail 1 and 2.5 at detail 2, and both round to 3.
    rings = steps(rings, r, kPi);
    uint32_t first = static_cast<uint32_t>(out_.vertices.size());
    for (int j = 0; j <= rings; ++j) {
      float phi = kPi * j / rings;  // from the top
      for (int i = 0; i <= segments; ++i) {
        float th = 2 * kPi * i / segments;
        Vec3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
        vertex(c + n * r, n, {float(i) / segments, 1.0f - float(j) / rings}, part);
      }
    }
    // Vertices per ring, with the repeated seam vertex counted; it is the distance from a vertex
    // to the one below it.
    uint32_t row = segments + 1;
    for (int j = 0; j < rings; ++j)
      for (int i = 0; i < segments; ++i) {
        uint32_t a = first + j * row + i, b = a + 1, d = a + row, e = d + 1;
        // The vertices of a pole's row all share one position, so the triangle with an edge along
        // that row has no area and is left out at the top and at the bottom.
        if (j != 0) tri(a, b, e);
        if (j != rings - 1) tri(a, e, d);
      }
  }

  /// Flat ring on the xz plane between two radii, from y0 to y1.
  void ring(Vec3 c, float r_in, float r_out, float y0, float y1, int segments, const Part& part) {
    // Not marked solid: a ring has a hole, so the plane test in drop_hidden would not hold for it.
    // Its own triangles can still be dropped inside other parts.
    Record record(*this, false);
    segments = round_steps(segments, r_out);
    for (int i = 0; i < segments; ++i) {
      float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
      Vec3 d0{std::cos(a0), 0, std::sin(a0)}, d1{std::cos(a1), 0, std::sin(a1)};
      float u0 = float(i) / segments, u1 = float(i + 1) / segments;
      auto face = [&](Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 n0, Vec3 n1) {
        // C++ leaves the order in which these arguments are evaluated open, so the vertices may be
        // stored in any order. The indices stay right because each vertex call returns its own.
        quad(vertex(c + p0, n0, {u0, 0}, part), vertex(c + p1, n1, {u1, 0}, part),
             vertex(c + p2, n1, {u1, 1}, part), vertex(c + p3, n0, {u0, 1}, part));
      };
      Vec3 up{0, 1, 0};
      face(d0 * r_in + up * y1, d1 * r_in + up * y1, d1 * r_out + up * y1, d0 * r_out + up * y1, up, up);
      face(d0 * r_in + up * y0, d1 * r_in + up * y0, d1 * r_out + up * y0, d0 * r_out + up * y0, -up, -up);
      face(d0 * r_out + up * y0, d1 * r_out + up * y0, d1 * r_out + up * y1, d0 * r_out + up * y1, d0, d1);
      face(d0 * r_in + up * y0, d1 * r_in + up * y0, d1 * r_in + up * y1, d0 * r_in + up * y1, -d0, -d1);
    }
  }

  /// Flat-shaded convex polygon extruded between y0 and y1 (outline in xz).
  void prism(const std::vector<Vec2>& outline, float y0, float y1, const Part& part) {
    Record record(*this, true);  // the outlines are convex
    size_t n = outline.size();
    Vec3 up{0, 1, 0};
    for (int end = 0; end < 2; ++end) {
      float y = end ? y1 : y0;
      Vec3 nn = end ? up : -up;
      uint32_t base = static_cast<uint32_t>(out_.vertices.size());
      for (Vec2 p : outline) vertex({p.x, y, p.y}, nn, {p.x + 0.5f, p.y + 0.5f}, part);
      // A fan from the first corner, which covers the outline only if it is convex: four corners
      // give (0,1,2) and (0,2,3).
      for (size_t i = 1; i + 1 < n; ++i) tri(base, base + i, base + i + 1);
    }
    for (size_t i = 0; i < n; ++i) {
      Vec2 a = outline[i], b = outline[(i + 1) % n];
      Vec3 edge{b.x - a.x, 0, b.y - a.y};
      // Perpendicular to the edge and level, but which side it points to depends on whether the
      // outline runs clockwise, hence the test against the centre below.
      Vec3 nn = normalize(cross(up, edge));
      // Outward is away from the polygon's centre; fix_winding sorts the rest.
      Vec2 mid = (a + b) * 0.5f;
      Vec2 centre{};
      for (Vec2 p : outline) centre = centre + p * (1.0f / n);
      if (nn.x * (mid.x - centre.x) + nn.z * (mid.y - centre.y) < 0) nn = -nn;
      quad(vertex({a.x, y0, a.y}, nn, {0, 0}, part), vertex({b.x, y0, b.y}, nn, {1, 0}, part),
           vertex({b.x, y1, b.y}, nn, {1, 1}, part), vertex({a.x, y1, a.y}, nn, {0, 1}, part));
    }
  }

  /// Drops the triangles of a part that lie wholly inside another part that
  /// is a closed convex solid: drawn opaque, those never show (whatever is
  /// on the outside of the union lies on a triangle not inside any solid).
  /// Call after fix_winding.
  void drop_hidden() {
    // A point is inside a convex solid if it lies behind the plane of every face. This needs g to
    // point outward, which fix_winding ensures. g is not normalised, so the margin is scaled by
    // its length and amounts to 1e-4 units of distance.
    auto inside = [&](const Vec3& p, const PartRange& solid) {
      for (size_t t = solid.first; t < solid.end; t += 3) {
        const Vec3 a = out_.vertices[out_.indices[t]].position;
        const Vec3 g = cross(out_.vertices[out_.indices[t + 1]].position - a,
                             out_.vertices[out_.indices[t + 2]].position - a);
        // Strictly inside, by a hair: touching faces stay.
        if (dot(g, p - a) > -1e-4f * length(g)) return false;
      }
      return true;
    };
    // Triangles are only flagged at first: the test reads the solids' faces from the same index
    // list, so removing some midway would shift the part ranges and leave solids open.
    std::vector<uint8_t> hidden(out_.indices.size() / 3, 0);
    for (const PartRange& part : parts_)
      for (size_t t = part.first; t < part.end; t += 3)
        for (const PartRange& solid : parts_) {
          if (!solid.solid || &solid == &part) continue;
          // With all three corners in one convex solid, the whole triangle is in it. A triangle
          // covered only by two solids together is kept.
          if (inside(out_.vertices[out_.indices[t]].position, solid) &&
              inside(out_.vertices[out_.indices[t + 1]].position, solid) &&
              inside(out_.vertices[out_.indices[t + 2]].position, solid)) {
            hidden[t / 3] = 1;
            break;
          }
        }
    // Closes the gaps in place, which is possible because kept never overtakes t. Afterwards the
    // ranges in parts_ no longer match the indices, so this has to be the last step. Vertices stay
    // even if no triangle uses them, and bounds() still counts them.
    size_t kept = 0;
    for (size_t t = 0; t < out_.indices.size(); t += 3) {
      if (hidden[t / 3]) continue;
      for (int k = 0; k < 3; ++k) out_.indices[kept + k] = out_.indices[t + k];
      kept += 3;
    }
    out_.indices.resize(kept);
  }

  /// Turns every triangle so its winding agrees with its vertex normals.
  void fix_winding() {
    for (size_t i = 0; i + 2 < out_.indices.size(); i += 3) {
      const MeshVertex& a = out_.vertices[out_.indices[i]];
      const MeshVertex& b = out_.vertices[out_.indices[i + 1]];
      const MeshVertex& c = out_.vertices[out_.indices[i + 2]];
      Vec3 g = cross(b.position - a.position, c.position - a.position);
      // Adding up the three normals gives a dependable direction on smooth parts, where they
      // differ. Swapping two indices reverses the winding.
      if (dot(g, a.normal + b.normal + c.normal) < 0) std::swap(out_.indices[i + 1], out_.indices[i + 2]);
    }
  }

 private:
  struct PartRange {
    size_t first, end;  // of the index list
    bool solid;         // closed and convex
  };
  /// Notes the triangles a primitive adds as one part.
  struct Record {
    Record(Builder& b, bool solid) : b(b), first(b.out_.indices.size()), solid(solid) {}
    // The range is closed when the primitive returns, so a Record must be a named local made
    // before the first triangle; an unnamed temporary would end at once with an empty range.
    ~Record() { b.parts_.push_back({first, b.out_.indices.size(), solid}); }
    Builder& b;
    size_t first;
    bool solid;
  };

  MeshData& out_;
  // Holds only what the primitives record. Triangles added directly through quad or tri, as for
  // Plane and Ramp, belong to no part and are never dropped.
  std::vector<PartRange> parts_;
  // Indexes kDetailShare unchecked; build clamps it to a valid level.
  int detail_ = 0;
  float error_ = 0;
};

constexpr Part kMain{0};
constexpr Part kSecondary{1};
constexpr Part kGlass{2};

void wheel(Builder& b, Vec3 c, float r, float width) {
  Part p{1, SpinAxis::X, c};
  b.cylinder(c, r, width, 0, 12, p);
  Part hub{2, SpinAxis::X, c};
  // The hub goes on the side facing away from the vehicle's middle. At width 0.36 its centre is
  // 0.19 out and it is 0.02 thick, so it spans 0.18 to 0.20 and rests on the tyre's face.
  float side = c.x > 0 ? 1.0f : -1.0f;
  b.cylinder(c + Vec3{side * (width * 0.5f + 0.01f), 0, 0}, r * 0.45f, 0.02f, 0, 6, hub, false);
}

void build_vehicle(Builder& b) {
  b.box({-0.95f, 0.45f, -2.0f}, {0.95f, 1.05f, 2.0f}, kMain);
  b.box({-0.85f, 1.05f, -0.2f}, {0.85f, 1.9f, 1.3f}, kMain);
  // Windows stand a hair proud of the cab.
  b.box({-0.7f, 1.25f, 1.3f}, {0.7f, 1.78f, 1.32f}, kGlass);
  // One box right through the cab makes both side windows: at 0.87 against the cab's 0.85 it shows
  // 0.02 on either side.
  b.box({-0.87f, 1.25f, 0.0f}, {0.87f, 1.78f, 1.1f}, kGlass);
  b.box({-0.98f, 0.75f, 1.98f}, {-0.7f, 0.9f, 2.02f}, kGlass);
  b.box({0.7f, 0.75f, 1.98f}, {0.98f, 0.9f, 2.02f}, kGlass);
  // The centre height equals the radius, so the wheels touch y = 0.
  for (float x : {-0.92f, 0.92f})
    for (float z : {-1.3f, 1.3f}) wheel(b, {x, 0.45f, z}, 0.45f, 0.36f);
}

void build_tracked(Builder& b) {
  for (float side : {-1.0f, 1.0f}) {
    // On the left side x1 = -1.2 is below x0 = -0.75, and box needs its low corner first, hence
    // the min and max.
    float x0 = side * 0.75f, x1 = side * 1.2f;
    // Treads repeat every 0.5 m along the length.
    b.box({std::min(x0, x1), 0.0f, -2.0f}, {std::max(x0, x1), 0.7f, 2.0f}, kSecondary, {1, 8});
  }
  b.box({-0.8f, 0.5f, -1.9f}, {0.8f, 1.2f, 1.9f}, kMain);
  b.box({-0.7f, 1.2f, -1.5f}, {0.7f, 2.1f, -0.1f}, kMain);
  b.box({-0.6f, 1.4f, -0.1f}, {0.6f, 1.95f, -0.08f}, kGlass);
  b.box({-0.72f, 1.4f, -1.3f}, {0.72f, 1.95f, -0.3f}, kGlass);
  // A screed across the front marks the working end.
  b.box({-1.15f, 0.15f, 1.9f}, {1.15f, 0.6f, 2.0f}, kSecondary);
}

void build_concrete_truck(Builder& b) {
  b.box({-1.1f, 0.6f, -3.5f}, {1.1f, 1.0f, 3.5f}, kSecondary);
  b.box({-1.2f, 1.0f, 2.0f}, {1.2f, 2.7f, 3.5f}, kMain);
  b.box({-1.0f, 1.8f, 3.5f}, {1.0f, 2.5f, 3.52f}, kGlass);
  b.box({-1.22f, 1.8f, 2.3f}, {1.22f, 2.5f, 3.2f}, kGlass);
  for (float x : {-1.0f, 1.0f})
    for (float z : {-2.6f, -1.4f, 2.6f}) {
      Vec3 c{x, 0.55f, z};
      b.cylinder(c, 0.55f, 0.35f, 0, 10, kSecondary, false);
    }
  Vec3 pivot{0, 2.1f, -0.75f};
  // Barrel, end cones and fins share this pivot and axis, so they turn as one body.
  Part drum{0, SpinAxis::Z, pivot};
  b.cylinder(pivot, 1.05f, 3.0f, 2, 12, drum, false);
  // The barrel reaches 1.5 either side of the pivot, and this cone, centred 1.9 away and 0.8 long,
  // covers 1.5 to 2.3. They meet at the same radius, 1.05, without a step.
  b.frustum(pivot + Vec3{0, 0, -1.9f}, 0.6f, 1.05f, 0.8f, 2, 12, drum, false);
  b.frustum(pivot + Vec3{0, 0, 1.9f}, 1.05f, 0.55f, 0.8f, 2, 12, drum, false);
  // Feed funnel over the drum's mouth and the delivery chute below it, at the rear.
  b.frustum({0, 2.6f, -3.1f}, 0.15f, 0.4f, 0.5f, 1, 10, kSecondary, false);
  b.box({-0.22f, 1.05f, -3.5f}, {0.22f, 1.15f, -2.75f}, kSecondary);
  for (float x : {-0.22f, 0.22f}) b.box({x - 0.03f, 1.15f, -3.5f}, {x + 0.03f, 1.3f, -2.75f}, kSecondary);
  // Fins on the drum make its turning visible.
  Part fin{1, SpinAxis::Z, pivot};
  for (int k = 0; k < 3; ++k) {
    float a = 2 * kPi * k / 3;
    // The fins sit 120° apart, with centres just beyond the drum's 1.05. The first spans x 0.98 to
    // 1.16, so it is rooted in the drum and sticks out 0.11. The boxes stay axis-aligned and are
    // not turned to face outward.
    Vec3 c = pivot + Vec3{std::cos(a) * 1.07f, std::sin(a) * 1.07f, 0};
    Vec3 e{0.09f, 0.09f, 1.5f};
    b.box(c - e, c + e, fin);
  }
}

void build_roller(Builder& b) {
  Vec3 drum_c{0, 0.75f, 1.45f};
  Part drum{1, SpinAxis::X, drum_c};
  b.cylinder(drum_c, 0.75f, 2.0f, 0, 14, drum, false);
  Part drum_end{0, SpinAxis::X, drum_c};
  // The drum ends at x = 1.0 and these discs cover 1.0 to 1.1, so they lie on its faces without
  // overlapping.
  for (float x : {-1.05f, 1.05f}) b.cylinder(drum_c + Vec3{x, 0, 0}, 0.5f, 0.1f, 0, 8, drum_end, false);
  b.box({-1.1f, 1.2f, 0.9f}, {1.1f, 1.5f, 2.2f}, kMain);
  b.box({-0.9f, 0.5f, -2.2f}, {0.9f, 1.5f, 0.9f}, kMain);
  for (float x : {-0.8f, 0.8f}) {
    b.box({x - 0.06f, 1.5f, -1.6f}, {x + 0.06f, 2.3f, -1.48f}, kSecondary);
    b.box({x - 0.06f, 1.5f, -0.4f}, {x + 0.06f, 2.3f, -0.28f}, kSecondary);
  }
  b.box({-1.0f, 2.3f, -1.8f}, {1.0f, 2.4f, -0.1f}, kMain);
  for (float x : {-0.9f, 0.9f}) {
    Vec3 c{x, 0.55f, -1.5f};
    // Each wheel turns about its own centre, so the pivot has to be c and not the drum's.
    b.cylinder(c, 0.55f, 0.4f, 0, 10, Part{1, SpinAxis::X, c}, false);
  }
}

void build_street_lamp(Builder& b) {
  b.box({-0.2f, 0.0f, -0.2f}, {0.2f, 0.3f, 0.2f}, kSecondary);
  // The pole runs from y 0.1 to 6.1, so its foot is hidden in the base block.
  b.cylinder({0, 3.1f, 0}, 0.09f, 6.0f, 1, 8, kSecondary);
  b.box({-0.05f, 5.95f, 0.0f}, {0.05f, 6.05f, 1.3f}, kSecondary);
  b.box({-0.2f, 5.85f, 0.9f}, {0.2f, 6.2f, 1.6f}, kMain);
  b.box({-0.16f, 5.8f, 0.95f}, {0.16f, 5.85f, 1.55f}, kGlass);
}

void build_marker(Builder& b) {
  b.ring({0, 0, 0}, 0.8f, 1.0f, 0.0f, 0.08f, 20, kMain);
  b.cylinder({0, 1.0f, 0}, 0.07f, 2.0f, 1, 8, kMain);
  b.sphere({0, 2.1f, 0}, 0.2f, 8, 5, kMain);
}

void build_tree(Builder& b) {
  // The trunk ends at 1.2 while the lower cone begins at 1.0, so its top cap lies inside the cone
  // and is dropped from the opaque mesh.
  b.cylinder({0, 0.6f, 0}, 0.15f, 1.2f, 1, 8, kSecondary, false);
  b.frustum({0, 2.0f, 0}, 1.2f, 0.0f, 2.0f, 1, 8, kMain, false);
  // At y = 2, where this cone starts with radius 0.9, the lower one has narrowed to 0.6, which
  // leaves a skirt 0.3 wide.
  b.frustum({0, 3.0f, 0}, 0.9f, 0.0f, 2.0f, 1, 8, kMain, false);
}

// A broadleaf tree: a trunk and a crown of a few overlapping clumps, coarse
// enough that a copse of them stays cheap.
void build_leafy_tree(Builder& b) {
  b.cylinder({0, 1.0f, 0}, 0.18f, 2.0f, 1, 7, kSecondary);
  b.sphere({0, 3.0f, 0}, 1.5f, 9, 6, kMain);
  b.sphere({0.75f, 2.55f, 0.35f}, 0.75f, 7, 5, kMain);
  b.sphere({-0.6f, 2.7f, -0.5f}, 0.85f, 7, 5, kMain);
  b.sphere({0.15f, 3.9f, -0.1f}, 0.7f, 7, 5, kMain);
}

void build_cone(Builder& b) {
  b.box({-0.25f, 0.0f, -0.25f}, {0.25f, 0.05f, 0.25f}, kSecondary);
  b.frustum({0, 0.425f, 0}, 0.2f, 0.03f, 0.75f, 1, 10, kMain);
  // A band round the cone, which runs from y 0.05 to 0.8. At the band's ends the cone's radius is
  // 0.115 and 0.081 against the band's 0.135 and 0.105, so it stands out by at least 0.02.
  b.frustum({0, 0.5f, 0}, 0.135f, 0.105f, 0.15f, 1, 10, kGlass);
}

// A road wheel on its axle: rubber tyre, a rim disc on each face and two
// dark spokes across it so that rolling reads at a glance.
void build_wheel(Builder& b) {
  Part tyre{1, SpinAxis::X, {}};
  Part rim{0, SpinAxis::X, {}};
  b.cylinder({}, 0.5f, 0.9f, 0, 16, tyre);
  for (float side : {-1.0f, 1.0f}) {
    // Each layer stands proud of the last: the tyre's face is at 0.45, the rim disc reaches 0.48
    // and the spokes 0.50, so no two outer faces share a plane and flicker.
    b.cylinder({side * 0.46f, 0, 0}, 0.31f, 0.04f, 0, 12, rim, false);
    b.box({side * 0.48f - 0.02f, -0.28f, -0.05f}, {side * 0.48f + 0.02f, 0.28f, 0.05f}, tyre);
    b.box({side * 0.48f - 0.02f, -0.05f, -0.28f}, {side * 0.48f + 0.02f, 0.05f, 0.28f}, tyre);
  }
}

// Declared early because the public functions below call it before its definition in the second
// unnamed namespace, which is the same namespace within this source file.
MeshData build(MeshShape shape, int detail, float* silhouette_error, bool drop_hidden);

}  // namespace

Bounds MeshData::bounds() const {
  // Starts inside out so that the first vertex sets both corners. A mesh without vertices returns
  // it like that, with min above max.
  Bounds b{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
  for (const MeshVertex& v : vertices) {
    b.min = {std::min(b.min.x, v.position.x), std::min(b.min.y, v.position.y),
             std::min(b.min.z, v.position.z)};
    b.max = {std::max(b.max.x, v.position.x), std::max(b.max.y, v.position.y),
             std::max(b.max.z, v.position.z)};
  }
  return b;
}

MeshData build_mesh(MeshShape shape) { return build_mesh(shape, 0); }

MeshData build_mesh(MeshShape shape, int detail, float* silhouette_error) {
  // Keeps the triangles buried in other parts, which can show when the surface is drawn
  // see-through.
  return build(shape, detail, silhouette_error, false);
}

MeshData build_opaque_mesh(MeshShape shape, int detail, float* silhouette_error) {
  return build(shape, detail, silhouette_error, true);
}

namespace {

MeshData build(MeshShape shape, int detail, float* silhouette_error, bool drop_hidden) {
  MeshData m;
  Builder b(m, std::clamp(detail, 0, kMeshDetailLevels - 1));
  switch (shape) {
    case MeshShape::Box:
      b.box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, kMain);
      break;
    case MeshShape::Cylinder:
      b.cylinder({0, 0, 0}, 0.5f, 1.0f, 1, 20, kMain);
      break;
    case MeshShape::Plane: {
      Vec3 up{0, 1, 0};
      b.quad(b.vertex({-0.5f, 0, -0.5f}, up, {0, 0}, kMain), b.vertex({0.5f, 0, -0.5f}, up, {1, 0}, kMain),
             b.vertex({0.5f, 0, 0.5f}, up, {1, 1}, kMain), b.vertex({-0.5f, 0, 0.5f}, up, {0, 1}, kMain));
      break;
    }
    case MeshShape::Ramp: {
      // The slope climbs towards +z, along (0, 1, 1), and (0, 1, -1) is at right angles to it and
      // points up.
      Vec3 slope_n = normalize({0, 1, -1});
      auto v = [&](Vec3 p, Vec3 n, Vec2 uv) { return b.vertex(p, n, uv, kMain); };
      b.quad(v({-0.5f, -0.5f, -0.5f}, slope_n, {0, 0}), v({0.5f, -0.5f, -0.5f}, slope_n, {1, 0}),
             v({0.5f, 0.5f, 0.5f}, slope_n, {1, 1}), v({-0.5f, 0.5f, 0.5f}, slope_n, {0, 1}));
      Vec3 dn{0, -1, 0};
      b.quad(v({-0.5f, -0.5f, -0.5f}, dn, {0, 0}), v({0.5f, -0.5f, -0.5f}, dn, {1, 0}),
             v({0.5f, -0.5f, 0.5f}, dn, {1, 1}), v({-0.5f, -0.5f, 0.5f}, dn, {0, 1}));
      Vec3 bk{0, 0, 1};
      b.quad(v({-0.5f, -0.5f, 0.5f}, bk, {0, 0}), v({0.5f, -0.5f, 0.5f}, bk, {1, 0}),
             v({0.5f, 0.5f, 0.5f}, bk, {1, 1}), v({-0.5f, 0.5f, 0.5f}, bk, {0, 1}));
      for (float x : {-0.5f, 0.5f}) {
        Vec3 n{x * 2, 0, 0};
        // Both ends list their corners in the same order, so one of them comes out facing inward
        // until fix_winding turns it.
        b.tri(v({x, -0.5f, -0.5f}, n, {0, 0}), v({x, -0.5f, 0.5f}, n, {1, 0}), v({x, 0.5f, 0.5f}, n, {1, 1}));
      }
      break;
    }
    case MeshShape::Arrow:
      b.prism({{-0.2f, -0.5f}, {0.2f, -0.5f}, {0.2f, 0.05f}, {-0.2f, 0.05f}}, -0.1f, 0.1f, kMain);
      b.prism({{-0.5f, 0.05f}, {0.5f, 0.05f}, {0.0f, 0.5f}}, -0.1f, 0.1f, kMain);
      break;
    case MeshShape::Sphere:
      b.sphere({0, 0, 0}, 0.5f, 16, 10, kMain);
      break;
    case MeshShape::Vehicle: build_vehicle(b); break;
    case MeshShape::TrackedVehicle: build_tracked(b); break;
    case MeshShape::ConcreteTruck: build_concrete_truck(b); break;
    case MeshShape::Roller: build_roller(b); break;
    case MeshShape::StreetLamp: build_street_lamp(b); break;
    case MeshShape::Marker: build_marker(b); break;
    case MeshShape::Tree: build_tree(b); break;
    case MeshShape::Cone: build_cone(b); break;
    case MeshShape::Wheel: build_wheel(b); break;
    // Leaves the mesh empty, and the steps after the switch cope with an empty index list.
    case MeshShape::Heightmap: break;  // per instance: build_heightmap_mesh
    case MeshShape::LeafyTree: build_leafy_tree(b); break;
  }
  // Must come before drop_hidden, whose inside test takes the faces' outward side from their
  // winding.
  b.fix_winding();
  if (drop_hidden) b.drop_hidden();
  // Stays 0 at full detail and for shapes without round parts; mesh_detail_for takes 0 to mean
  // that a coarser level offers nothing.
  if (silhouette_error) *silhouette_error = b.error();
  return m;
}

}  // namespace

int mesh_detail_for(const std::array<float, kMeshDetailLevels>& silhouette_error, float px_per_unit) {
  int level = 0;
  // Keeps the last level that fits, so the coarsest one wins. If the tolerance were half a pixel,
  // errors of 0.019 and 0.045 at 20 pixels per unit would be 0.38 and 0.9 pixels, and level 1
  // would be chosen.
  for (int l = 1; l < kMeshDetailLevels; ++l)
    if (silhouette_error[l] > 0 && silhouette_error[l] * px_per_unit <= kMeshDetailTolerance_px) level = l;
  return level;
}

Color default_secondary_color(MeshShape shape) {
  if (shape == MeshShape::Tree || shape == MeshShape::LeafyTree) return {0.42f, 0.28f, 0.16f, 1};
  if (shape == MeshShape::StreetLamp) return {0.45f, 0.47f, 0.5f, 1};
  return {0.16f, 0.16f, 0.17f, 1};
}

const char* mesh_shape_name(MeshShape shape) {
  // Must follow the order of the enum. If kMeshShapeCount grows without a new name here, the
  // missing entry is a null pointer, not "?".
  static const char* names[kMeshShapeCount] = {
      "Box",    "Cylinder",   "Plane",  "Ramp", "Arrow", "Sphere", "Vehicle", "TrackedVehicle",
      "ConcreteTruck", "Roller", "StreetLamp", "Marker", "Tree", "Cone", "Wheel", "Heightmap", "LeafyTree"};
  int i = static_cast<int>(shape);
  return i >= 0 && i < kMeshShapeCount ? names[i] : "?";
}

MeshData build_heightmap_mesh(const Heightmap& grid) {
  MeshData m;
  if (!grid.valid()) return m;
  const int nx = grid.columns, nz = grid.rows;
  // Cell sizes on a unit square centred on the origin. There must be at least two columns and two
  // rows, or these divide by zero.
  const float dx = 1.0f / float(nx - 1), dz = 1.0f / float(nz - 1);
  auto vertex = [&](int i, int j) {
    // Central differences (one-sided at the edges), in the unit square's units.
    const int i0 = std::max(i - 1, 0), i1 = std::min(i + 1, nx - 1);
    const int j0 = std::max(j - 1, 0), j1 = std::min(j + 1, nz - 1);
    // The distance is two cells inside the grid and one at its edge: with 5 columns dx is 0.25, so
    // the difference is divided by 0.5 inside and by 0.25 at i = 0.
    const float sx = (grid.at(i1, j) - grid.at(i0, j)) / (float(i1 - i0) * dx);
    const float sz = (grid.at(i, j1) - grid.at(i, j0)) / (float(j1 - j0) * dz);
    MeshVertex v;
    v.position = {float(i) * dx - 0.5f, grid.at(i, j), float(j) * dz - 0.5f};
    // Unit-space slopes: scene.vert divides the normal by the instance's scale.
    v.normal = normalize(Vec3{-sx, 1, -sz});
    v.uv = {float(i) * dx, float(j) * dz};
    v.blend = std::clamp(grid.dirt_at(i, j), 0.0f, 1.0f);
    return v;
  };
  // Chunk by chunk, each with vertices of its own (those on a chunk's border
  // twice), so that drawing a chunk shades only its own vertices.
  const int k = kHeightmapChunkCells;
  m.indices.reserve(size_t(nx - 1) * size_t(nz - 1) * 6);
  // Stepping by k leaves a shorter last chunk: if k were 4 with 10 rows, chunks would start at 0,
  // 4 and 8, the last holding a single row of cells.
  for (int cj = 0; cj + 1 < nz; cj += k)
    for (int ci = 0; ci + 1 < nx; ci += k) {
      const int j_end = std::min(cj + k, nz - 1), i_end = std::min(ci + k, nx - 1);
      // Vertices per row in this chunk, one more than its cells.
      const int w = i_end - ci + 1;
      const uint32_t base = static_cast<uint32_t>(m.vertices.size());
      Vec3 lo{FLT_MAX, FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
      for (int j = cj; j <= j_end; ++j)
        for (int i = ci; i <= i_end; ++i) {
          m.vertices.push_back(vertex(i, j));
          const Vec3 p = m.vertices.back().position;
          lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
          hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
      MeshChunk chunk;
      chunk.first_index = static_cast<uint32_t>(m.indices.size());
      for (int j = 0; j < j_end - cj; ++j)
        for (int i = 0; i < i_end - ci; ++i) {
          // b is the neighbour along x, c the one along z and d the opposite corner. fix_winding
          // never runs on this mesh, so the index order below alone decides which way the ground
          // faces.
          const uint32_t a = base + uint32_t(j * w + i), b = a + 1, c = a + uint32_t(w), d = c + 1;
          // Split along a-d; both wind so that their normals point up (+y).
          m.indices.insert(m.indices.end(), {a, d, b, a, c, d});
        }
      // A chunk's indices are contiguous, so first_index and index_count are enough to draw it
      // alone.
      chunk.index_count = static_cast<uint32_t>(m.indices.size()) - chunk.first_index;
      chunk.bounds = {lo, hi};
      m.chunks.push_back(chunk);
    }
  return m;
}

bool operator==(const OwnMeshRef& a, const OwnMeshRef& b) {
  // Settles shared data and two nulls without touching the contents. Otherwise both must be
  // non-null, and separate copies with equal contents count as equal, at the price of a full
  // comparison.
  if (a.data == b.data) return true;
  return a.data && b.data && *a.data == *b.data;
}

}  // namespace rw::render
