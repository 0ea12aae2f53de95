"""The site builders on small scenes of their own: the ground meets sloped roads and junctions,
dressing is set on the ground under any unturned parent, and lane markings move
under the parking spot only on roads under works. python3 tests/levels/site_scene_test.py"""
import math
import os
import sys
import unittest

SCENES = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "scenes")
sys.path.insert(0, SCENES)
from scenelib import Scene, comp, load_site  # noqa: E402

site = load_site()

CENTER, SIZE = (0, 0, 100), (400, 300)


def ground_grid(s):
    g = next(o for o in s.objects if o["name"] == "Ground")
    f = g["components"][0]["fields"]
    return f["columns"], f["rows"], f["heights"]


def eased(start, heading_deg, grades, piece=10.0):
    """A road from `start` (x, y, z) heading `heading_deg` (0 is +z), one piece of
    `piece` m per grade, as the levels lay their climbs."""
    h = math.radians(heading_deg)
    pts = [start]
    for g in grades:
        x, y, z = pts[-1]
        pts.append((x + math.sin(h) * piece, y + g * piece, z + math.cos(h) * piece))
    return pts


def surfaces(roads, x, z):
    """Heights of every road surface and every shoulder over (x, z), as drawn."""
    road, shoulder = [], []
    for r in roads:
        pts, half, ext = r["points"], r["width"] / 2, r["width"] / 4
        for (x0, y0, z0), (x1, y1, z1) in zip(pts, pts[1:]):
            flat = math.hypot(x1 - x0, z1 - z0)
            ux, uz = (x1 - x0) / flat, (z1 - z0) / flat
            along = (x - x0) * ux + (z - z0) * uz
            across = abs((x - x0) * uz - (z - z0) * ux)
            if -ext <= along <= flat + ext:
                y = y0 + (y1 - y0) * along / flat
                if across <= half:
                    road.append(y + 0.01)
                elif across <= half + site.KERB[0] + site.SHOULDER:
                    shoulder.append(y + 0.006)
    return road, shoulder


class SiteGround(unittest.TestCase):
    def test_the_ground_lies_just_under_every_road_up_its_slopes_over_its_crests_and_at_its_junctions(self):
        # Cells are 8 m: a road crossing them on the slant over a crest is the hard case.
        climb = [0, 0, 0.02, 0.04, 0.06, 0.06, 0.04, 0.02, 0, 0, 0]
        cases = [("level", [{"points": [(0, 0, 0), (0, 0, 150)], "width": 8.0}]),
                 ("rising and level again", [{"points": eased((3, 0, 0), 0, climb), "width": 8.0}]),
                 ("on the slant over a crest", [{"points": eased((-30, 0, 10), 37, climb + [-g for g in climb]),
                                                 "width": 8.0}]),
                 ("a side road off a level stretch", [{"points": [(0, 1, 0), (0, 1, 150)], "width": 8.0},
                                                      {"points": eased((0, 1, 70), 90, [0, 0, 0.03, 0.03]),
                                                       "width": 8.0}])]
        for name, roads in cases:
            with self.subTest(name):
                s = Scene("T")
                site.ground(s, roads, CENTER, SIZE)
                grid = ground_grid(s)
                checked = 0
                for x in [i * 0.7 - 60 for i in range(200)]:
                    for z in [j * 0.7 - 10 for j in range(240)]:
                        road, shoulder = surfaces(roads, x, z)
                        if not road and not shoulder:
                            continue
                        g = site._grid_height(grid, CENTER, SIZE, x, z)
                        msg = "%s at %.1f, %.1f" % (name, x, z)
                        # Never through the road or its shoulders, and never more than
                        # 10 cm under the road, so no gap shows under its edge.
                        self.assertLessEqual(g, max(road or shoulder), msg)
                        if road:
                            self.assertGreaterEqual(g, min(road) - 0.1, msg)
                        checked += 1
                self.assertGreater(checked, 1000)

    def test_a_crest_too_sharp_for_the_grounds_cells_is_refused(self):
        # 6 % up straight into 6 % down: no cell of flat ground can stay within
        # 10 cm under that ridge.
        s = Scene("T")
        with self.assertRaises(ValueError):
            site.ground(s, [{"points": [(0, 0, 0), (0, 3, 50), (0, 0, 100)], "width": 8.0}], CENTER, SIZE)
        site._ON_GROUND.clear()
        site._PADS.clear()

    def test_far_from_the_roads_there_are_hills_and_before_the_fence_none(self):
        s = Scene("T")
        site.ground(s, [{"points": [(0, 0, 0), (0, 0, 150)], "width": 8.0}], CENTER, SIZE)
        cols, rows, heights = ground_grid(s)
        self.assertGreater(max(heights), 1.0)
        self.assertLessEqual(max(heights), site.HILL_HEIGHT + 0.01)
        edge = [heights[j * cols + i] for j in range(rows) for i in range(cols)
                if i in (0, cols - 1) or j in (0, rows - 1)]
        self.assertEqual(max(edge), 0.0)


class DressingOnTheGround(unittest.TestCase):
    def test_each_builder_stands_its_object_on_the_ground_under_nested_parents(self):
        builders = [("tree", {}, 0.0), ("barrier", {}, 0.0), ("sign", {"kind": "limit"}, 0.0),
                    ("gravel_pile", {}, 0.0), ("site_hut", {}, site.HUT[1] / 2), ("tower_crane", {}, 0.0),
                    ("water_point", {}, 0.0), ("cone", {}, 0.01)]
        for what, options, above in builders:
            with self.subTest(what):
                s = Scene("T")
                level = s.obj("level", position=(100, 0, 0))
                group = s.obj("group", parent=level, position=(10, 0, 20))
                # Far off the road, on the hills: 160 m across, 120 m along.
                o = getattr(site, what)(s, "thing", group, 50, 100, **options)
                site.ground(s, [{"points": [(0, 0, 0), (0, 0, 150)], "width": 8.0}], CENTER, SIZE)
                expected = site._grid_height(ground_grid(s), CENTER, SIZE, 160, 120)
                self.assertAlmostEqual(o["position"][1], expected + above, delta=0.002)

    def test_dressing_under_a_turned_parent_is_refused(self):
        s = Scene("T")
        level = s.obj("level", rotation=(0, 30, 0))
        site.tree(s, "tree", level, 60, 60)
        with self.assertRaises(ValueError):
            site.ground(s, [], CENTER, SIZE)
        site._ON_GROUND.clear()
        site._PADS.clear()

    def test_a_sign_of_an_unknown_kind_is_refused(self):
        with self.assertRaises(ValueError):
            site.sign(Scene("T"), "s", None, 0, 0, kind="stop")
        site._ON_GROUND.clear()


class RoadEdges(unittest.TestCase):
    def test_kerbs_and_edge_lines_meet_end_to_end_round_a_bend_and_run_on_past_the_roads_ends(self):
        # Straight, then bending right by 20 then 40 degrees, then straight.
        points = [(0, 0), (0, 10), (3.42, 19.4), (11.08, 25.83), (20, 27)]
        s = Scene("T")
        level = s.obj("level")
        site.road_edges(s, "r", level, points, 8.0)
        parts = {}
        for group in level["children"]:
            for o in group.get("children", []):
                parts.setdefault(o["name"], []).append(o)

        def ends(o):
            (x, _, z), yaw, half = o["position"], math.radians(o["rotation"][1]), o["scale"][2] / 2
            return ((x - math.sin(yaw) * half, z - math.cos(yaw) * half),
                    (x + math.sin(yaw) * half, z + math.cos(yaw) * half))

        for name in ("Kerb", "EdgeLine"):
            for side in ("l", "r"):
                with self.subTest(name=name, side=side):
                    run = [o for o in parts[name] if ("_kerb" if name == "Kerb" else "_edge") + side in o["id"]]
                    self.assertEqual(len(run), len(points) - 1)
                    for a, b in zip(run, run[1:]):
                        (_, a_end), (b_start, _) = ends(a), ends(b)
                        self.assertLess(math.dist(a_end, b_start), 0.01, "%s and %s" % (a["id"], b["id"]))
                    # The first runs on before the road's first point, as the road does.
                    start, _ = ends(run[0])
                    self.assertLess(start[1], -0.9)


    def test_a_junctions_mouth_is_open_and_everything_else_along_both_roads_stays(self):
        s = Scene("T")
        level = s.obj("level", position=(200, 0, 0))
        site.road_edges(s, "main", level, [(0, z) for z in range(0, 101, 10)], 8.0)
        site.road_edges(s, "side", level, [(x, 50) for x in range(0, 41, 10)], 8.0)
        dashes = lambda: [o["id"] for o in level["children"][1]["children"] if o["name"] == "CentreDash"]
        main_dashes = dashes()
        site.clear_junctions(s)
        # Within each road's carriageway (the main road keeps its centre line
        # through the mouth: the side road starts just off it).
        on = {"main": lambda x, z: abs(x) < 3.9 and 0 <= z <= 100,
              "side": lambda x, z: abs(z - 50) < 3.9 and 0.6 <= x <= 40}
        length = {}
        for group in level["children"]:
            road, other = group["id"].split("_")[0], {"main": "side", "side": "main"}
            for o in group["children"]:
                x, _, z = o["position"]
                yaw, half = math.radians(o["rotation"][1]), o["scale"][2] / 2
                for f in (-1, -0.5, 0, 0.5, 1):
                    px, pz = x + math.sin(yaw) * half * f, z + math.cos(yaw) * half * f
                    with self.subTest(o["id"], f=f):
                        self.assertFalse(on[other[road]](px, pz), "left across the other road")
                kind = (road, o["name"], "l" if "_kerbl" in o["id"] or "_edgel" in o["id"] else "r")
                length[kind] = length.get(kind, 0) + o["scale"][2]
        # The main road's far side runs on whole, 2 m past both ends; its near side
        # opens for the side road and its kerbs; so does the side road's start.
        self.assertAlmostEqual(length[("main", "Kerb", "l")], 104, delta=0.01)
        self.assertAlmostEqual(length[("main", "EdgeLine", "l")], 102, delta=0.01)
        self.assertAlmostEqual(length[("main", "Kerb", "r")], 104 - 8, delta=0.3)  # the side road's width
        self.assertGreater(length[("side", "Kerb", "r")], 30)
        self.assertLess(length[("side", "Kerb", "r")], 42 - 3.9)
        self.assertEqual(dashes(), main_dashes, "the main road's centre line runs on")
        site.finish_markings(s)


class LaneMarkings(unittest.TestCase):
    def test_only_the_road_with_patches_on_it_shows_its_markings_with_the_spot(self):
        # A spot square to the road, and one turned with a bending road.
        for yaw in (0, 90, -30):
            with self.subTest(spot_yaw=yaw):
                s = Scene("T")
                level = s.obj("level", position=(200, 0, 0))
                site.road_edges(s, "works", level, [(0, 0), (0, 100)], 8.0)
                site.road_edges(s, "side", level, [(40, 0), (40, 100)], 8.0)
                patches = s.obj("patches", parent=level)
                s.obj("patch", parent=patches, position=(0, 0.03, 50))
                spot = s.obj("spot", parent=level, active=False, position=(3, 0.04, 90), rotation=(0, yaw, 0),
                             scale=(9.66, 0.0258, 9.79))
                s.obj("vehicle", components=[comp("CollideWithRoadPatch", patchParent="patches",
                                                  lastParkingPoint="spot")])
                site.finish_markings(s)
                frames = spot.get("children", [])
                self.assertEqual([[m["id"] for m in f["children"]] for f in frames], [["works_marks"]])
                self.assertIn("side_marks", [c["id"] for c in level["children"]])
                # The frame undoes the spot's scale; the markings, turned back by
                # the spot's heading, keep their place in the level: its origin.
                f, m = frames[0], frames[0]["children"][0]
                for axis in range(3):
                    self.assertAlmostEqual(spot["scale"][axis] * f["scale"][axis], 1.0, places=4)
                self.assertAlmostEqual(m.get("rotation", [0, 0, 0])[1], -yaw, places=3)
                c, sn = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
                x, y, z = m["position"]
                world = (spot["position"][0] + x * c + z * sn, spot["position"][1] + y,
                         spot["position"][2] - x * sn + z * c)
                for axis in range(3):
                    self.assertAlmostEqual(world[axis], 0.0, places=3)


if __name__ == "__main__":
    unittest.main()
