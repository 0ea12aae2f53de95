"""The site builders on small scenes of their own: the ground meets sloped roads,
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


class SiteGround(unittest.TestCase):
    def test_the_ground_follows_a_road_up_and_down_its_slopes(self):
        cases = [("level", [(0, 0, 0), (0, 0, 150)]),
                 ("rising", [(0, 0, 0), (0, 6, 100), (0, 6, 150)]),
                 ("bend over a crest", [(-20, 0, 0), (0, 4, 60), (30, 1, 150)])]
        for name, points in cases:
            with self.subTest(name):
                s = Scene("T")
                site.ground(s, [{"points": points, "width": 8.0}], CENTER, SIZE)
                grid = ground_grid(s)
                for (x0, y0, z0), (x1, y1, z1) in zip(points, points[1:]):
                    for k in range(21):
                        t = k / 20
                        x, y, z = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, z0 + (z1 - z0) * t
                        for side in (-4, 0, 4):
                            # Across the road, square to its line.
                            length = math.hypot(x1 - x0, z1 - z0)
                            px, pz = x + side * (z1 - z0) / length, z - side * (x1 - x0) / length
                            g = site._grid_height(grid, CENTER, SIZE, px, pz)
                            msg = "%s at %.1f, %.1f" % (name, px, pz)
                            # Never through the road; on a slope a little under it.
                            self.assertLessEqual(g, y + 0.02, msg)
                            slope = max(abs(b[1] - a[1]) / math.hypot(b[0] - a[0], b[2] - a[2])
                                        for a, b in zip(points, points[1:]))
                            self.assertGreaterEqual(g, y - 1.5 * slope * site.CELL - 0.1, msg)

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
