#!/usr/bin/env python3
"""Writes the game-play scene with its six levels: python3 scripts/scenes/gameplay.py

Map: one fenced ground (site.py: flat along the roads, hilly away from them);
level n has its own strip of land around x = (n - 1) * 200 (within STRIP_HALF of
it), its road winding north from its spawn point, so no two levels overlap. Roads
are laid by Path in short segments: bends, and climbs of at most MAX_GRADE that the
site's ground follows. Units are metres.
Vehicles drive on the ground's collider (grass) and on the thin colliders under the
roads; patches are drawn on top.
Triggers are at least 6 m across and 4 m tall, so a vehicle body floating on its
suspension passes through them.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from scenelib import Scene, button, load_site, comp, hide, icon_comp, op, panel_comp, rect, show, stretch, text_comp
from machines import MACHINE_PAINT_SHINE, MACHINES, concrete_mixer, machine_materials, mixer_mouth, work_while_shown
from settings import settings_panel
from touch import touch_controls


site = load_site()

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "scenes", "gameplay.json")

LEVEL_SPACING = 200.0
# s: the countdown of each timed level. With its reward bands (time left, %) it is
# set so that the autopilot's pace earns the top band and a driver at two-thirds
# of that pace a lower one, a few points inside each (level 2: 55 and 45 % left;
# level 3: 52 and 40 %; level 5: 51 and 32 %).
LEVEL_TIMES = {2: 165, 3: 135, 5: 120}
WALL_LAYER = 8           # site huts and fences: they block the camera's view
ACCENT = "#f5a623"
CARD = "#0d1b24e0"
# The size a surfacing task gives its last parking spot when it shows it; every
# parking spot has it, so showing one changes nothing.
SPOT_SCALE = (9.661434, 0.02576707, 9.79304)
LAMP_LOAD = ["lamp_load0", "lamp_load1", "lamp_load2"]
# What the level editor accepts for the level time and the reward bands.
MINUTES_RANGE = (0, 60)
SECONDS_RANGE = (10, 60)
PERCENT_RANGE = (1, 100)
UNLOAD_SPOT = 8.0        # m across: a level-3 truck's ring and its unloading trigger


def origin(level):
    return (level - 1) * LEVEL_SPACING


# -- scene pieces ----------------------------------------------------------------

def trigger(size, height=4.0):
    """A trigger box standing on the ground, `size` = (width, length) in metres."""
    return comp("BoxCollider", isTrigger=True, size=[size[0], height, size[1]], center=[0, height / 2, 0])


def marker(s, oid, parent, x, z, name="ParkingPoint", size=7.0, active=True, extra=None, mat="marker", tag=None):
    """A glowing waypoint ring with a trigger. Named "ParkingPoint" (not tagged so),
    it moves the vehicle's marker chain on when driven through. In high contrast
    the ring glows brighter on a dark disc."""
    ring_id, backing_id = oid + "_ring", oid + "_backing"
    look = comp("MarkerLook", renderers=[ring_id], strongMaterial=mat + "_strong", strongShown=[backing_id])
    m = s.obj(oid, name=name, parent=parent, tag=tag, active=active, position=(x, 0, z),
              components=[trigger((size, size))] + (extra or []) + [look])
    s.obj(ring_id, name="MarkerRing", parent=m, scale=(size / 2.4, 1.4, size / 2.4),
          components=[comp("MeshRenderer", shape="Marker", material=mat)])
    # The ring's outer radius is size / 2.4 m; the disc reaches a little beyond it.
    disc = round(size / 2.4 * 2.3, 3)
    s.obj(backing_id, name="MarkerBacking", parent=m, active=False, position=(0, 0.02, 0), scale=(disc, 0.01, disc),
          components=[comp("MeshRenderer", shape="Cylinder", material="marker_backing")])
    return m


def parking_spot(s, oid, parent, x, z, active=True):
    """The final spot of a level: named and tagged "ParkingPoint"; parking there
    freezes the vehicle and reports the task. A flat glowing square, framed in
    white; in high contrast brighter, on a dark border."""
    border_id = oid + "_border"
    spot = s.obj(oid, name="ParkingPoint", tag="ParkingPoint", parent=parent, active=active,
                 position=(x, 0.04, z), scale=SPOT_SCALE, components=[
                     comp("MeshRenderer", shape="Plane", material="spot"),
                     # Scaled by the spot's own flat scale: about 9.7 x 4 x 9.8 m.
                     comp("BoxCollider", isTrigger=True, size=[1, 155, 1], center=[0, 77.5, 0]),
                     comp("ParkingPoint"),
                     comp("MarkerLook", renderers=[oid], strongMaterial="spot_strong", strongShown=[border_id])])
    # Children take the spot's flat scale: y offsets are in units of its 0.026 m.
    frame = 0.04  # of the side, white frame just inside the edge
    for i, (px, pz, sx, sz) in enumerate(((0, 0.5 - frame / 2, 1, frame), (0, -0.5 + frame / 2, 1, frame),
                                          (0.5 - frame / 2, 0, frame, 1), (-0.5 + frame / 2, 0, frame, 1))):
        s.obj("%s_frame%d" % (oid, i), name="SpotFrame", parent=spot, position=(px, 0.2, pz), scale=(sx, 1, sz),
              components=[comp("MeshRenderer", shape="Plane", material="spot_frame")])
    s.obj(border_id, name="SpotBorder", parent=spot, active=False, position=(0, -0.4, 0), scale=(1.16, 1, 1.16),
          components=[comp("MeshRenderer", shape="Plane", material="marker_backing")])
    return spot


PATCH_EDGE = (0.3, 0.1)   # m: the raised rim round a patch still to do, width and height
DONE_LINE = 0.15          # m: the white edge lines of a finished patch


def particles(s, oid, name, parent, position=(0, 0, 0), rotation=None, sound=None, **fields):
    """A particle emitter of its own: specks leave along its local up axis; `sound`
    (from effect_sound) is heard with them."""
    return s.obj(oid, name=name, parent=parent, position=position, rotation=rotation,
                 components=[comp("ParticleEmitter", **fields)] + (sound or []))


def effect_sound(clip, loop=False, volume=1.0, full_rate=0):
    """An effect's sound: a looping clip plays while its emitter emits, at `volume`
    from `full_rate` particles/s up (quieter below; 0: whatever the rate); one
    that does not loop plays once at each burst."""
    return [comp("AudioSource", clip=clip, loop=loop, volume=volume),
            comp("EffectSound", Volume=volume, FullRate=full_rate)]


# A puff of dust and grit when a patch is finished, a spark of light when a lamp is set.
PATCH_BURST = dict(emitting=False, rate=0, lifetime=0.9, speed=3.5, spread=70, size=0.4, color="#d8ccaee0",
                   gravity=6)
LAMP_BURST = dict(emitting=False, rate=0, lifetime=0.8, speed=4, spread=80, size=0.3, color="#fff2a8f0", gravity=3)
PATCH_BURST_SOUND = effect_sound("patch_done", volume=0.7)
LAMP_BURST_SOUND = effect_sound("lamp_set", volume=0.8)
# Dust behind each rear wheel on loose ground: few, large, soft puffs rising
# slowly; DustTrail sets their rate (at most 22/s each, 1.2 s of life: under 60
# alive per vehicle) and size, full from 25 km/h. Short-lived, so that they are
# gone before they reach the follow camera and fill the screen.
DUST = dict(emitting=False, rate=0, lifetime=1.2, speed=1.8, spread=35, size=0.9, color="#d2bd96a8", gravity=-0.8)
DUST_FULL_RATE = 22
DUST_FULL_SPEED = 25


def patch_row(s, prefix, parent, x, z0, tags, material, width=6.0, length=5.0):
    """A row of road patches along +z from z0, one per tag, touching end to end.
    A patch to do stands out by a raised rim; a finished one is clean road with
    white edge lines, and a painted one shows its fresh markings (its own
    renderer goes off, uncovering them). Children are in the patch's unit frame."""
    out = []
    ew, eh = PATCH_EDGE
    for i, tag in enumerate(tags):
        z = z0 + length * (i + 0.5)
        oid = "%s%d" % (prefix, i + 1)
        edges_id = oid + "_edges"
        done_id = oid + "_done"
        edge_ids = [edges_id + str(k) for k in range(4)]
        look = comp("MarkerLook", surface=oid, renderers=edge_ids, strongMaterial="patch_edge_strong",
                    todoShown=[edges_id], doneShown=[done_id])
        patch = s.obj(oid, name=tag + "Patch%d" % (i + 1), tag=tag, parent=parent,
                      position=(x, 0.03, z), scale=(width, 1, length), components=[
                          comp("MeshRenderer", shape="Plane", material=material),
                          comp("BoxCollider", isTrigger=True, size=[1, 4, 1], center=[0, 2, 0]), look])
        edges = s.obj(edges_id, name="PatchEdges", parent=patch)
        sides = [((0.5 - ew / width / 2), 0, ew / width, 1), (-(0.5 - ew / width / 2), 0, ew / width, 1),
                 (0, 0.5 - ew / length / 2, 1, ew / length), (0, -(0.5 - ew / length / 2), 1, ew / length)]
        for k, (px, pz, sx, sz) in enumerate(sides):
            s.obj(edge_ids[k], name="PatchEdge", parent=edges, position=(round(px, 4), eh / 2, round(pz, 4)),
                  scale=(round(sx, 4), eh, round(sz, 4)),
                  components=[comp("MeshRenderer", shape="Box", material="patch_edge")])
        if tag == "PaintRoad":
            fresh_markings(s, done_id, patch, width, length)
        else:
            done = s.obj(done_id, name="PatchDoneLines", parent=patch, active=False)
            for k, side in enumerate((-1, 1)):
                s.obj("%s%d" % (done_id, k), name="PatchDoneLine", parent=done,
                      position=(round(side * (0.5 - 0.3 / width), 4), 0.004, 0),
                      scale=(round(DONE_LINE / width, 4), 1, 1),
                      components=[comp("MeshRenderer", shape="Plane", material="done_line")])
        particles(s, oid + "_burst", "PatchBurst", patch, sound=PATCH_BURST_SOUND, **PATCH_BURST)
        out.append(patch)
    return out


def fresh_markings(s, oid, patch, width, length):
    """Under a paint patch: the finished road with its fresh lines, yellow edges
    and a white dashed centre, seen once the patch stops drawing."""
    m = s.obj(oid, name="FreshMarkings", parent=patch, active=False, position=(0, -0.012, 0), components=[
        comp("MeshRenderer", shape="Plane", material="road_done")])
    for k, side in enumerate((-1, 1)):
        s.obj("%s_edge%d" % (oid, k), name="FreshEdgeLine", parent=m,
              position=(round(side * (0.5 - 0.3 / width), 4), 0.004, 0), scale=(round(DONE_LINE / width, 4), 1, 1),
              components=[comp("MeshRenderer", shape="Plane", material="paint_yellow")])
    dash = 1.6 / length  # a 1.6 m dash in each half of the patch
    for k, pz in enumerate((-0.25, 0.25)):
        s.obj("%s_dash%d" % (oid, k), name="FreshCentreLine", parent=m, position=(0, 0.004, pz),
              scale=(round(DONE_LINE / width, 4), 1, round(dash, 4)),
              components=[comp("MeshRenderer", shape="Plane", material="done_line")])


GRASS = site.GRASS


# Every road of the site, for the ground that follows them: {"points": [(x, y, z)
# world], "width": w}, y the road surface's height there.
ROADS = []
MAX_GRADE = 0.06     # steepest climb a road takes
SEGMENT = 10.0       # m: the longest straight piece of a bend or a climb
FORK_LEVEL = 6       # m along a road either side of a side road's start that lie level


class Path:
    """A road's centre line in the level frame, laid piece by piece from a start
    point heading `heading` degrees (0 is +z, 90 is +x): straight runs, which may
    climb or fall, and bends (positive degrees turn right), in short segments."""

    def __init__(self, x=0.0, z=0.0, y=0.0, heading=0.0):
        self.points = [(x, y, z)]
        self.heading = heading

    def line(self, length, rise=0.0):
        if abs(rise) > MAX_GRADE * length + 1e-9:
            raise ValueError("a rise of %.1f m over %.1f m is steeper than %d %%" % (rise, length, MAX_GRADE * 100))
        n = max(1, int(math.ceil(length / SEGMENT - 1e-9)))
        x, y, z = self.points[-1]
        h = math.radians(self.heading)
        for k in range(1, n + 1):
            f = k / n
            self.points.append((x + math.sin(h) * length * f, y + rise * f, z + math.cos(h) * length * f))
        return self

    def climb(self, length, rise):
        """A straight run that rises (or falls) by `rise` m, its grade easing in
        and out in steps of a third of the steepest, so that no joint of the road's
        plates stands up as a step and the ground's cells can follow the road."""
        for part, share in ((1, 1), (1, 2), (2, 6), (1, 2), (1, 1)):
            self.line(length * part / 6, rise * share / 12)
        return self

    def bend(self, degrees, radius):
        arc = math.radians(abs(degrees)) * radius
        n = max(1, int(math.ceil(arc / SEGMENT - 1e-9)))
        step = degrees / n
        chord = 2 * radius * math.sin(math.radians(abs(step)) / 2)
        for _ in range(n):
            x, y, z = self.points[-1]
            h = math.radians(self.heading + step / 2)
            self.points.append((x + math.sin(h) * chord, y, z + math.cos(h) * chord))
            self.heading += step
        return self

    def length(self):
        return sum(math.hypot(b[0] - a[0], b[2] - a[2]) for a, b in zip(self.points, self.points[1:]))

    def at(self, s, right=0.0):
        """(x, y, z, yaw degrees) `s` m along the road, `right` m to its right."""
        if len(self.points) < 2:
            raise ValueError("a path of one point has no direction")
        for a, b in zip(self.points, self.points[1:]):
            d = math.hypot(b[0] - a[0], b[2] - a[2])
            if s <= d or b is self.points[-1]:
                f = s / d if d else 0.0  # past the end: on along the last segment
                h = math.atan2(b[0] - a[0], b[2] - a[2])
                x = a[0] + (b[0] - a[0]) * f + math.cos(h) * right
                z = a[2] + (b[2] - a[2]) * f - math.sin(h) * right
                return (round(x, 3), round(a[1] + (b[1] - a[1]) * f, 3), round(z, 3), round(math.degrees(h), 3))
            s -= d
        raise ValueError("an empty path")

    def fork(self, s, turn):
        """A side road leaving from the point nearest `s` m along this one,
        `turn` degrees off this road's heading there (positive to the right)."""
        best, walked, at = None, 0.0, 0
        for i, p in enumerate(self.points):
            if i:
                walked += math.hypot(p[0] - self.points[i - 1][0], p[2] - self.points[i - 1][2])
            if best is None or abs(walked - s) < best:
                best, at = abs(walked - s), i
        a, b = self.points[max(0, at - 1)], self.points[max(1, at)]
        heading = math.degrees(math.atan2(b[0] - a[0], b[2] - a[2]))
        x, y, z = self.points[at]
        # The side road is level across: where it overlaps this road, this one
        # must be level too, or one stands up through the other as a step.
        walked = sum(math.hypot(q[0] - p[0], q[2] - p[2]) for p, q in zip(self.points[:at], self.points[1:at + 1]))
        for k in range(-FORK_LEVEL, FORK_LEVEL + 1):
            if abs(self.at(min(max(walked + k, 0.0), self.length()))[1] - y) > 0.005:
                raise ValueError("a side road leaves %.0f m along a road that is not level there" % walked)
        return Path(x, z, y, heading + turn)


def road(s, oid, parent, points, width=8.0, material="asphalt"):
    """Road segments between consecutive points (level frame; (x, z) or (x, y, z)),
    each with a thin collider just under its surface, tilted with it, so that wheels
    on it meet the road and not the grass."""
    if isinstance(points, Path):
        points = points.points
    points = [p if len(p) == 3 else (p[0], 0.0, p[1]) for p in points]
    ox = (parent.get("position") or (0, 0, 0))[0]
    ROADS.append({"points": [(round(x + ox, 3), round(y, 3), round(z, 3)) for x, y, z in points], "width": width})
    for i in range(len(points) - 1):
        (x0, y0, z0), (x1, y1, z1) = points[i], points[i + 1]
        dx, dy, dz = x1 - x0, y1 - y0, z1 - z0
        flat = math.hypot(dx, dz)
        length = math.sqrt(flat * flat + dy * dy)
        yaw = math.degrees(math.atan2(dx, dz))
        pitch = -math.degrees(math.atan2(dy, flat))  # a positive pitch tips the far end down
        s.obj("%s_%d" % (oid, i), name="Road", parent=parent,
              position=(round((x0 + x1) / 2, 3), round((y0 + y1) / 2 + 0.01, 3), round((z0 + z1) / 2, 3)),
              rotation=(round(pitch, 3), round(yaw, 3), 0), scale=(width, 1, round(length + width * 0.5, 3)),
              components=[comp("MeshRenderer", shape="Plane", material=material),
                          comp("BoxCollider", size=[1, 0.02, 1], center=[0, -0.01, 0],
                               **site.ROAD_SURFACES.get(material, {}))])
    site.road_edges(s, oid, parent, points, width)


# Fixed viewpoints of the level being played, gathered while the levels are built.
CAMERA_VIEWS = []
VIEW_FOV = 60.0          # degrees, the main camera's vertical field of view
VIEW_ASPECT = 4.0 / 3.0  # the narrowest window the game opens
VIEW_MARGIN = 0.88       # of the half-picture: the road stays clear of the edges
VIEW_STRETCH = 110.0     # m of road one viewpoint takes in, at most
VEHICLE_HEIGHT = 1.2     # m: a vehicle body's centre above the road
# Walls (site huts, tanks) that block a viewpoint's line of sight, level frame:
# (x, z, half width, half depth, yaw degrees, height).
WALLS = []


def _segment_samples(points, width):
    """Where a vehicle can be along a road: on its centre line and near both edges."""
    out = []
    for a, b in zip(points, points[1:]):
        h = math.atan2(b[0] - a[0], b[2] - a[2])
        for i in range(9):
            f = i / 8
            for side in (-1, 0, 1):
                off = side * (width / 2 - 1)
                out.append((a[0] + (b[0] - a[0]) * f + math.cos(h) * off,
                            a[1] + (b[1] - a[1]) * f + VEHICLE_HEIGHT,
                            a[2] + (b[2] - a[2]) * f - math.sin(h) * off))
    return out


def _wall_between(eye, p):
    for wx, wz, hw, hd, wyaw, wh in WALLS:
        c, sn = math.cos(math.radians(wyaw)), math.sin(math.radians(wyaw))
        for k in range(1, 200):
            f = k / 200
            x, y, z = (eye[i] + (p[i] - eye[i]) * f for i in range(3))
            if y > wh:
                continue
            lx, lz = (x - wx) * c - (z - wz) * sn, (x - wx) * sn + (z - wz) * c
            if abs(lx) < hw + 0.3 and abs(lz) < hd + 0.3:
                return True
    return False


def _aim(eye, samples):
    """The yaw and pitch (degrees) that centre `samples` in the picture from `eye`,
    or None when they do not all fit in it."""
    yaws = [math.atan2(x - eye[0], z - eye[2]) for x, _, z in samples]
    base = yaws[0]
    yaws = [base + math.atan2(math.sin(y - base), math.cos(y - base)) for y in yaws]
    yaw = (min(yaws) + max(yaws)) / 2
    pitches = [math.atan2(eye[1] - y, math.hypot(x - eye[0], z - eye[2])) for x, y, z in samples]
    pitch = (min(pitches) + max(pitches)) / 2
    # The picture's frame, as the camera's rotation (yaw about up after pitch about right) makes it.
    sy, cy, sp, cp = math.sin(yaw), math.cos(yaw), math.sin(pitch), math.cos(pitch)
    fwd, right, up = (sy * cp, -sp, cy * cp), (cy, 0, -sy), (sy * sp, cp, cy * sp)
    tan_v = math.tan(math.radians(VIEW_FOV / 2)) * VIEW_MARGIN
    tan_h = tan_v * VIEW_ASPECT
    for p in samples:
        d = [p[i] - eye[i] for i in range(3)]
        lz = sum(d[i] * fwd[i] for i in range(3))
        if lz < 1 or abs(sum(d[i] * right[i] for i in range(3))) > lz * tan_h \
                or abs(sum(d[i] * up[i] for i in range(3))) > lz * tan_v:
            return None
    return math.degrees(yaw), math.degrees(pitch)


STRIP_HALF = 78.0        # m: a level's things stay this close to its origin's x


def _viewpoint(samples):
    """The nearest place round a stretch of road (its samples), inside the
    level's strip, that sees all of it with no wall in the way: (position, (yaw, pitch))."""
    cx = sum(p[0] for p in samples) / len(samples)
    cz = sum(p[2] for p in samples) / len(samples)
    cy = sum(p[1] for p in samples) / len(samples)
    coarse = samples[::4]
    for d in range(15, 200, 5):
        for height in (30.0, 40.0, 50.0):
            for k in range(24):
                a = math.radians(k * 15)
                eye = (cx + math.sin(a) * d, cy + height, cz + math.cos(a) * d)
                if abs(eye[0]) > STRIP_HALF or not _aim(eye, coarse):
                    continue
                aim = _aim(eye, samples)
                if aim and not any(_wall_between(eye, p) for p in samples[::3]):
                    return eye, aim
    return None


def camera_views(s, prefix, parent, main, sides=()):
    """Fixed viewpoints for the camera button along a level's road (level frame):
    the main road is cut into stretches of at most VIEW_STRETCH m, each with a
    viewpoint beside it that takes in the whole stretch and the side roads that
    leave from it."""
    main = main.points if isinstance(main, Path) else main
    stretches, current, walked = [], [main[0]], 0.0
    for a, b in zip(main, main[1:]):
        walked += math.hypot(b[0] - a[0], b[2] - a[2])
        current.append(b)
        if walked >= VIEW_STRETCH - 1e-6:
            stretches.append(current)
            current, walked = [b], 0.0
    if len(current) > 1:
        if walked < VIEW_STRETCH / 3 and stretches:
            stretches[-1] += current[1:]
        else:
            stretches.append(current)
    groups = [[pts] for pts in stretches]
    for side in sides:
        pts = side.points if isinstance(side, Path) else side
        near = min(range(len(stretches)), key=lambda i: min(math.hypot(p[0] - pts[0][0], p[2] - pts[0][2])
                                                             for p in stretches[i]))
        groups[near].append(pts)
    views = []
    while groups:
        group = groups.pop(0)
        samples = [q for pts in group for q in _segment_samples(pts, 8.0)]
        first = group[0]
        found = _viewpoint(samples)
        if found:
            views.append(found)
            continue
        if len(first) < 3:
            raise ValueError("%s: no viewpoint sees the road near (%.0f, %.0f)" % (prefix, first[0][0], first[0][2]))
        # Too much for one picture: two halves, the side roads with the nearer one.
        mid = len(first) // 2
        halves = [[first[:mid + 1]], [first[mid:]]]
        for pts in group[1:]:
            halves[0 if min(math.hypot(p[0] - pts[0][0], p[2] - pts[0][2]) for p in first[:mid + 1]) <=
                   min(math.hypot(p[0] - pts[0][0], p[2] - pts[0][2]) for p in first[mid:]) else 1].append(pts)
        groups[:0] = halves
    for i, (eye, (yaw, pitch)) in enumerate(views):
        v = s.obj("%s_view%d" % (prefix, i + 1), name="CameraView%d" % (i + 1), parent=parent,
                  position=(round(eye[0], 2), round(eye[1], 2), round(eye[2], 2)),
                  rotation=(round(pitch, 2), round(yaw, 2), 0))
        CAMERA_VIEWS.append(v["id"])


def solid(size, center_y=None):
    """A static box collider standing on the object's origin, `size` before its scale."""
    return comp("BoxCollider", size=list(size), center=[0, size[1] / 2 if center_y is None else center_y, 0])


def trees(s, prefix, parent, xs, zs):
    """A grid of trees of mixed kinds and sizes."""
    for i, (x, z) in enumerate((x, z) for x in xs for z in zs):
        site.tree(s, "%s%d" % (prefix, i), parent, x, z, kind=i % site.TREE_KINDS, scale=(0.85, 1.0, 1.2)[i * 7 % 3])


CONE_MASS = site.CONE_MASS
CONE_COLLIDER = site.CONE_COLLIDER


def cones(s, prefix, parent, points):
    for i, (x, z) in enumerate(points):
        site.cone(s, "%s%d" % (prefix, i), parent, x, z)


def site_hut(s, oid, parent, x, z, yaw=0):
    """A site office that blocks the camera's view, with a turning beacon on its roof."""
    WALLS.append((x, z, 3.0, 1.5, yaw, 3.0))
    return site.site_hut(s, oid, parent, x, z, yaw)


# Works dressing per level, in the level's frame: (builder, x, z, options).
# Off the roads and the vehicles' lines, beyond the ends of the roads.
WORKS = {
    1: [("sign", -6.5, 4, {"yaw": 180}), ("sign", 26.5, 118, {"yaw": 180, "kind": "arrow"}),
        ("barrier", 18, 156, {}), ("barrier", 22, 156, {}), ("gravel_pile", -26, 138, {}),
        ("barrier", -2, -15, {}), ("barrier", 2, -15, {})],
    2: [("sign", -6.5, 46, {"yaw": 180}), ("gravel_pile", -30, 30, {"size": 1.3}),
        ("barrier", -2, 136, {}), ("barrier", 2, 136, {}), ("sign", 6.5, 100, {"yaw": 180, "kind": "limit"})],
    3: [("tower_crane", -36, 85, {"yaw": 90}), ("gravel_pile", -20, 60, {}), ("gravel_pile", 16, 90, {"size": 0.8}),
        ("sign", 6.5, 8, {"yaw": 180}), ("barrier", -2, 146, {}), ("barrier", 2, 146, {})],
    4: [("sign", -6.5, 22, {"yaw": 180}), ("gravel_pile", 30, 45, {"size": 1.2}),
        ("barrier", -2, 126, {}), ("barrier", 2, 126, {}), ("sign", -6.5, 80, {"yaw": 180, "kind": "limit"})],
    5: [("sign", 6.5, 22, {"yaw": 180}), ("barrier", -2, 126, {}), ("barrier", 2, 126, {}),
        ("gravel_pile", -30, 50, {})],
    6: [("tower_crane", 40, 100, {"yaw": -90}), ("sign", -6.5, 20, {"yaw": 180, "kind": "arrow"}),
        ("barrier", 8, 146, {}), ("barrier", 12, 146, {}), ("gravel_pile", -28, 95, {"size": 1.1})],
}


def works_dressing(s):
    """Signs, barriers, gravel piles and cranes about each level's works (WORKS)."""
    roots = {o["id"]: o for o in s.objects}
    for n, items in sorted(WORKS.items()):
        L = roots["level%d" % n]
        for i, (what, x, z, options) in enumerate(items):
            getattr(site, what)(s, "l%d_works%d" % (n, i), L, x, z, **options)


# Per vehicle: engine, full brake and rolling resistance, m/s². Heavier ones pull
# away more slowly and take longer to coast to a stop, even from their lower top speeds.
HANDLING = {
    "pickup": (3.0, 6.5, 1.0),
    "marking": (2.6, 6.3, 0.8),
    "lamp_truck": (2.4, 6.0, 0.65),
    "tanker": (2.4, 6.0, 0.62),
    "paver": (2.2, 6.0, 0.53),
    "roller": (2.2, 5.8, 0.36),
}


def vehicle(s, oid, name, paint, mass, top_speed, box, camera, chain, handling, extra=None,
            six=None, three=None, visual_y=-0.75):
    """A player vehicle root: tag "Player", inactive until the controller spawns it,
    one box collider on the root (the one that touches triggers), a visual child and
    the guidance arrow. The visual child is the machine built by MACHINES[oid] in
    `paint`, standing on the ground. `handling` = (engine, brake, rolling resistance), each an
    acceleration in m/s², so that light and heavy vehicles each feel right."""
    v = s.obj(oid, name=name, tag="Player", active=False, position=(0, 1.2, 0), components=[
        comp("Rigidbody", mass=mass),
        comp("BoxCollider", size=list(box), center=[0, box[1] / 2, 0]),
        comp("VehicleController", topSpeedKmH=top_speed, engineAccel=handling[0], brakeAccel=handling[1],
             rollingResistance=handling[2]),
        comp("Player", distance=camera[0], height=camera[1], cameraAngle=camera[2], arrowPointing=chain,
             arrow=oid + "_arrow", arrowPointingLevelSix=six or [], arrowPointingLevel3_2=three or []),
        comp("DustTrail", Emitters=[oid + "_dust_l", oid + "_dust_r"], FullRate=DUST_FULL_RATE,
             FullSpeed=DUST_FULL_SPEED, StartSpeed=5, SmallSize=DUST["size"], LargeSize=1.7),
    ] + (extra or []))
    body = s.obj(oid + "_body", name=name + "Body", parent=v, position=(0, visual_y, 0))
    MACHINES[oid](s, body, paint)
    # Smoke from a tailpipe low at the back, puffing harder with the throttle.
    particles(s, oid + "_exhaust_smoke", "Exhaust", v, position=(box[0] * 0.3, visual_y + 0.45, -box[2] / 2 - 0.1),
              rotation=(-70, 0, 0), rate=4, lifetime=1.2, speed=1.5, spread=15, size=0.25, color="#5c5c5a80",
              gravity=-0.6)
    # Dust rising back from the rear wheels; the left one's sound is the tyres' crunch.
    for side, sx in (("l", -1), ("r", 1)):
        particles(s, "%s_dust_%s" % (oid, side), "Dust", v, position=(round(sx * box[0] * 0.4, 3), visual_y + 0.3,
                                                                      round(-box[2] / 2 + 0.3, 3)),
                  rotation=(-40, 0, 0), **DUST,
                  sound=effect_sound("dust", loop=True, volume=0.5, full_rate=DUST_FULL_RATE) if side == "l" else None)
    arrow = s.obj(oid + "_arrow", name="Arrow", parent=v, active=False, position=(0, box[1] + 1.6, 0),
                  components=[comp("DirectionalArrow")])
    s.obj(oid + "_arrow_mesh", name="ArrowMesh", parent=arrow, scale=(1.2, 1.8, 1.2),
          components=[comp("MeshRenderer", shape="Arrow", material="arrow")])
    return v, body


def level_data(level_obj, spawn, objectives, time_s=None, rewards=None):
    """A level record; `objectives` are (instruction, marker id or None); a level
    with a time limit (`time_s`) counts down, one with `rewards` pays by time left."""
    if time_s is None:
        # Untimed: the time fields are ignored but still kept inside the editor's ranges.
        minutes, seconds = 0, SECONDS_RANGE[0]
    else:
        minutes, seconds = divmod(int(time_s), 60)
        if seconds < SECONDS_RANGE[0] and minutes > 0:
            minutes, seconds = minutes - 1, seconds + 60
    if not (MINUTES_RANGE[0] <= minutes <= MINUTES_RANGE[1] and SECONDS_RANGE[0] <= seconds <= SECONDS_RANGE[1]):
        raise ValueError("%s: level time %s s is outside the editor's ranges" % (level_obj, time_s))
    return {"LevelObject": level_obj, "SpawnPoint": spawn,
         "Objectives": [{"Instruction": text, **({"FinishPoint": fp} if fp else {})} for text, fp in objectives],
         "isTimeBased": time_s is not None, "Minutes": minutes, "Seconds": seconds,
         "GiveReward": bool(rewards), "RewardLevels": rewards or []}


def reward_bands(edges, amounts):
    """Bands of time-left percentage [lo, hi] with the same reward list shape each."""
    bands = []
    for (lo, hi), rewards in zip(edges, amounts):
        if not (PERCENT_RANGE[0] <= lo <= hi <= PERCENT_RANGE[1]):
            raise ValueError("reward band %d-%d is outside the editor's range" % (lo, hi))
        bands.append({"MinTime": lo, "MaxTime": hi,
                      "RewardInfo": [{"RewardType": t, "RewardAmount": a} for t, a in rewards]})
    return bands


# -- HUD and panels ----------------------------------------------------------------

def hud_button(s, oid, parent, label, r, on_click=None, name=None, active=True, color=ACCENT, report=False,
               on_press=None, on_release=None, size=26, icon=None):
    """A game-play button; `icon` names its vector icon (engine/ui/icons.h)."""
    extra = [comp("CustomClickEvent")] if report else None
    return button(s, oid, parent, label, r, on_click, color=color, name=name or oid, active=active, extra=extra,
                  on_press=on_press, on_release=on_release, size=size, icon=icon)


def outcome_panel(s, oid, name, parent, title, order=60, accent=ACCENT):
    p = s.obj(oid, name=name, parent=parent, active=False,
              components=[panel_comp(stretch(), "#000000b0", blocks=True, order=order)])
    # Nearly opaque: the HUD's texts behind it must not show through.
    card = s.obj(oid + "_card", name=name + "Card", parent=p,
                 components=[panel_comp(rect((0.5, 0.5), (760, 480)), "#0d1b24f4")])
    # A strip of the panel's colour along the top edge.
    s.obj(oid + "_strip", name=name + "Strip", parent=card,
          components=[panel_comp(rect((0.5, 0), (760, 8)), accent, blocks=False)])
    s.obj(oid + "_title", name=name + "Title", parent=card,
          components=[text_comp(title, rect((0.5, 0), (700, 70), (0, 24)), 48, accent, bold=True)])
    return p, card


STAR_GOLD = "#ffd23f"
STAR_SLOT = "#ffffff24"


def stars(s, card, first):
    """Three stars over their dim slots, the middle one larger and higher; each
    pops in (CompletionStar) when the controller shows it."""
    ids = []
    for i in range(3):
        side, y = (136, 86) if i == 1 else (112, 106)
        r = rect((0.5, 0), (side, side), ((i - 1) * 150, y))
        s.obj("star_slot%d" % (first + i), name="StarSlot%d" % (first + i), parent=card,
              components=[icon_comp("star", r, STAR_SLOT)])
        sid = "star%d" % (first + i)
        s.obj(sid, name="Star%d" % (first + i), parent=card, active=False,
              components=[icon_comp("star", r, STAR_GOLD), comp("CompletionStar")])
        ids.append(sid)
    return ids


def reward_line(s, oid, card, y):
    """What the level paid, written by RewardLine when the panel shows."""
    s.obj(oid, name="RewardLine", parent=card, components=[
        text_comp("", rect((0.5, 0), (700, 44), (0, y)), 30, "#ffd34d", bold=True),
        comp("RewardLine", Controller="controller")])


def hud(s):
    c = s.obj("canvas", name="Canvas", components=[comp("Canvas")])
    timer = s.obj("timer", name="Timer", parent=c, components=[panel_comp(rect((0.5, 0), (200, 64), (0, 16)),
                                                                          "#0d1b24c0", blocks=False)])
    s.obj("timer_txt", name="Timer_txt", parent=timer, components=[text_comp("00:00", stretch(), 40, bold=True)])
    s.obj("instruction", name="InstructionText", parent=c, components=[
        text_comp("", rect((0, 0), (760, 120), (20, 96), pivot=(0, 0)), 28, "#ffffff", align="Left", bold=True)])

    hud_button(s, "pause_btn", c, "", rect((1, 0), (76, 76), (-20, 16)), [op("controller", "PauseGame"),
                                                                         show("pause_menu")], name="PauseBtn",
               icon="pause")
    # Reading the controls mid-level stops the clock, as the pause menu does.
    hud_button(s, "help_btn", c, "", rect((1, 0), (76, 76), (-108, 16)),
               [op("controller", "PauseGame"), show("help_screen")], name="HelpBtn", icon="help")
    hud_button(s, "camera_btn", c, "Camera", rect((1, 1), (170, 76), (-20, -20)),
               [op("main_camera", "CameraSwitch")], name="CameraBtn", report=True, icon="camera")
    touch_controls(s, c)

    # Task buttons: hidden until a construction area or a truck shows them.
    hud_button(s, "sprinkler_btn", c, "Sprinkler", rect((0.5, 1), (240, 90), (-150, -40)),
               [op("l2_water_area", "WaterSplitterMethod")], name="SprinklerBtn", active=False, color="#3fa7f5",
               icon="sprinkler")
    hud_button(s, "unload_btn", c, "Unload", rect((0.5, 1), (240, 90), (0, -40)),
               [op("l3_delivery", "UnloadTruck")], name="UnloadBtn", active=False, color="#c9c2b2",
               icon="unload")
    hud_button(s, "lamp_btn", c, "Place lamp", rect((0.5, 1), (240, 90), (150, -40)),
               [op("l6_lamps", "LampPlacement")], name="LampBtn", active=False, color="#ffe27a",
               icon="lamp")

    # Level 1's tips, one at a time; GameTutorial shows the panel.
    msg = s.obj("msg_panel", name="MsgPanel", parent=c, active=False,
                components=[panel_comp(rect((0.5, 0.5), (720, 300), (0, -20)), CARD, blocks=True, order=20)])
    tips = [
        "Welcome to the site! Drive with the arrow keys or W A S D,\nbrake with Space.",
        "The glowing arrow above your truck points to the next marker.\nDrive through each marker ring.",
        "Park in the green spot at the end of the road\nto finish the job.",
    ]
    tip_ids = []
    for i, tip in enumerate(tips, 1):
        t = s.obj("tip%d" % i, name="TutorialMessage%d" % i, parent=msg, active=False,
                  components=[panel_comp(stretch(), "#00000000", blocks=False)])
        s.obj("tip%d_text" % i, name="TutorialText%d" % i, parent=t,
              components=[text_comp(tip, rect((0.5, 0), (680, 160), (0, 30)), 28)])
        button(s, "tip%d_ok" % i, t, "OK", rect((0.5, 1), (200, 64), (0, -28)),
               [op("l1_tutorial", "ShowInstruction", i)], name="TutorialOk%d" % i, icon="check")
        tip_ids.append("tip%d" % i)

    lc, card = outcome_panel(s, "level_complete", "LevelComplete", c, "Level complete!")
    star_ids = stars(s, card, 1)
    reward_line(s, "lc_reward", card, 234)
    button(s, "lc_next", card, "Next level", rect((0.5, 1), (300, 72), (0, -110)), [op("controller", "NextLevel")],
           name="NextLevel", icon="next", size=30)
    button(s, "lc_retry", card, "Retry", rect((0.5, 1), (220, 60), (-130, -32)), [op("controller", "RetryLevel")],
           name="RetryBtn", color="#9aa5ad", icon="retry")
    button(s, "lc_menu", card, "Main menu", rect((0.5, 1), (220, 60), (130, -32)), [op("controller", "MainMenu")],
           name="MainMenu", color="#9aa5ad", icon="home")

    fc, card = outcome_panel(s, "final_complete", "FinalComplete", c, "All roads built!")
    star_ids += stars(s, card, 4)
    reward_line(s, "fc_reward", card, 234)
    s.obj("fc_text", name="FinalText", parent=card, components=[
        text_comp("You finished every job on the site.", rect((0.5, 0), (700, 50), (0, 284)), 28)])
    button(s, "fc_menu", card, "Main menu", rect((0.5, 1), (240, 64), (130, -40)), [op("controller", "MainMenu")],
           name="MainMenu", icon="home")
    button(s, "fc_retry", card, "Retry", rect((0.5, 1), (240, 64), (-130, -40)), [op("controller", "RetryLevel")],
           name="RetryBtn", color="#9aa5ad", icon="retry")

    lf, card = outcome_panel(s, "level_failed", "LevelFailed", c, "Time is up!", accent="#f26b4f")
    s.obj("lf_clock", name="FailedMark", parent=card, components=[
        icon_comp("close", rect((0.5, 0), (90, 90), (0, 110)), "#f26b4f")])
    s.obj("lf_text", name="FailedText", parent=card, components=[
        text_comp("The job was not finished in time.", rect((0.5, 0), (700, 50), (0, 230)), 30)])
    button(s, "lf_retry", card, "Retry", rect((0.5, 1), (240, 64), (-130, -40)), [op("controller", "RetryLevel")],
           name="RetryBtn", icon="retry")
    button(s, "lf_menu", card, "Main menu", rect((0.5, 1), (240, 64), (130, -40)), [op("controller", "MainMenu")],
           name="MainMenu", color="#9aa5ad", icon="home")

    pm, card = outcome_panel(s, "pause_menu", "PauseMenu", c, "Paused", order=70)
    button(s, "pm_resume", card, "Resume", rect((0.5, 0), (300, 70), (0, 140)),
           [op("controller", "ResumeGame"), hide("pause_menu")], name="ResumeBtn", icon="play")
    button(s, "pm_retry", card, "Retry", rect((0.5, 0), (300, 64), (0, 230)), [op("controller", "RetryLevel")],
           name="RetryBtn", color="#9aa5ad", icon="retry")
    button(s, "pm_menu", card, "Main menu", rect((0.5, 0), (300, 64), (0, 314)), [op("controller", "MainMenu")],
           name="MainMenu", color="#9aa5ad", icon="home")
    settings_panel(s, c, card, rect((0.5, 0), (300, 56), (0, 394)), "#9aa5ad", "#1b1b1b")

    ge, card = outcome_panel(s, "game_exit", "GameExit", c, "Leave this job?", order=80)
    button(s, "ge_yes", card, "Leave", rect((0.5, 1), (220, 64), (-130, -40)), [op("controller", "MainMenu")],
           name="MainMenu", icon="home")
    button(s, "ge_no", card, "Stay", rect((0.5, 1), (220, 64), (130, -40)), [hide("game_exit")], name="StayBtn",
           color="#9aa5ad", icon="close")

    hs, card = outcome_panel(s, "help_screen", "HelpScreen", c, "Controls", order=80)
    s.obj("hs_text", name="HelpText", parent=card, components=[text_comp(
        "Drive: arrow keys or W A S D\nBrake: Space\nCamera view: C\nRecover a stuck vehicle: R\nPause: Esc or P\n\n"
        "Press the task buttons when they appear.",
        rect((0.5, 0), (700, 280), (0, 100)), 28)])
    button(s, "hs_close", card, "Got it", rect((0.5, 1), (220, 64), (0, -30)),
           [op("controller", "ResumeGame"), hide("help_screen")], name="HelpCloseBtn", icon="check")

    ls = s.obj("loading", name="LoadingScreen", parent=c, active=False,
               components=[panel_comp(stretch(), "#0b141a", blocks=True, order=100)])
    s.obj("loading_text", name="LoadingText", parent=ls,
          components=[text_comp("Loading...", rect((0.5, 0.5), (600, 60)), 40)])

    elements = {"LevelComplete": "level_complete", "FinalComplete": "final_complete", "LevelFailed": "level_failed",
                "GameExit": "game_exit", "PauseMenu": "pause_menu", "HelpScreen": "help_screen",
                "LoadingScreen": "loading", "Timer": "timer", "Timer_txt": "timer_txt",
                "InstructionText": "instruction"}
    return elements, star_ids, tip_ids


# -- the levels --------------------------------------------------------------------

def level_root(s, n):
    """The level's objects, shown by the controller only when it is played."""
    del WALLS[:]
    return s.obj("level%d" % n, name="Level%d" % n, active=False, position=(origin(n), 0, 0))


def spawn(s, n, parent):
    """At the start of the level's road, facing along it (+z) to the first target."""
    return s.obj("spawn%d" % n, name="SpawnPoint%d" % n, parent=parent, position=(0, 1.2, 0))


def xz(path, d, right=0.0):
    """The (x, z) `d` m along `path`, `right` m to its right."""
    x, _, z, _ = path.at(d, right)
    return x, z


def place(obj, x, y, z, yaw=0.0):
    """Moves a built marker, spot or patch to (x, z) on the road at height `y`
    (over the builder's own small lift), turned `yaw` degrees with the road."""
    lift = (obj.get("position") or [0, 0, 0])[1]
    obj["position"] = [x, round(lift + y, 3), z]
    if yaw:
        obj["rotation"] = [0, yaw, 0]
    return obj


def patches_along(s, prefix, parent, path, d0, tags, material, length=5.0):
    """Road patches along `path` from `d0` m, one per tag, touching end to end and
    turned with the road."""
    row = patch_row(s, prefix, parent, 0, 0, tags, material, length=length)
    for i, patch in enumerate(row):
        x, y, z, yaw = path.at(d0 + length * (i + 0.5))
        place(patch, x, y, z, yaw)
    return row


def layby(path, d_from, d_to, offset):
    """A bay off the carriageway: a side road that leaves `path` at its point
    nearest `d_from` m, runs `offset` m to its side (positive: right) and joins
    it again at its point nearest `d_to` m. Both ends are points of the road
    itself, so the roads meet there."""
    walked, marks = 0.0, [0.0]
    for a, b in zip(path.points, path.points[1:]):
        walked += math.hypot(b[0] - a[0], b[2] - a[2])
        marks.append(walked)
    i = min(range(len(marks)), key=lambda k: abs(marks[k] - d_from))
    j = min(range(len(marks)), key=lambda k: abs(marks[k] - d_to))
    da, db = marks[i], marks[j]
    pts = [path.points[i]]
    steps = max(4, int(round((db - da) / 8)))
    for k in range(1, steps):
        f = k / steps
        ease = min(1.0, f * 4, (1 - f) * 4)  # out over the first quarter, back over the last
        x, y, z, _ = path.at(da + (db - da) * f, offset * ease)
        pts.append((x, y, z))
    pts.append(path.points[j])
    bay = Path()
    bay.points = pts
    return bay, (da + db) / 2


def landmark(kind, s, oid, parent, x, z, yaw=0.0, size=1.0):
    """A thing to steer by, of the site's own builders; those that block the
    camera's view are noted as walls for the viewpoints."""
    if kind == "site_hut":
        return site_hut(s, oid, parent, x, z, yaw=yaw)
    if kind == "gravel_pile":
        return site.gravel_pile(s, oid, parent, x, z, size=size)
    if kind == "water_point":
        WALLS.append((x, z, 1.6, 1.6, yaw, 5.5))
    return getattr(site, kind)(s, oid, parent, x, z, yaw=yaw)


def hut_group(s, prefix, parent, x, z, yaw=0.0):
    """Three site offices round a yard, the first across its back."""
    c, sn = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
    for i, (dx, dz, turn) in enumerate(((0, 6, 0), (7, 0, 90), (-7, 0, 90))):
        landmark("site_hut", s, "%s%d" % (prefix, i), parent, round(x + dx * c + dz * sn, 2),
                 round(z - dx * sn + dz * c, 2), yaw=yaw + turn)


def gravel_yard(s, prefix, parent, x, z):
    for i, (dx, dz, size) in enumerate(((0, 0, 1.0), (7, 2, 0.8), (3, -6, 0.6))):
        landmark("gravel_pile", s, "%s%d" % (prefix, i), parent, x + dx, z + dz, size=size)


def closed_end(s, prefix, parent, path):
    """Works barriers across the far end of a dead-end side road."""
    d = path.length() - 1
    for i, right in enumerate((-3, -1, 1, 3)):
        x, _, z, yaw = path.at(d, right)
        site.barrier(s, "%s%d" % (prefix, i), parent, x, z, yaw=yaw)


def junction_sign(s, oid, parent, path, d, right=6.0):
    """A works sign at the roadside `d` m along `path`, facing the traffic that comes."""
    x, _, z, yaw = path.at(d, right)
    site.sign(s, oid, parent, x, z, yaw=round(yaw + 180, 3))


def off_the_roads(parent, x, z, margin):
    """Whether (x, z) in the level `parent`'s frame keeps `margin` m from the
    centre line of every road of that level laid so far."""
    ox = parent["position"][0]
    for r in ROADS:
        pts = [(px - ox, pz) for px, _, pz in r["points"]]
        if abs(pts[0][0]) > LEVEL_SPACING / 2:
            continue  # another level's road
        for (ax, az), (bx, bz) in zip(pts, pts[1:]):
            dx, dz = bx - ax, bz - az
            t = max(0.0, min(1.0, ((x - ax) * dx + (z - az) * dz) / (dx * dx + dz * dz or 1.0)))
            if math.hypot(x - ax - dx * t, z - az - dz * t) < margin:
                return False
    return True


def groves(s, prefix, parent, path, places, trees_each=4):
    """Clumps of trees to steer by, each round a point `right` m beside the road
    `d` m along it ((d, right) in `places`), kept clear of every road and inside
    the level's strip."""
    n = 0
    for d, right in places:
        cx, cz = xz(path, d, right)
        for k in range(trees_each):
            a = k * 2.39996  # the golden angle: evenly spread, no rows
            r = 3.0 + 2.2 * math.sqrt(k)
            x, z = round(cx + math.sin(a) * r, 2), round(cz + math.cos(a) * r, 2)
            if abs(x) > STRIP_HALF - 3 or not off_the_roads(parent, x, z, 9.0):
                continue
            site.tree(s, "%s%d" % (prefix, n), parent, x, z, kind=(k + n) % site.TREE_KINDS,
                      scale=(0.9, 1.1, 1.3)[k % 3])
            n += 1


def roadside_trees(s, prefix, parent, path, stations, offset=13.0):
    """A tree on either side of the road at each station (m along it)."""
    spots = [xz(path, d, side * offset) for d in stations for side in (-1, 1)]
    for i, (x, z) in enumerate(spots):
        site.tree(s, "%s%d" % (prefix, i), parent, x, z, kind=i * 5 % site.TREE_KINDS, scale=(0.85, 1.0, 1.2)[i % 3])


def level1(s, tips):
    L = level_root(s, 1)
    spawn(s, 1, L)
    # Past the crane and up onto a ridge, round its far end by the hut yard's
    # lane and back down the other side to the spot.
    p = Path(0, -10)
    p.line(40).bend(-45, 50).line(15).bend(45, 50).climb(100, 4).line(30).bend(180, 38).climb(100, -4)
    p.line(30).bend(-30, 50).bend(30, 50).line(20)
    lane = p.fork(290, 0).line(25)
    road(s, "l1_road", L, p)
    road(s, "l1_lane", L, lane)
    s.obj("l1_tutorial", name="GameTutorial", parent=L, components=[
        comp("GameTutorial", Instruction=tips, MsgPanel="msg_panel")])
    total = p.length()
    w = []
    for i, d in enumerate((40, 150, 270, 390, total - 90)):
        x, y, z, yaw = p.at(d)
        w.append(place(marker(s, "l1_w%d" % i, L, 0, 0), x, y, z, yaw))
    x, y, z, yaw = p.at(total - 12)
    spot = place(parking_spot(s, "l1_spot", L, 0, 0, active=False), x, y, z, yaw)
    landmark("tower_crane", s, "l1_crane", L, *xz(p, 75, -18), yaw=30)
    hut_group(s, "l1_hut", L, *xz(lane, lane.length() + 6), yaw=lane.heading)
    closed_end(s, "l1_lane_end", L, lane)
    junction_sign(s, "l1_sign", L, p, 275, -6)
    landmark("water_point", s, "l1_tower", L, *xz(p, 400, 16))
    roadside_trees(s, "l1_tree", L, p, (20, 110, 200, 340, 450, total - 30))
    groves(s, "l1_grove", L, p, ((90, 30), (260, -30), (430, 30)))
    cones(s, "l1_cone", L, [xz(p, d, r) for d, r in ((120, -4.5), (126, -4.5), (total - 40, 4.5),
                                                      (total - 34, 4.5))])
    camera_views(s, "l1", L, p, [lane])
    chain = [m["id"] for m in w] + [spot["id"]]
    data = level_data("level1", "spawn1", [
        ("Read each tip and press OK.", None),
        ("Follow the arrow through the markers and park in the green spot.", None)])
    return data, chain


def level2(s):
    L = level_root(s, 2)
    spawn(s, 2, L)
    # A winding approach over a rise to the water point, then the straight mud
    # road inside the sprinkler's reach, a bend and the spot by the gravel yard.
    p = Path(0, -10)
    p.line(30).bend(-40, 50).line(10).bend(40, 50).climb(80, 3).line(20).climb(80, -3).bend(180, 40)
    water_d = p.length() + 10
    p.line(95).bend(40, 50).line(20)
    spur = p.fork(100, 90).line(30)
    road(s, "l2_road", L, p)
    road(s, "l2_spur", L, spur)
    x, _, z, yaw = p.at(water_d)
    # The sprinkler works only inside its area, so the area runs from the water
    # point past the end of the mud road (20 to 60 m on) to 69 m on.
    area = s.obj("l2_water_area", name="WaterPoint", parent=L, position=(x, 0, z), rotation=(0, yaw, 0), components=[
        comp("BoxCollider", isTrigger=True, size=[16, 4.0, 75], center=[0, 2.0, 31.5]),
        comp("ContructionArea", waterSplitter="tanker_spray", waterSprlinkerBtn="sprinkler_btn",
             unloadTruckBtn="unload_btn", placementLampBtn="lamp_btn")])
    s.obj("l2_area_pad", name="WaterPointPad", parent=area, position=(0, 0.02, 0), scale=(12, 1, 12),
          components=[comp("MeshRenderer", shape="Plane", material="sand")])
    tx, tz = xz(p, water_d, 11)
    landmark("water_point", s, "l2_tank", L, tx, tz, yaw=p.at(water_d)[3] - 90)
    sx, sz = xz(p, water_d, 8)
    s.obj("l2_sprayer", name="WaterSprayer", parent=L, position=(sx, 1, sz), components=[
        comp("AudioSource", clip="sprinkler", loop=True, playOnAwake=False)])
    m0 = place(marker(s, "l2_m0", L, 0, 0, size=6), x, 0, z, yaw)
    total = p.length()
    ex, ey, ez, eyaw = p.at(total - 12)
    end = place(marker(s, "l2_end", L, 0, 0, active=False), ex, ey, ez, eyaw)
    patches = s.obj("l2_patches", name="MudRoad", parent=L)
    patches_along(s, "l2_mud", patches, p, water_d + 20, ["MudRoad"] * 8, "mud")
    spot = place(parking_spot(s, "l2_spot", L, 0, 0, active=False), ex, ey, ez, eyaw)
    roadside_trees(s, "l2_tree", L, p, (10, 90, 170, 250, water_d - 15, total - 40), offset=16)
    groves(s, "l2_grove", L, p, ((60, 30), (240, -28), (water_d + 40, 30)))
    landmark("water_point", s, "l2_tower", L, *xz(p, 200, -18))
    gravel_yard(s, "l2_gravel", L, *xz(p, total - 20, -20))
    landmark("site_hut", s, "l2_hut", L, *xz(spur, spur.length() + 5), yaw=spur.heading + 90)
    closed_end(s, "l2_spur_end", L, spur)
    junction_sign(s, "l2_sign", L, p, 85)
    camera_views(s, "l2", L, p, [spur])
    # Markers along the approach lead the way there.
    ways = [place(marker(s, "l2_way%d" % i, L, 0, 0), *p.at(d)) for i, d in enumerate((140, 290))]
    chain = [w["id"] for w in ways] + [m0["id"], end["id"]]
    data = level_data("level2", "spawn2", [
        ("Drive to the water point and press Sprinkler, wet every mud patch, then park in the green spot.", None)],
        time_s=LEVEL_TIMES[2],
        rewards=reward_bands([(1, 49), (50, 100)], [[("Coins", 50)], [("Coins", 100)]]))
    return data, chain, spot["id"], patches["id"]


def concrete_truck(s, oid, parent, x, z, active):
    """A loaded truck mixer waiting with its back to its heap (towards -z). Its
    animator plays "Unload" from the press to the end of the unloading (10 s):
    the chute swings out behind it and concrete runs down it while the load in
    the hopper shrinks away."""
    t = s.obj(oid, name="ConcreteTruck", parent=parent, active=active, position=(x, 0, z), components=[
        solid((2.4, 3.2, 7.0)),
        comp("Animator", enabled=False, states=[{"name": "Unload", "length": 10},
                                                {"name": "TruckBack", "length": 2}],
             defaultState="Unload")])
    body = s.obj(oid + "_body", name="ConcreteTruckBody", parent=t)
    concrete_mixer(s, oid, body, "concrete_truck")
    hx, hy, hz = mixer_mouth(2.6)
    load = s.obj(oid + "_load", name="ConcreteLoad", parent=t, position=(hx, hy + 0.75, hz), scale=(0.8, 0.45, 0.7),
                 components=[comp("MeshRenderer", shape="Sphere", material="concrete")])
    # The chute: its own animator, which Testing can play backwards; ChuteSwing
    # follows the truck's unloading.
    chute = s.obj(oid + "_chute", name="Chute", parent=t, position=(0, 1.6, -3.45), rotation=(10, 90, 0),
                  components=[
                      comp("Animator", enabled=False, states=[{"name": "Idle", "length": 1, "loop": True},
                                                              {"name": "TruckBack", "length": 2}],
                           defaultState="Idle"),
                      comp("Testing", truckAnimator=oid + "_chute"),
                      comp("ChuteSwing", unloading=oid, state="Unload", flow=oid + "_flow",
                           restAngles=[10, 90, 0], outAngles=[-28, 0, 0], swingSeconds=1.5)])
    s.obj(oid + "_chute_trough", name="ChuteTrough", parent=chute, position=(0, 0, -0.85), scale=(0.5, 0.08, 1.7),
          components=[comp("MeshRenderer", shape="Box", material="steel")])
    for side, cx in (("L", -0.25), ("R", 0.25)):
        s.obj(oid + "_chute_side" + side, name="ChuteSide", parent=chute, position=(cx, 0.1, -0.85),
              scale=(0.04, 0.2, 1.7), components=[comp("MeshRenderer", shape="Box", material="concrete_truck")])
    s.obj(oid + "_flow", name="ConcreteFlow", parent=chute, active=False, position=(0, 0.06, -0.9),
          scale=(0.36, 0.06, 1.6), components=[comp("MeshRenderer", shape="Box", material="concrete")])
    # Concrete pouring from the chute's end while the truck unloads.
    particles(s, oid + "_pour", "ConcretePour", chute, position=(0, 0.05, -1.7), rotation=(180, 0, 0),
              emitting=False, rate=45, lifetime=0.6, speed=1.2, spread=12, size=0.45, color="#8f8d86f0",
              gravity=9.8, sound=effect_sound("concrete_pour", loop=True, volume=0.5))
    return t, load


def level3(s):
    L = level_root(s, 3)
    spawn(s, 3, L)
    # Each truck waits in a bay off the road: the paver turns in at the first
    # junction, is unloaded, and rejoins the road at the second.
    p = Path(0, -10)
    p.line(40).bend(40, 50).line(10).bend(-40, 50).line(90).bend(-50, 45).line(20).bend(50, 45).line(90)
    p.bend(40, 50).line(20)
    bay_a, a_d = layby(p, 125, 195, 12)
    bay_b, b_d = layby(p, 315, 385, 12)
    road(s, "l3_road", L, p)
    road(s, "l3_bay_road_a", L, bay_a)
    road(s, "l3_bay_road_b", L, bay_b)
    rings = []
    for key, d in (("a", a_d), ("b", b_d)):
        x, _, z, yaw = p.at(d, 12)
        rings.append((x, z, yaw))
    (ax, az, ayaw), (bx, bz, byaw) = rings
    trucks = []
    for key, d, active in (("a", a_d, True), ("b", b_d, False)):
        x, _, z, yaw = p.at(d, 20)
        truck, load = concrete_truck(s, "l3_truck_" + key, L, x, z, active)
        truck["rotation"] = [0, round(yaw, 3), 0]  # along the road, its back and chute to its heap behind it
        trucks.append((truck, load))
    (_, load_a), (_, load_b) = trucks
    heaps = []
    for key, d in (("a", a_d), ("b", b_d)):
        x, _, z, yaw = p.at(d - 6, 20)
        base = s.obj("l3_heap_%s_base" % key, name="HeapBase", parent=L, position=(x, 0, z), scale=(4, 4, 4))
        heaps.append(s.obj("l3_heap_%s" % key, name="ConcreteHeap", parent=base, scale=(0.05, 0.05, 0.05),
                           components=[comp("MeshRenderer", shape="Sphere", material="concrete")])["id"])
    s.obj("l3_bay_a", name="TruckBayA", parent=L, position=(ax, 0.02, az), rotation=(0, ayaw, 0), scale=(12, 1, 12),
          components=[comp("MeshRenderer", shape="Plane", material="bay")])
    # The unloading triggers are the rings' own footprint: Unload shows as the
    # vehicle enters the ring, which also moves the chain on to the next truck.
    bay_b_obj = s.obj("l3_bay_b", name="TruckBayB", parent=L, active=False, position=(bx, 0, bz),
                      rotation=(0, byaw, 0), components=[
                          trigger((UNLOAD_SPOT, UNLOAD_SPOT)),
                          comp("ContructionArea", waterSplitter="tanker_spray", waterSprlinkerBtn="sprinkler_btn",
                               unloadTruckBtn="unload_btn", placementLampBtn="lamp_btn")])
    s.obj("l3_bay_b_pad", name="TruckBayPad", parent=bay_b_obj, position=(0, 0.02, 0), scale=(12, 1, 12),
          components=[comp("MeshRenderer", shape="Plane", material="bay")])
    guide_a = s.obj("l3_guide_a", name="GuideA", parent=L)
    guide_b = s.obj("l3_guide_b", name="GuideB", parent=L, active=False)
    a0 = place(marker(s, "l3_a0", guide_a, 0, 0), *p.at(40))
    a1 = place(marker(s, "l3_a1", guide_a, 0, 0, size=UNLOAD_SPOT), ax, 0, az, ayaw)
    b0 = place(marker(s, "l3_b0", guide_b, 0, 0), *p.at(250))
    b1 = place(marker(s, "l3_b1", guide_b, 0, 0, size=UNLOAD_SPOT), bx, 0, bz, byaw)
    ex, ez = xz(p, p.length() - 10)
    end = marker(s, "l3_end", L, ex, ez, active=False)
    # The new concrete road appears beside the straight between the bays.
    nx, _, nz, nyaw = p.at(225, -9)
    s.obj("l3_new_road", name="ConcreteRoad", parent=L, active=False, position=(nx, 0.05, nz),
          rotation=(0, nyaw, 0), scale=(6, 1, 80),
          components=[comp("MeshRenderer", shape="Plane", material="concrete")])
    # The unloading trigger at the first truck; it switches itself off after the first entry.
    s.obj("l3_delivery", name="ConcreteDelivery", parent=L, position=(ax, 0, az), rotation=(0, ayaw, 0), components=[
        trigger((UNLOAD_SPOT, UNLOAD_SPOT)),
        comp("Level2", animatorButton="unload_btn", truckOneAnim=["l3_truck_a", "l3_truck_b"],
             trucks=["l3_truck_a", "l3_truck_b"], roadMaker="l3_new_road",
             concreteLoad=[load_a["id"], load_b["id"]], concreteUnload=heaps,
             parkingArea=["l3_bay_a", "l3_bay_b"], arrowPointingParent=["l3_guide_a", "l3_guide_b"],
             concreteSound="l3_concrete_sound")])
    cx, cz = xz(p, a_d, 20)
    s.obj("l3_concrete_sound", name="ConcreteSound", parent=L, position=(cx, 1, cz), components=[
        comp("AudioSource", clip="concrete")])
    roadside_trees(s, "l3_tree", L, p, (15, 60, 200, 270, 440), offset=-16)
    groves(s, "l3_grove", L, p, ((70, -30), (280, 32), (420, -30)))
    landmark("tower_crane", s, "l3_crane", L, *xz(p, 225, -24), yaw=90)
    gravel_yard(s, "l3_gravel", L, *xz(p, a_d + 10, 34))
    hut_group(s, "l3_hut", L, *xz(p, b_d + 45, 30), yaw=p.at(b_d + 45)[3] - 90)
    junction_sign(s, "l3_sign_a", L, p, a_d - 45, -6)
    junction_sign(s, "l3_sign_b", L, p, b_d - 45, -6)
    camera_views(s, "l3", L, p, [bay_a, bay_b])
    chain = [a0["id"], a1["id"], b0["id"], b1["id"], end["id"]]
    data = level_data("level3", "spawn3", [
        ("Drive to the first concrete truck and press Unload, then do the same at the second truck.", None)],
        time_s=LEVEL_TIMES[3],
        rewards=reward_bands([(1, 34), (35, 40), (41, 100)], [[("Coins", 40)], [("Coins", 80)], [("Coins", 120)]]))
    return data, chain


def level4(s):
    L = level_root(s, 4)
    spawn(s, 4, L)
    # A gravel road that climbs to a ridge where the tar and carpet go down, and
    # winds down past the crane to the spot.
    p = Path(0, -10)
    p.line(30).bend(-30, 45).line(10).climb(90, 3.5).bend(60, 45)
    tar_d = p.length() + 5
    p.line(50).bend(-30, 45).climb(90, -3.5).line(30)
    dead_end = p.fork(50, 90).line(30)
    road(s, "l4_road", L, p, material="gravel")
    road(s, "l4_dead_end", L, dead_end, material="gravel")
    total = p.length()
    m0 = place(marker(s, "l4_m0", L, 0, 0), *p.at(28))
    ex, ey, ez, eyaw = p.at(total - 14)
    end = place(marker(s, "l4_end", L, 0, 0, active=False), ex, ey, ez, eyaw)
    patches = s.obj("l4_patches", name="RoadPatches", parent=L)
    patches_along(s, "l4_tar", patches, p, tar_d, ["Tar"] * 4, "tar")
    patches_along(s, "l4_carpet", patches, p, tar_d + 20, ["CarpetedRoad"] * 4, "carpet")
    spot = place(parking_spot(s, "l4_spot", L, 0, 0, active=False), *p.at(total - 18))
    roadside_trees(s, "l4_tree", L, p, (5, 100, 210, total - 40), offset=16)
    groves(s, "l4_grove", L, p, ((120, 30), (240, -30), (330, 30)))
    cones(s, "l4_cone", L, [xz(p, tar_d - 2, -4.5), xz(p, tar_d - 2, 4.5), xz(p, tar_d + 42, -4.5),
                            xz(p, tar_d + 42, 4.5)])
    landmark("site_hut", s, "l4_hut", L, *xz(p, 150, 24), yaw=p.at(150)[3] + 90)
    landmark("tower_crane", s, "l4_crane", L, *xz(p, 250, -22), yaw=200)
    gravel_yard(s, "l4_gravel", L, *xz(dead_end, dead_end.length() + 6))
    closed_end(s, "l4_dead_end_end", L, dead_end)
    junction_sign(s, "l4_sign", L, p, 35, -6)
    camera_views(s, "l4", L, p, [dead_end])
    way = place(marker(s, "l4_way0", L, 0, 0), *p.at(120))
    chain = [m0["id"], way["id"], end["id"]]
    data = level_data("level4", "spawn4", [
        ("Roll over every tar and carpet patch to surface the road, then park in the green spot.", None)])
    return data, chain, spot["id"], patches["id"]


def level5(s):
    L = level_root(s, 5)
    spawn(s, 5, L)
    # The long road to be marked: out past the huts, a bridge-like rise, the
    # fresh asphalt to paint on the far straight, back round to the spot.
    p = Path(0, -10)
    p.line(40).bend(45, 50).line(15).bend(-45, 50).climb(100, 4).line(30).bend(-180, 38).climb(100, -4)
    paint_d = p.length() + 5
    p.line(40).bend(30, 50).bend(-30, 50).line(40)
    side = p.fork(100, -90).line(30)
    road(s, "l5_road", L, p)
    road(s, "l5_side", L, side)
    total = p.length()
    m0 = place(marker(s, "l5_m0", L, 0, 0), *p.at(30))
    ex, ey, ez, eyaw = p.at(total - 10)
    end = place(marker(s, "l5_end", L, 0, 0, active=False), ex, ey, ez, eyaw)
    patches = s.obj("l5_patches", name="PaintPatches", parent=L)
    patches_along(s, "l5_paint", patches, p, paint_d, ["PaintRoad"] * 6, "paint")
    spot = place(parking_spot(s, "l5_spot", L, 0, 0, active=False), *p.at(total - 14))
    roadside_trees(s, "l5_tree", L, p, (10, 120, 230, 330, total - 30), offset=15)
    groves(s, "l5_grove", L, p, ((80, -30), (260, 30), (500, -28)))
    fx, fz = xz(p, paint_d + 15, 12)
    s.obj("l5_fan", name="WindIndicator", parent=L, position=(fx, 4, fz), scale=(0.4, 0.4, 2),
          components=[comp("MeshRenderer", shape="Box", material="beacon"),
                      comp("RotatableObject", angleX=0, angleY=45, angleZ=0)])
    hut_group(s, "l5_hut", L, *xz(side, side.length() + 6), yaw=side.heading)
    closed_end(s, "l5_side_end", L, side)
    junction_sign(s, "l5_sign", L, p, 85)
    landmark("water_point", s, "l5_tower", L, *xz(p, 200, 18))
    landmark("tower_crane", s, "l5_crane", L, *xz(p, paint_d + 30, -22), yaw=120)
    camera_views(s, "l5", L, p, [side])
    ways = [place(marker(s, "l5_way%d" % i, L, 0, 0), *p.at(d)) for i, d in enumerate((170, 320))]
    chain = [m0["id"]] + [w["id"] for w in ways] + [end["id"]]
    data = level_data("level5", "spawn5", [
        ("Drive over every paint patch to mark the road, then park in the green spot.", None)],
        time_s=LEVEL_TIMES[5],
        rewards=reward_bands([(1, 33), (34, 37), (38, 41), (42, 45), (46, 100)],
                             [[("Coins", 20), ("Other", 1)], [("Coins", 40), ("Other", 1)],
                              [("Coins", 60), ("Other", 2)], [("Coins", 80), ("Other", 2)],
                              [("Coins", 100), ("Other", 3)]]))
    return data, chain, spot["id"], patches["id"]


def level6(s):
    L = level_root(s, 6)
    spawn(s, 6, L)
    # Three lamps along a new street: one by the hut yard, one over the rise by
    # the water tower, one at the far bend under the crane.
    p = Path(0, -10)
    p.line(40).bend(-30, 50).line(20).bend(70, 50).bend(-40, 50).climb(80, 3).line(10).climb(80, -3)
    p.bend(-50, 45).line(30).bend(50, 45).line(40)
    side = p.fork(130, 90).line(30)
    road(s, "l6_road", L, p)
    road(s, "l6_side", L, side)
    area = lambda: comp("ContructionArea", waterSplitter="tanker_spray", waterSprlinkerBtn="sprinkler_btn",
                        unloadTruckBtn="unload_btn", placementLampBtn="lamp_btn")
    total = p.length()
    ids, lamps = [], []
    for i, d in enumerate((110, 270, total - 20)):
        x, y, z, yaw = p.at(d)
        # Tagged "ParkingPoint": driving through a lamp point does not move the
        # guidance chain, so the shown point stays the one the next lamp goes to
        # (Level6 shows them in turn) and the arrow keeps pointing at it.
        ids.append(place(marker(s, "l6_p%d" % i, L, 0, 0, size=8, active=(i == 0), extra=[area()],
                                mat="lamp_marker", tag="ParkingPoint"), x, y, z, yaw)["id"])
        # At the roadside beside its point, 6 m to the right, facing the road.
        lx, lz = xz(p, d, 6)
        lamp = s.obj("l6_lamp%d" % i, name="StreetLamp", parent=L, active=False, position=(lx, y, lz),
                     rotation=(0, round(yaw - 90, 3), 0), scale=(1.4, 1.4, 1.4),
                     components=[comp("MeshRenderer", shape="StreetLamp", material="steel"), solid((0.4, 6.2, 0.4))])
        particles(s, "l6_lamp%d_burst" % i, "LampBurst", lamp, position=(0, 0.3, 0), sound=LAMP_BURST_SOUND,
                  **LAMP_BURST)
        lamps.append(lamp["id"])
    # The lamps on the truck's bed are made with the truck (LAMP_LOAD ids).
    s.obj("l6_lamps", name="LampPlacement", parent=L, components=[
        comp("Level6", lampBtn="lamp_btn", truckLampParent="lamp_load", truckLamp=LAMP_LOAD,
             parkingPoints=ids, streetLamps=lamps, lampCrane="lamp_crane")])
    roadside_trees(s, "l6_tree", L, p, (20, 80, 190, 330, total - 50), offset=-15)
    groves(s, "l6_grove", L, p, ((60, 30), (200, 30), (380, -30)))
    hut_group(s, "l6_hut", L, *xz(side, side.length() + 6), yaw=side.heading)
    closed_end(s, "l6_side_end", L, side)
    junction_sign(s, "l6_sign", L, p, 115, -6)
    landmark("water_point", s, "l6_tower", L, *xz(p, 240, -20))
    landmark("tower_crane", s, "l6_crane", L, *xz(p, total - 40, -24), yaw=60)
    camera_views(s, "l6", L, p, [side])
    # The vehicle shows the first point; Level6 shows each later one.
    chain = ids[:1]
    data = level_data("level6", "spawn6", [
        ("Drive to each glowing marker and press Place lamp. Set up all three street lamps.", None)])
    return data, chain


# -- the scene -----------------------------------------------------------------------

GROUND_CENTER = (500, 0, 190)
GROUND_SIZE = (1300, 560)  # m along x and z


def fence(s):
    """The site fence round the ground's edge."""
    site.fence(s, GROUND_CENTER, GROUND_SIZE)


def assets(s):
    s.material("asphalt", "#8c8c8c", "Asphalt", tiling=[1, 8])
    s.material("gravel", "#8a7f6a", "Sand", tiling=[1, 8])
    # Road patches: as they are before the work (mud, fresh tar, felt carpet,
    # bare road with fresh paint) and once finished (clean new road, white lines).
    s.material("road_done", "#ffffff", "Asphalt", shininess=0.3)
    s.material("mud", "#ececec", "Mud")
    s.material("tar", "#ffffff", "Tar", shininess=0.6)
    s.material("carpet", "#808080", "Carpet", shininess=0.1)
    s.material("paint", "#ffffff", "PaintLines")
    s.material("patch_edge", "#8d8a84", shininess=0.3)
    s.material("patch_edge_strong", "#ffe600", emissive=True)
    s.material("done_line", "#f4f4f0", shininess=0.4)
    s.material("paint_yellow", "#f2c400", shininess=0.4)
    s.material("sand", "#c9b27c", "Sand", tiling=[3, 3])
    s.material("bay", "#9a9a9a", "Concrete", tiling=[3, 3])
    s.material("concrete", "#b5b1a8", "Concrete")
    # Markers: the waypoint ring bright yellow, the parking spot a darker green;
    # high contrast makes both glow brighter on dark backings.
    s.material("marker", "#fff080", emissive=True)
    s.material("marker_strong", "#ffffb0", emissive=True)
    s.material("lamp_marker", "#fff080", emissive=True)
    s.material("lamp_marker_strong", "#ffffb0", emissive=True)
    s.material("spot", "#409450", emissive=True)
    s.material("spot_strong", "#3c9c4c", emissive=True)
    s.material("spot_frame", "#f4f4f0", emissive=True)
    s.material("marker_backing", "#111111", shininess=0.0)
    s.material("arrow", "#ff7a00", emissive=True)
    # The site: ground, fence, road edges and dressing.
    site.materials(s)
    s.material("spray", "#9fd3ff", emissive=True)
    s.material("pickup", "#d94c3d", shininess=MACHINE_PAINT_SHINE)
    s.material("tanker", "#2e6fbf", shininess=MACHINE_PAINT_SHINE)
    s.material("tracks", "#9a9a9a", "Tracks", tiling=[1, 4])
    s.material("paver", "#e0a526", shininess=MACHINE_PAINT_SHINE)
    s.material("roller", "#f0c419", shininess=MACHINE_PAINT_SHINE)
    s.material("marking_truck", "#f4f4f4", shininess=MACHINE_PAINT_SHINE)
    s.material("lamp_truck", "#3b8f5a", shininess=MACHINE_PAINT_SHINE)
    s.material("concrete_truck", "#e07b20", shininess=MACHINE_PAINT_SHINE)
    s.material("load_lamp", "#c0c6cc")
    machine_materials(s)
    s.clip("music", "music_level", 12.0, loop=True)
    s.clip("countdown", "countdown", 1.0, loop=True)
    s.clip("sprinkler", "sprinkler", 2.0, loop=True)
    s.clip("concrete", "concrete", 3.0)
    s.clip("concrete_pour", "concrete_pour", 2.0, loop=True)
    s.clip("dust", "dust", 1.5, loop=True)
    s.clip("patch_done", "patch_done", 0.7)
    s.clip("lamp_set", "lamp_set", 0.9)
    s.clip("level_complete", "level_complete", 2.0)
    s.clip("level_failed", "level_failed", 2.0)


def build():
    s = Scene("GamePlay")
    assets(s)
    s.obj("sender", name="SendMsgAndroidUtil", components=[comp("SendMsgAndroidUtil")])
    s.obj("sfx", name="SFXController", position=(0, 2, 0))
    s.obj("music", name="BGMusic", components=[comp("AudioSource", clip="music", loop=True, playOnAwake=True,
                                                    volume=0.6, bus="Music")])
    s.obj("countdown", name="CountDown", active=False,
          components=[comp("AudioSource", clip="countdown", loop=True, playOnAwake=True)])
    s.obj("drive_controls", name="DriveControls", components=[comp("VehicleChainRotation")])
    fence(s)
    del CAMERA_VIEWS[:]
    del ROADS[:]

    elements, star_ids, tip_ids = hud(s)

    d1, chain1 = level1(s, tip_ids)
    d2, chain2, spot2, patches2 = level2(s)
    d3, chain3 = level3(s)
    d4, chain4, spot4, patches4 = level4(s)
    d5, chain5, spot5, patches5 = level5(s)
    d6, chain6 = level6(s)
    works_dressing(s)
    # After every level: the ground is shaped round all the roads.
    site.ground(s, ROADS, GROUND_CENTER, GROUND_SIZE)

    def surfacing(patches, spot):
        return comp("CollideWithRoadPatch", patchParent=patches, newRoadMaterial="road_done",
                    lastParkingPoint=spot, lastParkingPointLevel3=spot)

    # Camera framing per vehicle: distance, height, pitch (degrees).
    vehicle(s, "pickup", "PickupTruck", "pickup", 2200, 55, (1.9, 1.0, 4.0), (8, 2.5, 15), chain1,
            HANDLING["pickup"])
    tanker, _ = vehicle(s, "tanker", "TankerTruck", "tanker", 7000, 40, (2.2, 1.4, 5.6),
                        (11, 3.5, 18), chain2, HANDLING["tanker"], extra=[surfacing(patches2, spot2)])
    spray = s.obj("tanker_spray", name="WaterSpray", parent=tanker, active=False, position=(0, 0.2, -3.6),
                  scale=(3.5, 0.6, 2.0), components=[comp("MeshRenderer", shape="Sphere", material="spray")])
    work_while_shown("tanker", "tanker_spray")
    # Water from the spray bar, backwards and down, while the sprinkler is on.
    for i, x in enumerate((-0.3, 0, 0.3)):
        particles(s, "tanker_spray_water%d" % i, "SprayWater", spray, position=(x, 0.5, 0.3), rotation=(-130, 0, 0),
                  rate=40, lifetime=0.7, speed=4.5, spread=25, size=0.25, color="#dcefffc0", gravity=9.8)
    vehicle(s, "paver", "Truck1", "paver", 8000, 35, (2.4, 1.4, 5.0), (12, 4, 20), chain3, HANDLING["paver"],
            three=chain3)
    vehicle(s, "roller", "RoadRoller", "roller", 9000, 25, (2.2, 1.4, 4.4),
            (10, 3.5, 18), chain4, HANDLING["roller"], extra=[surfacing(patches4, spot4)])
    vehicle(s, "marking", "Truck2", "marking_truck", 5000, 45, (2.0, 1.2, 4.6),
            (10, 3, 16), chain5, HANDLING["marking"], extra=[surfacing(patches5, spot5)])
    lamp_truck, _ = vehicle(s, "lamp_truck", "Truck1", "lamp_truck", 6000, 40, (2.1, 1.3, 5.0),
                            (11, 3.5, 18), chain6, HANDLING["lamp_truck"], six=chain6)
    load = s.obj("lamp_load", name="LampLoad", parent=lamp_truck, position=(0, 0.32, -1.2))
    for i, lamp in enumerate(LAMP_LOAD):
        s.obj(lamp, name="LoadedLamp", parent=load, position=(-0.6 + 0.6 * i, 0, 0), rotation=(90, 0, 0),
              scale=(0.5, 0.5, 0.5), components=[comp("MeshRenderer", shape="StreetLamp", material="load_lamp")])

    players = ["pickup", "tanker", "paver", "roller", "marking", "lamp_truck"]
    s.obj("main_camera", name="MainCamera", tag="MainCamera", position=(0, 4, -8), components=[
        comp("Camera", fieldOfView=60, far=600, fogStart=60, fogEnd=240, fogColor="#c7dbed",
             skyColor="#528cdb"),
        comp("VehicleCamera", target="pickup", car="pickup", smooth=0.3, distance=8, height=2.5, Angle=15,
             cameraSwitchView=list(CAMERA_VIEWS), lineOfSightMask=[WALL_LAYER]),
        comp("MainCamera")])

    s.obj("controller", name="GameController", tag="GameController", components=[comp(
        "ZEP_GameController", PreviousScene="MainMenu", NextScene="GamePlay", Players=players,
        Game_Elements=elements,
        SFX_Elements={"BGMusicLoops": ["music"], "LevelCompleteSFX": "level_complete",
                      "LevelFailedSFX": "level_failed", "CountDown": "countdown"},
        PlayableLevels=6, Levels=[d1, d2, d3, d4, d5, d6], DelayTime=1.5, SequenceID=0,
        levelCompletionStars=star_ids)])
    # Last: junctions open where roads meet, and the roads under works show
    # their markings once the work is done.
    site.clear_junctions(s)
    site.finish_markings(s)
    return s


if __name__ == "__main__":
    build().write(OUT)
    print("wrote", os.path.normpath(OUT))
