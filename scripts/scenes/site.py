"""The building site's look: the ground, the fence, road edges and the dressing.

Used by gameplay.py. Every builder takes the scene, a unique object id, the
parent object (usually a level's root) and a position in the parent's frame;
objects stand on the ground: their height is filled in by ground(), once every
road is known and the ground's heights with them (`y` given means "this far
above the ground"). Units are metres, yaw in degrees about +y (0 faces +z).
Standard library only.
"""
import copy
import math

from scenelib import comp

WALL_LAYER = 8  # blocks the camera's view (the same layer as in gameplay.py)

# What wheels meet off the road: less grip, more rolling resistance (m/s²), and
# dust (0..1) thrown up behind them.
GRASS = {"surfaceGrip": 0.6, "surfaceRollingResistance": 1.5, "surfaceDust": 0.8}
# Road surfaces that differ from asphalt's (grip 1, no extra resistance, no dust), by material.
ROAD_SURFACES = {"gravel": {"surfaceDust": 0.6}}

# Objects whose height follows the ground: (object, parent, height above the ground).
_ON_GROUND = []


def _stand(obj, parent, above=0.0):
    """Lets ground() put `obj` on the ground, `above` metres over it."""
    _ON_GROUND.append((obj, parent, above))
    return obj


def _solid(size, center_y=None):
    """A static box collider standing on the object's origin, `size` before its scale."""
    return comp("BoxCollider", size=list(size), center=[0, size[1] / 2 if center_y is None else center_y, 0])


def _mesh(shape, material, secondary=None):
    fields = {"shape": shape, "material": material}
    if secondary:
        fields["secondaryMaterial"] = secondary
    return {"class": "MeshRenderer", "fields": fields}


def _part(s, oid, parent, shape, material, position, scale, rotation=None, name=None, secondary=None):
    return s.obj(oid, name=name or "Part", parent=parent, position=position, rotation=rotation, scale=scale,
                 components=[_mesh(shape, material, secondary)])


def materials(s):
    """The site's materials (added to the scene's assets by gameplay.py)."""
    # The ground: grass worn to dirt, on a neutral grain so that both tints read.
    s.material("grass", "#5c9a48", "Sand", tiling=[130, 40])
    s.material("dirt", "#8c7a66")
    s.material("kerb", "#c9c6bf", "Concrete", tiling=[1, 20])
    s.material("shoulder", "#8d8273", "Sand", tiling=[1, 30])
    s.material("lane_paint", "#f4f4f0")
    # Site fence: mesh panels (the checker's fine squares) under a red rail;
    # the box's faces lay the texture out differently along x and along z.
    s.material("fence", "#c8402c")
    s.material("fence_mesh_x", "#c3cacf", "Checker", tiling=[400, 0.5])
    s.material("fence_mesh_z", "#c3cacf", "Checker", tiling=[0.5, 130])
    s.material("fence_foot", "#6d7378", "Concrete")
    s.material("tree", "#2f6b2a")
    s.material("tree_leafy", "#4f8a36")
    s.material("tree_birch", "#8fb552")
    s.material("trunk", "#6b4a2b")
    s.material("birch_bark", "#e4e0d6")
    s.material("cone", "#ff6a00")
    s.material("hut", "#d8c9a3")
    s.material("hut_trim", "#3d5566")
    s.material("window", "#9fc4dc", shininess=1.0)
    s.material("door", "#5a4a3a")
    s.material("beacon", "#ffcc00", emissive=True)
    s.material("barrier_red", "#d32f27")
    s.material("barrier_white", "#f2f2ee")
    s.material("sign_board", "#f2a21e")
    s.material("sign_blue", "#2f63b8")
    s.material("sign_mark", "#1e1e1e")
    s.material("sign_post", "#9aa0a6", shininess=0.8)
    s.material("gravel_pile", "#9a9286", "Sand", tiling=[2, 2])
    s.material("crane", "#f0b400", "Checker", tiling=[1, 12], shininess=0.6)
    s.material("crane_jib", "#f0b400", "Checker", tiling=[1, 18], shininess=0.6)
    s.material("crane_cab", "#e8e8e8")
    s.material("crane_weight", "#9a9a9a", "Concrete")
    s.material("cable", "#2a2a2a")
    s.material("water_tank", "#4f7fa8", shininess=0.6)
    s.material("site_steel", "#8d959c", shininess=0.8)


# -- the ground and its edge ----------------------------------------------------------

def _world_offsets(s):
    """World position of every object by id (the scene's roots are neither turned
    nor scaled where dressing stands, which is checked)."""
    out = {}

    def walk(objs, base, plain):
        for o in objs:
            p = o.get("position", [0, 0, 0])
            w = (base[0] + p[0], base[1] + p[1], base[2] + p[2])
            turned = any(o.get("rotation", [0, 0, 0])) or any(v != 1 for v in o.get("scale", [1, 1, 1]))
            # Whether positions in this object's frame are plain offsets from its own.
            out[o["id"]] = (w, plain and not turned)
            walk(o.get("children", []), w, plain and not turned)

    walk(s.objects, (0.0, 0.0, 0.0), True)
    return out


# The ground's grid: one height every CELL metres (about 8,600 points over the site): finer
# grids cost the software rasteriser more for their many small far triangles than they show.
CELL = 8.0
FLAT_MARGIN = 25.0  # m beyond a road's edge that stay at the road's height
HILL_RISE = 35.0    # m over which the ground then rises into the hills
EDGE_CALM = 45.0    # m inside the fence where the hills have died away again
EDGE_RISE = 40.0    # m over which they come back
HILL_HEIGHT = 5.0   # m: the tallest hill
WORN = 6.0          # m beyond a road's edge worn to dirt, fading over as much again
PAD_FLAT = 10.0     # m round a hut, crane or tank: levelled, bare earth

# Level pads under dressing that needs them: (object, parent, radius in m).
_PADS = []


def _pad(obj, parent, radius=PAD_FLAT):
    _PADS.append((obj, parent, radius))
    return obj


def _smooth(t):
    t = min(max(t, 0.0), 1.0)
    return t * t * (3 - 2 * t)


def _hash01(i, j, seed):
    h = (i * 73856093) ^ (j * 19349663) ^ (seed * 83492791)
    h = (h ^ (h >> 13)) * 1274126177 & 0xffffffff
    return ((h ^ (h >> 16)) & 0xffffff) / float(0xffffff)


def _noise(x, z, wavelength, seed):
    """Smooth value noise in [0, 1], features about `wavelength` metres apart."""
    gx, gz = x / wavelength, z / wavelength
    i, j = math.floor(gx), math.floor(gz)
    fx, fz = _smooth(gx - i), _smooth(gz - j)
    a, b = _hash01(i, j, seed), _hash01(i + 1, j, seed)
    c, d = _hash01(i, j + 1, seed), _hash01(i + 1, j + 1, seed)
    return (a + (b - a) * fx) * (1 - fz) + (c + (d - c) * fx) * fz


def _hills(x, z):
    """The land away from the roads, 0..HILL_HEIGHT m."""
    n = 0.75 * _noise(x, z, 130.0, 1) + 0.25 * _noise(x, z, 45.0, 2)
    return HILL_HEIGHT * _smooth((n - 0.25) / 0.65)


def _segments(roads):
    """Each road piece as ((x0, y0, z0), (x1, y1, z1), half width)."""
    out = []
    for r in roads:
        pts = r["points"]
        for a, b in zip(pts, pts[1:]):
            out.append((a, b, r["width"] / 2.0))
    return out


def _nearest_road(segments, x, z):
    """(distance beyond the nearest road's edge, that road's surface height there)."""
    best, height = float("inf"), 0.0
    for (x0, y0, z0), (x1, y1, z1), half in segments:
        dx, dz = x1 - x0, z1 - z0
        ll = dx * dx + dz * dz
        t = 0.0 if ll == 0 else min(max(((x - x0) * dx + (z - z0) * dz) / ll, 0.0), 1.0)
        d = math.hypot(x - (x0 + dx * t), z - (z0 + dz * t)) - half
        if d < best:
            best, height = d, y0 + (y1 - y0) * t
    return best, height


def _grid_height(grid, center, size, x, z):
    """The ground's height at world (x, z) as the engine's Heightmap gives it:
    cells split from their (-x, -z) to their (+x, +z) corner."""
    cols, rows, heights = grid
    gx = min(max((x - center[0]) / size[0] + 0.5, 0.0), 1.0) * (cols - 1)
    gz = min(max((z - center[2]) / size[1] + 0.5, 0.0), 1.0) * (rows - 1)
    i, j = min(int(gx), cols - 2), min(int(gz), rows - 2)
    fx, fz = gx - i, gz - j
    h = lambda a, b: heights[b * cols + a]
    h00, h10, h01, h11 = h(i, j), h(i + 1, j), h(i, j + 1), h(i + 1, j + 1)
    if fx >= fz:
        return h00 + (h10 - h00) * fx + (h11 - h10) * fz
    return h00 + (h11 - h01) * fx + (h01 - h00) * fz


def _grid_weights(grid, center, size, x, z):
    """The grid points that make the ground's height at world (x, z), by index,
    with their weights: _grid_height is their weighted sum."""
    cols, rows, _ = grid
    gx = min(max((x - center[0]) / size[0] + 0.5, 0.0), 1.0) * (cols - 1)
    gz = min(max((z - center[2]) / size[1] + 0.5, 0.0), 1.0) * (rows - 1)
    i, j = min(int(gx), cols - 2), min(int(gz), rows - 2)
    fx, fz = gx - i, gz - j
    k = j * cols + i
    if fx >= fz:
        return ((k, 1 - fx), (k + 1, fx - fz), (k + cols + 1, fz))
    return ((k, 1 - fz), (k + cols, fz - fx), (k + cols + 1, fx))


# The ground's depth under the surface of a road or its shoulders (m): at least
# the first, so that it never shows through; at most the second, so that no gap
# opens under the road's edge. A cell's ground is flat between its corners, 8 m
# apart, while a road bends up and down and two roads meet at a junction across
# one cell, so the corners are fitted to all of the road they carry, not set to
# the road's height where each of them stands.
UNDER_ROAD = (0.005, 0.08)
UNDER_SHOULDER = 0.25  # m: the most under a shoulder, inside its outer edge
FIT_STEP = 0.5    # m along a road between the points the ground is fitted to
FIT_SWEEPS = 400  # passes of the fit at most: it settles in a few dozen
FIT_INSIDE = 0.003  # m past the edge of the band a point that left it is moved back
FIT_SLACK = 0.002   # m: the fit is done once no point is further than this out of its band


def _decks(roads):
    """The surfaces the ground lies under: each road piece and, beside it, its
    kerb and shoulder, as drawn (pieces run width / 4 past their points):
    (start (x, y, z), direction (ux, uz), grade, length, half width, surface above y, is road)."""
    out = []
    for r in roads:
        half, ext = r["width"] / 2.0, r["width"] * 0.25
        for (x0, y0, z0), (x1, y1, z1) in zip(r["points"], r["points"][1:]):
            flat = math.hypot(x1 - x0, z1 - z0)
            if flat == 0:
                continue
            ux, uz, grade = (x1 - x0) / flat, (z1 - z0) / flat, (y1 - y0) / flat
            start = (x0 - ux * ext, y0 - grade * ext, z0 - uz * ext)
            out.append((start, (ux, uz), grade, flat + 2 * ext, half, 0.01, True))
            out.append((start, (ux, uz), grade, flat + 2 * ext, half + KERB[0] + SHOULDER, 0.006, False))
    return out


def _deck_y(deck, x, z):
    """The height of a deck's surface over world (x, z), None if it does not cover it."""
    (sx, sy, sz), (ux, uz), grade, length, half, above, _ = deck
    along = (x - sx) * ux + (z - sz) * uz
    across = (x - sx) * uz - (z - sz) * ux
    if along < -1e-6 or along > length + 1e-6 or abs(across) > half + 1e-6:
        return None
    return sy + grade * along + above


def _fit_to_roads(grid, center, size, roads):
    """Moves the grid points under the roads until the ground lies UNDER_ROAD
    under every road and shoulder surface over it, sampled every FIT_STEP m
    along and about a metre across. Where pieces overlap (at a bend, a junction)
    the ground lies between the lowest and the highest of them: the highest
    hides it. Returns the number of sampled points it could not fit."""
    heights = grid[2]
    decks = _decks(roads)
    bucket = 16.0
    near = {}
    for n, ((sx, _, sz), (ux, uz), _, length, half, _, _) in enumerate(decks):
        xs = (sx - half, sx + half, sx + ux * length - half, sx + ux * length + half)
        zs = (sz - half, sz + half, sz + uz * length - half, sz + uz * length + half)
        for bi in range(int(math.floor(min(xs) / bucket)), int(math.floor(max(xs) / bucket)) + 1):
            for bj in range(int(math.floor(min(zs) / bucket)), int(math.floor(max(zs) / bucket)) + 1):
                near.setdefault((bi, bj), []).append(n)
    points = []
    for (sx, sy, sz), (ux, uz), grade, length, half, above, is_road in decks:
        steps = int(math.ceil(length / FIT_STEP))
        across = int(math.ceil(2 * half))
        for a in range(steps + 1):
            along = length * a / steps
            for c in range(across + 1):
                off = -half + 2 * half * c / across
                x, z = sx + ux * along - uz * off, sz + uz * along + ux * off
                over = [decks[n] for n in near.get((int(math.floor(x / bucket)), int(math.floor(z / bucket))), ())]
                # Under a road only roads count: its shoulders may lie across another road.
                ys = [y for y in (_deck_y(d, x, z) for d in over if d[6]) if y is not None]
                deep = UNDER_ROAD[1]
                if not ys:
                    ys = [y for y in (_deck_y(d, x, z) for d in over) if y is not None]
                    # Inside a shoulder's edge nothing shows the gap under it.
                    if 0 < c < across:
                        deep = UNDER_SHOULDER
                weights = _grid_weights(grid, center, size, x, z)
                points.append((weights, min(ys) - deep, max(ys) - UNDER_ROAD[0],
                               sum(w * w for _, w in weights)))
    for _ in range(FIT_SWEEPS):
        moved = 0
        for weights, low, high, norm in points:
            h = sum(heights[k] * w for k, w in weights)
            # Past the band's edge: back over it by a little, so that the
            # neighbours' corrections do not push it straight out again.
            if h > high:
                out, step = h - high, (max(high - FIT_INSIDE, (high + low) / 2) - h) / norm
            elif h < low:
                out, step = low - h, (min(low + FIT_INSIDE, (high + low) / 2) - h) / norm
            else:
                continue
            for k, w in weights:
                heights[k] += step * w
            moved += out > FIT_SLACK
        if not moved:
            return 0
    return moved


def ground(s, roads, center, size):
    """The ground of the whole site: flat at each road's height under it and a
    wide margin beside it, rising into gentle hills away from the roads and dying
    down again before the fence; worn to dirt beside the roads and under the
    huts, cranes and tanks. Sets every dressing object on it. `roads` are
    {"points": [(x, y, z) world], "width": w}; y may change along a road (a
    slope), and under a raised road the ground rises to it as an embankment."""
    where = _world_offsets(s)

    def world_of(obj, parent):
        (px, py, pz), plain = where[parent["id"]] if parent else ((0.0, 0.0, 0.0), True)
        if not plain:
            raise ValueError("%s: dressing stands on the ground only under unturned, unscaled parents" % obj["id"])
        p = obj.get("position", [0, 0, 0])
        return px + p[0], py, pz + p[2]

    segments = _segments(roads)
    # A pad (a hut's, a crane's) is flat at the height of the road nearest it,
    # so one beside a raised road does not pull the road's margin down.
    pads = []
    for o, parent, r in _PADS:
        at = world_of(o, parent)
        pads.append((at, r, _nearest_road(segments, at[0], at[2])[1] if segments else 0.0))
    cols = int(round(size[0] / CELL)) + 1
    rows = int(round(size[1] / CELL)) + 1
    heights, dirt = [], []
    half_x, half_z = size[0] / 2.0, size[1] / 2.0
    for j in range(rows):
        z = center[2] - half_z + size[1] * j / (rows - 1)
        for i in range(cols):
            x = center[0] - half_x + size[0] * i / (cols - 1)
            d, base = _nearest_road(segments, x, z)
            worn = 1.0 - _smooth((d - WORN) / WORN)
            for (px, _, pz), r, pad_y in pads:
                dp = math.hypot(x - px, z - pz) - r
                if dp < d:
                    d, base = dp, pad_y
                worn = max(worn, 1.0 - _smooth(dp / 6.0))
            edge = min(half_x - abs(x - center[0]), half_z - abs(z - center[2]))
            calm = _smooth((edge - EDGE_CALM) / EDGE_RISE)
            rise = _smooth((d - FLAT_MARGIN) / HILL_RISE)
            h = base + (_hills(x, z) * calm - base) * rise
            # Bare patches here and there in the grass, more of them near the works.
            patchy = _smooth((_noise(x, z, 18.0, 3) - 0.62) / 0.2) * 0.6
            heights.append(round(h, 2))
            dirt.append(round(min(1.0, max(worn, patchy)), 2))
    unfit = _fit_to_roads((cols, rows, heights), center, size, roads)
    if unfit:
        raise ValueError("the ground cannot follow the roads at %d points: a junction or a crest too sharp" % unfit)
    heights = [round(h, 3) for h in heights]  # the points the fit moved to the mm, the rest as they were
    g = s.obj("ground", name="Ground", position=center, scale=(size[0], 1, size[1]), components=[
        comp("Heightmap", columns=cols, rows=rows, heights=heights, dirt=dirt),
        _mesh("Heightmap", "grass", "dirt"),
        comp("HeightfieldCollider", **GRASS)])
    grid = (cols, rows, heights)
    for obj, parent, above in _ON_GROUND:
        x, py, z = world_of(obj, parent)
        p = obj.setdefault("position", [0, 0, 0])
        p[1] = round(_grid_height(grid, center, size, x, z) + above - py, 3)
    del _ON_GROUND[:]
    del _PADS[:]
    return g


FENCE_HEIGHT = 1.0  # m: low enough to see over
FENCE_WALL = 4.0    # m: the collider's height, more than any vehicle can climb


def fence(s, center, size):
    """A site fence round the ground's edge: mesh panels on a concrete foot under
    a red top rail; its collider stands taller than it looks, so that nothing
    driven or knocked off the site falls off the world."""
    cx, _, cz = center
    w, d = size
    sides = [("north", (cx, cz + d / 2 - 0.5), (w, 0.06), "x"), ("south", (cx, cz - d / 2 + 0.5), (w, 0.06), "x"),
             ("east", (cx + w / 2 - 0.5, cz), (0.06, d), "z"), ("west", (cx - w / 2 + 0.5, cz), (0.06, d), "z")]
    for side, (x, z), (sx, sz), axis in sides:
        f = s.obj("fence_" + side, name="Fence", position=(x, 0, z), components=[
            comp("BoxCollider", size=[max(sx, 1), FENCE_WALL, max(sz, 1)], center=[0, FENCE_WALL / 2, 0])])
        _part(s, "fence_%s_mesh" % side, f, "Box", "fence_mesh_" + axis, (0, FENCE_HEIGHT / 2 + 0.1, 0),
              (sx, FENCE_HEIGHT - 0.2, sz), name="FencePanel")
        _part(s, "fence_%s_foot" % side, f, "Box", "fence_foot", (0, 0.1, 0),
              (max(sx, 0.3), 0.2, max(sz, 0.3)), name="FenceFoot")
        _part(s, "fence_%s_rail" % side, f, "Box", "fence", (0, FENCE_HEIGHT, 0),
              (max(sx, 0.1), 0.08, max(sz, 0.1)), name="FenceRail")


# -- road edges -------------------------------------------------------------------------

KERB = (0.3, 0.14)       # m: width, height (drawn only: wheels roll over them)
SHOULDER = 1.6           # m of gravel beyond each kerb
DASH, DASH_GAP = 3.0, 6.0  # m: the centre line's dashes and the gaps between them
LINE_WIDTH = 0.15        # m
MARK_Y = 0.035           # m: over the road (0.01) and its patches (0.03), under the parking spot (0.04)

# Roads with their markings, for finish_markings(): (group, parent, points, width).
_MARKED = []


def _along(points):
    """Each segment of a polyline of (x, z) or (x, y, z) points: (x0, z0), (x1, z1),
    length over the ground, yaw in degrees, unit direction, (y0, y1)."""
    out = []
    pts = [p if len(p) == 3 else (p[0], 0.0, p[1]) for p in points]
    for (x0, y0, z0), (x1, y1, z1) in zip(pts, pts[1:]):
        dx, dz = x1 - x0, z1 - z0
        length = math.hypot(dx, dz)
        if length > 0:
            out.append(((x0, z0), (x1, z1), length, math.degrees(math.atan2(dx, dz)), (dx / length, dz / length),
                        (y0, y1)))
    return out


def _straight_runs(points):
    """The polyline's points less those where it neither turns nor changes grade."""
    pts = [p if len(p) == 3 else (p[0], 0.0, p[1]) for p in points]
    kept = pts[:1]
    for here, after in zip(pts[1:], pts[2:]):
        a, b = kept[-1], here
        da, db = math.hypot(b[0] - a[0], b[2] - a[2]), math.hypot(after[0] - b[0], after[2] - b[2])
        if da and db:
            turn = abs(_turn(math.degrees(math.atan2(b[0] - a[0], b[2] - a[2])),
                             math.degrees(math.atan2(after[0] - b[0], after[2] - b[2]))))
            if turn < 0.01 and abs((b[1] - a[1]) / da - (after[1] - b[1]) / db) < 1e-6:
                continue
        kept.append(here)
    return kept + pts[len(pts) - 1:] if len(pts) > 1 else kept


def _turn(yaw_from, yaw_to):
    """The turn from one heading to the next, degrees in (-180, 180], positive to the right."""
    return (yaw_to - yaw_from + 180.0) % 360.0 - 180.0


def _tilt(length, heights):
    """Pitch (degrees, as road() tilts its pieces) and the stretch factor of a
    segment that climbs from heights[0] to heights[1] over `length` m."""
    dy = heights[1] - heights[0]
    return -math.degrees(math.atan2(dy, length)), math.sqrt(length * length + dy * dy) / length


def road_edges(s, oid, parent, points, width):
    """Kerbs and gravel shoulders along both sides of a road of (x, z) or (x, y, z) points in
    the parent's frame, and its lane markings (a dashed centre line and solid
    edge lines) in a group of their own, "LaneMarkings". On a road that is built
    or surfaced in its level, finish_markings() moves that group under the
    level's last parking spot, so that the markings appear with the spot once
    the work is done."""
    edges = s.obj(oid + "_edges", name="RoadEdges", parent=parent)
    marks = s.obj(oid + "_marks", name="LaneMarkings", parent=parent)
    ext = width * 0.25  # the road runs this far past each end of its points, as do its edges
    # One part for each straight run of even grade, not one for each of its pieces.
    segs = _along(_straight_runs(points))
    for k, ((x0, z0), (x1, z1), flat, yaw, (ux, uz), ys) in enumerate(segs):
        pitch, stretch = _tilt(flat, ys)
        grade = (ys[1] - ys[0]) / flat
        rot = (round(pitch, 3), round(yaw, 3), 0)
        # The turn (radians, positive to the right) at each end: a line beside the
        # centre line meets its neighbour's mitred, short of the joint on the
        # inside of a bend and past it on the outside; the road's own ends run on.
        turns = [math.radians(_turn(segs[k - 1][3], yaw)) if k else None,
                 math.radians(_turn(yaw, segs[k + 1][3])) if k + 1 < len(segs) else None]

        def part(pid, shape, material, off, lift, size_x, name, sgn, free_end):
            # The side's normal: +x of the segment's frame.
            nx, nz = uz * sgn, -ux * sgn
            run = [free_end if a is None else -sgn * off * math.tan(a / 2) for a in turns]
            shift = (run[1] - run[0]) / 2  # of the part's middle along the segment, m
            mx, mz = (x0 + x1) / 2 + ux * shift + nx * off, (z0 + z1) / 2 + uz * shift + nz * off
            my = (ys[0] + ys[1]) / 2 + grade * shift + lift
            _part(s, pid, edges if name != "EdgeLine" else marks, shape, material,
                  (round(mx, 3), round(my, 3), round(mz, 3)),
                  (size_x, size_y[name], round((flat + run[0] + run[1]) * stretch, 3)), rot, name=name)

        size_y = {"Kerb": KERB[1], "Shoulder": 1, "EdgeLine": 1}
        for side, sgn in (("l", -1), ("r", 1)):
            part("%s_kerb%s%d" % (oid, side, k), "Box", "kerb", width / 2 + KERB[0] / 2, KERB[1] / 2, KERB[0],
                 "Kerb", sgn, ext)
            part("%s_shoulder%s%d" % (oid, side, k), "Plane", "shoulder", width / 2 + KERB[0] + SHOULDER / 2, 0.006,
                 SHOULDER, "Shoulder", sgn, ext)
            part("%s_edge%s%d" % (oid, side, k), "Plane", "lane_paint", width / 2 - 0.35, MARK_Y, LINE_WIDTH,
                 "EdgeLine", sgn, ext / 2)
    # Dashes at even steps along the whole line, each in the segment it starts in.
    at, n = DASH_GAP / 2, 0
    run = 0.0
    for (x0, z0), _, length, yaw, (ux, uz), ys in _along(points):
        pitch, stretch = _tilt(length, ys)
        while at + DASH <= run + length:
            c = at - run + DASH / 2
            y = ys[0] + (ys[1] - ys[0]) * c / length
            _part(s, "%s_dash%d" % (oid, n), marks, "Plane", "lane_paint",
                  (round(x0 + ux * c, 3), round(y + MARK_Y, 3), round(z0 + uz * c, 3)),
                  (LINE_WIDTH, 1, round(DASH * stretch, 3)), (round(pitch, 3), round(yaw, 3), 0), name="CentreDash")
            at += DASH + DASH_GAP
            n += 1
        run += length
        at = max(at, run)
    _MARKED.append((marks, parent, points, width))
    _EDGED.append((edges, marks, parent, points, width))
    return edges, marks


# Every road's edges: (edges group, markings group, parent, points, width), for clear_junctions().
_EDGED = []
JUNCTION_STEP = 0.25  # m between the points of a part looked at where roads meet


def _on_carriageway(line, half, x, z):
    """Whether (x, z) lies on a road of centre line `line` ((x, z) points) and
    half width `half`, half a metre or more in front of its first point and
    short of its last (so that the road it leaves keeps its centre line)."""
    last = len(line) - 2
    for k, ((x0, z0), (x1, z1)) in enumerate(zip(line, line[1:])):
        dx, dz = x1 - x0, z1 - z0
        ll = math.hypot(dx, dz)
        if ll == 0:
            continue
        along = ((x - x0) * dx + (z - z0) * dz) / ll
        lo, hi = (0.5 if k == 0 else 0.0), (ll - 0.5 if k == last else ll)
        if lo <= along <= hi and abs((x - x0) * dz - (z - z0) * dx) / ll < half:
            return True
    return False


def clear_junctions(s):
    """Cuts back the kerbs, shoulders, edge lines and centre dashes that one road
    of a level lays across another where they meet, so that a junction's mouth
    is open: each keeps its stretches clear of the other road (a dash goes
    whole or not at all). Call once
    every road is laid, before finish_markings()."""
    where = _world_offsets(s)
    roads = []
    for edges, marks, parent, points, width in _EDGED:
        (px, _, pz), _ = where[parent["id"]]
        roads.append((edges, marks, parent["id"], [(px + q[0], pz + q[-1]) for q in points], width / 2))
    for n, (edges, marks, parent, _, _) in enumerate(roads):
        others = [(line, half) for m, (_, _, p, line, half) in enumerate(roads) if m != n and p == parent]
        if not others:
            continue
        for group in (edges, marks):
            kept = []
            for o in group.get("children", []):
                (x, y, z), _ = where[o["id"]]
                pitch, yaw = math.radians(o["rotation"][0]), math.radians(o["rotation"][1])
                fx, fy, fz = math.sin(yaw) * math.cos(pitch), -math.sin(pitch), math.cos(yaw) * math.cos(pitch)
                length = o["scale"][2]
                steps = max(2, int(math.ceil(length / JUNCTION_STEP)))
                at = [length * (k / steps - 0.5) for k in range(steps + 1)]
                clear = [not any(_on_carriageway(line, half, x + fx * a, z + fz * a) for line, half in others)
                         for a in at]
                if all(clear):
                    kept.append(o)
                    continue
                if o["name"] == "CentreDash":
                    continue  # a dash goes whole or not at all
                # What is left of it either side of the junction: its clear stretches.
                runs, start = [], None
                for k, c in enumerate(clear + [False]):
                    if c and start is None:
                        start = k
                    elif not c and start is not None:
                        if at[k - 1] - at[start] >= 0.5:
                            runs.append((at[start], at[k - 1]))
                        start = None
                p = list(o["position"])
                for n_run, (a0, a1) in enumerate(runs):
                    piece = copy.deepcopy(o) if n_run else o
                    if n_run:
                        piece["id"] = "%s_%d" % (o["id"], n_run)
                        s._ids.add(piece["id"])
                    mid = (a0 + a1) / 2
                    piece["position"] = [round(p[0] + fx * mid, 3), round(p[1] + fy * mid, 3),
                                         round(p[2] + fz * mid, 3)]
                    piece["scale"] = [o["scale"][0], o["scale"][1], round(a1 - a0, 3)]
                    kept.append(piece)
            group["children"] = kept
    del _EDGED[:]


def _component(obj, cls):
    for c in obj.get("components", []):
        if c["class"] == cls:
            return c.get("fields", {})
    return None


def _all_objects(s):
    out, stack = {}, list(s.objects)
    while stack:
        o = stack.pop()
        out[o["id"]] = o
        stack.extend(o.get("children", []))
    return out


def finish_markings(s):
    """Moves the markings of every road under works (a surfacing task's patches
    lie on it) under that task's last parking spot: shown once every patch is
    finished. Call once the whole scene is built."""
    objects = _all_objects(s)
    where = _world_offsets(s)
    tasks = []
    for o in objects.values():
        f = _component(o, "CollideWithRoadPatch")
        if f and f.get("patchParent") in objects and f.get("lastParkingPoint") in objects:
            patches = [where[c["id"]][0] for c in objects[f["patchParent"]].get("children", [])]
            tasks.append((patches, objects[f["lastParkingPoint"]]))
    for marks, parent, points, width in _MARKED:
        (px, py, pz), _ = where[parent["id"]]
        flat = [(q[0], q[-1]) for q in points]
        line = [((px + a[0], 0, pz + a[1]), (px + b[0], 0, pz + b[1]), width / 2) for a, b in zip(flat, flat[1:])]
        for patches, spot in tasks:
            if not any(_nearest_road(line, x, z)[0] < 1.0 for x, _, z in patches):
                continue
            # Into the spot's frame: a child that undoes the spot's flat scale
            # (exactly, as it is not turned), then the markings turned back by
            # the spot's heading, so they lie where they were built.
            (sx, sy, sz), _ = where[spot["id"]]
            k = spot.get("scale", [1, 1, 1])
            yaw = spot.get("rotation", [0, 0, 0])[1]
            c, sn = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
            dx, dy, dz = px - sx, py - sy, pz - sz
            parent["children"].remove(marks)
            frame = {"id": marks["id"] + "_frame", "name": "MarkingsFrame", "components": [],
                     "scale": [round(1 / k[0], 6), round(1 / k[1], 6), round(1 / k[2], 6)], "children": [marks]}
            marks["position"] = [round(dx * c - dz * sn, 4), round(dy, 4), round(dx * sn + dz * c, 4)]
            if yaw:
                marks["rotation"] = [0, round(-yaw, 4), 0]
            s._ids.add(frame["id"])
            spot.setdefault("children", []).append(frame)
            break
    del _MARKED[:]
    del _EDGED[:]


# -- dressing -------------------------------------------------------------------------

TREE_KINDS = 3  # 0 conifer, 1 broadleaf, 2 birch
# Per kind: shape, crown and trunk materials, scale of the shape at size 1.
_TREES = [("Tree", "tree", "trunk", (1.6, 1.6, 1.6)),
          ("LeafyTree", "tree_leafy", "trunk", (1.2, 1.2, 1.2)),
          ("LeafyTree", "tree_birch", "birch_bark", (0.75, 1.35, 0.75))]


def tree(s, oid, parent, x, z, kind=0, scale=1.0):
    """A tree of one of TREE_KINDS kinds; its trunk is what a vehicle runs into,
    the crown stands above the cabs. The turn of each tree follows from its place."""
    shape, crown, bark, size = _TREES[kind % TREE_KINDS]
    t = s.obj(oid, name="Tree", parent=parent, position=(x, 0, z), components=[_solid((0.8, 3.5, 0.8))])
    _part(s, oid + "_crown", t, shape, crown, (0, 0, 0), tuple(round(v * scale, 3) for v in size),
          (0, round((x * 37 + z * 11) % 360, 1), 0), name="TreeCrown", secondary=bark)
    return _stand(t, parent)


CONE_MASS = 3.0  # kg: knocked aside by any vehicle without unsettling it
# The cone's collider stands taller than the cone (0.75 m), up into the vehicle
# bodies floating on their suspension, so the body pushes it before a wheel can ride onto it.
CONE_COLLIDER = (0.5, 1.2, 0.5)


def cone(s, oid, parent, x, z, yaw=0):
    """A traffic cone, a light body that any vehicle knocks aside."""
    c = s.obj(oid, name="Cone", parent=parent, position=(x, 0, z), rotation=(0, yaw, 0) if yaw else None,
              components=[_mesh("Cone", "cone"), comp("Rigidbody", mass=CONE_MASS, drag=0.2, angularDrag=0.2),
                          _solid(CONE_COLLIDER)])
    return _stand(c, parent, 0.01)


def barrier(s, oid, parent, x, z, yaw=0):
    """A works barrier, 2 m long, its board striped red and white, on two legs;
    the board faces +z (turned by `yaw`)."""
    b = s.obj(oid, name="Barrier", parent=parent, position=(x, 0, z), rotation=(0, yaw, 0),
              components=[_solid((2.0, 1.1, 0.4))])
    _part(s, oid + "_board", b, "Box", "barrier_white", (0, 0.85, 0), (2.0, 0.32, 0.05), name="BarrierBoard")
    for i, bx in enumerate((-0.6, 0.0, 0.6)):
        # Red bands through the board, showing on both faces.
        _part(s, "%s_band%d" % (oid, i), b, "Box", "barrier_red", (bx, 0.85, 0), (0.32, 0.33, 0.06),
              name="BarrierBand")
    for i, lx in enumerate((-0.85, 0.85)):
        _part(s, "%s_leg%d" % (oid, i), b, "Box", "barrier_white", (lx, 0.45, 0), (0.07, 0.9, 0.5),
              name="BarrierLeg")
    return _stand(b, parent)


SIGN_KINDS = ("works", "arrow", "limit")


def sign(s, oid, parent, x, z, yaw=0, kind="works"):
    """A road sign on a post, its face towards +z (turned by `yaw`): "works" (an
    orange diamond with a black mark), "arrow" (a blue board with a white arrow)
    or "limit" (a red ring on white)."""
    if kind not in SIGN_KINDS:
        raise ValueError("%s: sign kind %r is not one of %s" % (oid, kind, ", ".join(SIGN_KINDS)))
    g = s.obj(oid, name="Sign", parent=parent, position=(x, 0, z), rotation=(0, yaw, 0),
              components=[_solid((0.2, 2.6, 0.2))])
    _part(s, oid + "_post", g, "Cylinder", "sign_post", (0, 1.1, 0), (0.09, 2.2, 0.09), name="SignPost")
    if kind == "works":
        _part(s, oid + "_board", g, "Box", "sign_board", (0, 2.15, 0.06), (0.7, 0.7, 0.04), (0, 0, 45),
              name="SignBoard")
        _part(s, oid + "_mark", g, "Box", "sign_mark", (0, 2.15, 0.085), (0.12, 0.42, 0.02), (0, 0, -20),
              name="SignMark")
    elif kind == "arrow":
        _part(s, oid + "_board", g, "Box", "sign_blue", (0, 2.1, 0.06), (0.9, 0.6, 0.04), name="SignBoard")
        _part(s, oid + "_mark", g, "Arrow", "barrier_white", (0, 2.1, 0.09), (0.6, 0.1, 0.45), (-90, 0, 90),
              name="SignMark")
    else:
        _part(s, oid + "_board", g, "Cylinder", "barrier_red", (0, 2.15, 0.06), (0.75, 0.04, 0.75), (90, 0, 0),
              name="SignBoard")
        _part(s, oid + "_mark", g, "Cylinder", "barrier_white", (0, 2.15, 0.075), (0.55, 0.03, 0.55), (90, 0, 0),
              name="SignMark")
    return _stand(g, parent)


def gravel_pile(s, oid, parent, x, z, size=1.0):
    """A heap of gravel about 4 m across and 1.4 m high at size 1, with a smaller
    heap tipped against it."""
    p = s.obj(oid, name="GravelPile", parent=parent, position=(x, 0, z), scale=(size, size, size),
              components=[_solid((3.0, 1.0, 3.0))])
    _part(s, oid + "_heap", p, "Sphere", "gravel_pile", (0, 0, 0), (4.0, 2.8, 4.0), name="Heap")
    _part(s, oid + "_heap2", p, "Sphere", "gravel_pile", (1.5, 0, 0.8), (2.4, 1.6, 2.2), name="Heap")
    return _pad(_stand(p, parent), parent, 4.0 * size)


HUT = (6.0, 3.0, 3.0)  # m: length, height, depth


def site_hut(s, oid, parent, x, z, yaw=0):
    """A site office that blocks the camera's view: a cabin with a door and two
    windows on its front (+z, turned by `yaw`), a flat roof and a turning beacon.
    Its origin is its middle, half its height over the ground."""
    w, h, d = HUT
    hut = s.obj(oid, name="SiteHut", parent=parent, layer=WALL_LAYER, position=(x, h / 2, z), rotation=(0, yaw, 0),
                components=[comp("BoxCollider", size=[w, h, d])])
    _part(s, oid + "_body", hut, "Box", "hut", (0, 0, 0), (w, h, d), name="HutBody")
    _part(s, oid + "_roof", hut, "Box", "hut_trim", (0, h / 2 + 0.1, 0), (w + 0.3, 0.2, d + 0.3), name="HutRoof")
    _part(s, oid + "_door", hut, "Box", "door", (-w / 2 + 1.0, -h / 2 + 1.05, d / 2 + 0.02), (0.9, 2.1, 0.06),
          name="HutDoor")
    for i, wx in enumerate((0.4, 1.9)):
        _part(s, "%s_window%d" % (oid, i), hut, "Box", "window", (wx, 0.25, d / 2 + 0.02), (1.1, 0.8, 0.06),
              name="HutWindow")
    s.obj(oid + "_beacon", name="Beacon", parent=hut, position=(w / 2 - 0.6, h / 2 + 0.35, 0), scale=(0.3, 0.3, 0.3),
          components=[_mesh("Cylinder", "beacon"), comp("ObjectRotator", RotateAxis="Y", RotarSpeed=180)])
    return _pad(_stand(hut, parent, h / 2), parent)


CRANE_HEIGHT = 24.0  # m to the jib


def tower_crane(s, oid, parent, x, z, yaw=0):
    """A tower crane on a concrete base: a lattice mast, the cab and a jib
    reaching out towards +z (turned by `yaw`), the counterweight on its short
    arm behind and the hook on its cable."""
    H = CRANE_HEIGHT
    c = s.obj(oid, name="TowerCrane", parent=parent, position=(x, 0, z), rotation=(0, yaw, 0),
              components=[_solid((2.4, H, 2.4))])
    _part(s, oid + "_base", c, "Box", "crane_weight", (0, 0.3, 0), (4.0, 0.6, 4.0), name="CraneBase")
    _part(s, oid + "_mast", c, "Box", "crane", (0, H / 2, 0), (1.6, H, 1.6), name="CraneMast")
    _part(s, oid + "_cab", c, "Box", "crane_cab", (1.3, H - 0.4, 0.6), (1.2, 1.6, 1.6), name="CraneCab")
    _part(s, oid + "_jib", c, "Box", "crane_jib", (0, H + 0.6, 8.0), (1.0, 1.2, 30.0), name="CraneJib")
    _part(s, oid + "_top", c, "Box", "crane", (0, H + 3.0, 0), (0.8, 4.8, 0.8), name="CraneTop")
    _part(s, oid + "_weight", c, "Box", "crane_weight", (0, H - 0.2, -5.5), (2.2, 2.0, 3.0), name="CraneWeight")
    _part(s, oid + "_cable", c, "Box", "cable", (0, H - 6.0, 17.0), (0.06, 12.0, 0.06), name="CraneCable")
    _part(s, oid + "_hook", c, "Box", "crane_weight", (0, H - 12.3, 17.0), (0.5, 0.6, 0.5), name="CraneHook")
    return _pad(_stand(c, parent), parent)


def water_point(s, oid, parent, x, z, yaw=0):
    """A water tank on four legs, a ladder's worth of height over the ground,
    with a fill pipe coming down beside it and turning out towards +z (turned by
    `yaw`); blocks the camera's view."""
    w = s.obj(oid, name="WaterTank", parent=parent, layer=WALL_LAYER, position=(x, 0, z), rotation=(0, yaw, 0),
              components=[_solid((3.2, 5.6, 3.2))])
    _part(s, oid + "_tank", w, "Cylinder", "water_tank", (0, 3.8, 0), (3.0, 3.2, 3.0), name="Tank")
    _part(s, oid + "_lid", w, "Cylinder", "site_steel", (0, 5.45, 0), (2.2, 0.1, 2.2), name="TankLid")
    for i, (lx, lz) in enumerate(((-1.0, -1.0), (1.0, -1.0), (-1.0, 1.0), (1.0, 1.0))):
        _part(s, "%s_leg%d" % (oid, i), w, "Box", "site_steel", (lx, 1.1, lz), (0.16, 2.2, 0.16), name="TankLeg")
    _part(s, oid + "_pipe", w, "Cylinder", "site_steel", (0, 1.5, 1.75), (0.22, 3.0, 0.22), name="TankPipe")
    _part(s, oid + "_spout", w, "Cylinder", "site_steel", (0, 0.9, 2.2), (0.2, 0.9, 0.2), (90, 0, 0),
          name="TankSpout")
    return _pad(_stand(w, parent), parent)
