#!/usr/bin/env python3
"""Draws the application icon: a road running to the horizon, a road roller on
it and a traffic cone beside it, on a rounded square.

Writes data/icons/roadworks.svg and the PNG renders (64, 128, 256 px) from one
list of shapes, with a small anti-aliased rasteriser of its own, so that the
renders need nothing beyond the standard library.

    python3 scripts/icon.py            # rewrite the files
    python3 scripts/icon.py --check    # exit 1 when a committed file is stale
"""
import math
import os
import struct
import sys
import zlib

APP_ID = "io.github.roadworks.Roadworks"
SIZES = (64, 128, 256)
UNITS = 256.0  # drawing units across the icon
CORNER = 44.0  # rounded-square corner radius, units
SUBROWS = 4  # vertical samples per pixel; horizontal coverage is exact

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "data", "icons")


def circle(cx, cy, r, steps=96):
    return [(cx + r * math.cos(2 * math.pi * i / steps), cy + r * math.sin(2 * math.pi * i / steps))
            for i in range(steps)]


def rounded_rect(x0, y0, x1, y1, r, steps=24):
    pts = []
    for cx, cy, a0 in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180)):
        for i in range(steps + 1):
            a = math.radians(a0 + 90.0 * i / steps)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def road_dashes():
    """Centre-line dashes, shorter and narrower towards the horizon."""
    horizon, bottom = 112.0, 256.0
    dashes = []
    for t0, t1 in ((0.08, 0.16), (0.26, 0.40), (0.54, 0.74), (0.90, 1.12)):
        y0, y1 = horizon + (bottom - horizon) * t0, horizon + (bottom - horizon) * t1
        w0, w1 = 1.5 + 6 * t0, 1.5 + 6 * t1
        dashes.append(("poly", [(128 - w0, y0), (128 + w0, y0), (128 + w1, y1), (128 - w1, y1)], "#f4f1e6"))
    return dashes


def shapes():
    """(kind, geometry, colour) in painting order; kind is "poly" or "circle"."""
    s = [
        ("poly", rect(0, 0, 256, 112), "#86cdf2"),  # sky
        ("circle", (200, 54, 20), "#ffd84a"),  # sun
        ("poly", rect(0, 112, 256, 256), "#58a63c"),  # grass
        ("poly", [(116, 112), (140, 112), (236, 256), (20, 256)], "#4b5059"),  # road
        ("poly", [(116, 112), (120, 112), (34, 256), (20, 256)], "#d9d4c3"),  # left verge line
        ("poly", [(136, 112), (140, 112), (236, 256), (222, 256)], "#d9d4c3"),  # right verge line
    ]
    s += road_dashes()
    # Road roller, side view, facing left: drum at the front, cab above the rear wheel.
    s += [
        ("poly", rect(58, 150, 150, 200), "#f2b320"),  # body
        ("poly", rect(96, 102, 146, 152), "#f2b320"),  # cab
        ("poly", rect(104, 110, 138, 140), "#bfe6fa"),  # cab window
        ("poly", rect(90, 96, 152, 104), "#3a3d44"),  # roof
        ("poly", rect(54, 160, 66, 196), "#3a3d44"),  # drum frame
        ("circle", (60, 200, 34), "#3a3d44"),  # drum
        ("circle", (60, 200, 22), "#7d838c"),
        ("circle", (60, 200, 8), "#3a3d44"),
        ("circle", (134, 208, 24), "#3a3d44"),  # rear wheel
        ("circle", (134, 208, 10), "#7d838c"),
        ("poly", rect(70, 136, 80, 152), "#3a3d44"),  # exhaust
    ]
    # Traffic cone, front right.
    s += [
        ("poly", [(184, 236), (236, 236), (236, 248), (184, 248)], "#c8470f"),  # base
        ("poly", [(203, 148), (217, 148), (230, 238), (190, 238)], "#ff6a1a"),  # body
        ("poly", [(199, 176), (221, 176), (224.5, 200), (195.5, 200)], "#f7f7f2"),  # reflective band
    ]
    return s


def polygon_of(kind, geometry):
    return circle(*geometry) if kind == "circle" else geometry


def parse_colour(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) / 255.0 for i in (1, 3, 5))


def coverage(points, size):
    """Fraction of each pixel inside the polygon (even-odd), row-major."""
    k = size / UNITS
    pts = [(x * k, y * k) for x, y in points]
    edges = [(pts[i], pts[(i + 1) % len(pts)]) for i in range(len(pts))]
    edges = [(a, b) if a[1] <= b[1] else (b, a) for a, b in edges if a[1] != b[1]]
    cov = [0.0] * (size * size)
    ymin = max(0, int(math.floor(min(p[1] for p in pts))))
    ymax = min(size, int(math.ceil(max(p[1] for p in pts))))
    weight = 1.0 / SUBROWS
    for row in range(ymin, ymax):
        base = row * size
        for sub in range(SUBROWS):
            y = row + (sub + 0.5) / SUBROWS
            xs = sorted(a[0] + (y - a[1]) * (b[0] - a[0]) / (b[1] - a[1]) for a, b in edges if a[1] <= y < b[1])
            for i in range(0, len(xs) - 1, 2):
                x0, x1 = max(0.0, xs[i]), min(float(size), xs[i + 1])
                if x1 <= x0:
                    continue
                c0, c1 = int(x0), int(x1)
                if c0 == c1:
                    cov[base + c0] += (x1 - x0) * weight
                    continue
                cov[base + c0] += (c0 + 1 - x0) * weight
                for c in range(c0 + 1, c1):
                    cov[base + c] += weight
                if c1 < size:
                    cov[base + c1] += (x1 - c1) * weight
    return cov


def render(size):
    """Straight-alpha RGBA8 bytes of the icon at `size` pixels."""
    rgb = [(0.0, 0.0, 0.0)] * (size * size)
    for kind, geometry, colour in shapes():
        c = parse_colour(colour)
        for i, a in enumerate(coverage(polygon_of(kind, geometry), size)):
            if a > 0:
                a = min(a, 1.0)
                r, g, b = rgb[i]
                rgb[i] = (r + (c[0] - r) * a, g + (c[1] - g) * a, b + (c[2] - b) * a)
    mask = coverage(rounded_rect(0, 0, UNITS, UNITS, CORNER), size)
    out = bytearray()
    for (r, g, b), a in zip(rgb, mask):
        out += bytes((round(r * 255), round(g * 255), round(b * 255), round(min(a, 1.0) * 255)))
    return bytes(out)


def png(size, rgba):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    stride = size * 4
    raw = b"".join(b"\0" + rgba[y * stride:(y + 1) * stride] for y in range(size))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def png_pixels(data):
    """(size, RGBA bytes) of a PNG written by png(); None for anything else."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, idat, size = 8, b"", None
    while pos + 8 <= len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            w, h, depth, colour_type = struct.unpack(">IIBB", body[:10])
            if w != h or depth != 8 or colour_type != 6:
                return None
            size = w
        elif tag == b"IDAT":
            idat += body
        pos += 12 + length
    if size is None:
        return None
    raw = zlib.decompress(idat)
    stride = size * 4 + 1
    if any(raw[y * stride] != 0 for y in range(size)):
        return None
    return size, b"".join(raw[y * stride + 1:(y + 1) * stride] for y in range(size))


def svg():
    def path(points):
        return "M" + " L".join("%.2f %.2f" % p for p in points) + " Z"

    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
        '  <title>Roadworks</title>',
        '  <clipPath id="icon"><rect width="256" height="256" rx="%g"/></clipPath>' % CORNER,
        '  <g clip-path="url(#icon)">',
    ]
    for kind, geometry, colour in shapes():
        if kind == "circle":
            lines.append('    <circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (*geometry, colour))
        else:
            lines.append('    <path d="%s" fill="%s"/>' % (path(geometry), colour))
    lines += ["  </g>", "</svg>", ""]
    return "\n".join(lines)


def outputs():
    """(path, bytes) of every file the script writes."""
    files = [(os.path.join(OUT_DIR, "scalable", APP_ID + ".svg"), svg().encode())]
    for size in SIZES:
        files.append((os.path.join(OUT_DIR, "%dx%d" % (size, size), APP_ID + ".png"), png(size, render(size))))
    return files


def same(path, data):
    try:
        with open(path, "rb") as f:
            old = f.read()
    except OSError:
        return False
    if path.endswith(".png"):
        # Pixels, not bytes: another zlib may compress the same rows differently.
        return png_pixels(old) is not None and png_pixels(old) == png_pixels(data)
    return old == data


def main(argv):
    check = "--check" in argv[1:]
    stale = []
    for path, data in outputs():
        if same(path, data):
            continue
        if check:
            stale.append(os.path.relpath(path, ROOT))
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print("wrote", os.path.relpath(path, ROOT))
    if stale:
        print("icon: stale, rerun scripts/icon.py:", " ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
