"""How the level builder lays a road's centre line: climbs that ease in and
out, and side roads that leave only where the road is level.
python3 tests/levels/road_path_test.py"""
import math
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "scenes"))
import gameplay  # noqa: E402


def grades(path):
    return [round((b[1] - a[1]) / math.hypot(b[0] - a[0], b[2] - a[2]), 6)
            for a, b in zip(path.points, path.points[1:])]


class Climb(unittest.TestCase):
    def test_a_climb_rises_as_asked_its_grade_changing_by_a_third_of_the_steepest_at_each_step(self):
        for length, rise in ((120, 4), (80, -3)):
            with self.subTest(rise=rise):
                p = gameplay.Path().line(20).climb(length, rise).line(20)
                self.assertAlmostEqual(p.points[-1][1], rise, places=6)
                g = grades(p)
                steepest = max(abs(v) for v in g)
                self.assertAlmostEqual(steepest, 1.5 * abs(rise) / length, places=6)
                self.assertLessEqual(steepest, gameplay.MAX_GRADE)
                for a, b in zip(g, g[1:]):
                    self.assertLessEqual(abs(b - a), steepest / 3 + 1e-6)


class Fork(unittest.TestCase):
    def test_a_side_road_leaves_a_level_stretch_at_its_height_and_turned_as_asked(self):
        p = gameplay.Path(0, 0, 2.0).line(100)
        side = p.fork(50, 90)
        self.assertEqual(side.points[0], (0.0, 2.0, 50.0))
        self.assertAlmostEqual(side.heading, 90.0)

    def test_a_side_road_is_refused_on_a_climb_and_just_short_of_one(self):
        for at in (70, 56):
            with self.subTest(at=at):
                p = gameplay.Path().line(60).climb(60, 2)
                with self.assertRaises(ValueError):
                    p.fork(at, 90)


if __name__ == "__main__":
    unittest.main()
