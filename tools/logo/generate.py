#!/usr/bin/python3
"""Draws the product logotype and writes it as SVG path data into
scene/LogoArtwork.cpp: the lettering "HUSHLET", its accent mark and the swash.

The lettering starts from the DM Sans Bold outlines of the word (installed by
`npm ci`; the font itself is never committed) and reshapes them into a logotype:
open tracking with the L and E drawn closer, an extended E whose middle bar is a
short stub with the accent mark flying off its end, and the S, the sound a
de-esser softens, sliced by three fine horizontal cuts. The result is fitted into
the artwork box the logo view expects (x 65.54 ... 295.31, y 4.1 ... 39.81, ten
closed outlines). The swash is a thin band under the word, computed from its
thickness profile. Deterministic: the same font gives the same file.

Usage: /usr/bin/python3 tools/logo/generate.py   (needs python3-fonttools and
python3-shapely, see tools/setup.sh)
"""

import math
import pathlib
import sys

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont
from shapely.geometry import Polygon, box
from shapely.ops import unary_union
from shapely import affinity

ROOT = pathlib.Path(__file__).resolve().parents[2]
FONT = ROOT / "node_modules/@expo-google-fonts/dm-sans/700Bold/DMSans_700Bold.ttf"
OUT = ROOT / "scene/LogoArtwork.cpp"

WORD = "HUSHLET"
LEFT, RIGHT, TOP, BOTTOM = 65.54, 295.31, 4.1, 39.81
MARK_BOX = (246.7, 12.27, 254.2, 21.14)
CURVE_STEPS = 24
E_STEM_RIGHT = 204
E_BAR = (303, 408)
STUB_GAP = 1.2  # artwork units between the stub and the mark


class PolygonPen(BasePen):
    """Collects a glyph's contours as flattened point lists (font units, y up)."""

    def __init__(self, glyphSet):
        super().__init__(glyphSet)
        self.contours = []
        self.current = []

    def _moveTo(self, p):
        self.current = [p]

    def _lineTo(self, p):
        self.current.append(p)

    def _qCurveToOne(self, p1, p2):
        p0 = self.current[-1]
        for i in range(1, CURVE_STEPS + 1):
            t = i / CURVE_STEPS
            a, b, c = (1 - t) ** 2, 2 * (1 - t) * t, t * t
            self.current.append((a * p0[0] + b * p1[0] + c * p2[0], a * p0[1] + b * p1[1] + c * p2[1]))

    def _curveToOne(self, p1, p2, p3):
        p0 = self.current[-1]
        for i in range(1, CURVE_STEPS + 1):
            t = i / CURVE_STEPS
            a, b, c, d = (1 - t) ** 3, 3 * (1 - t) ** 2 * t, 3 * (1 - t) * t * t, t ** 3
            self.current.append(tuple(a * p0[k] + b * p1[k] + c * p2[k] + d * p3[k] for k in range(2)))

    def _closePath(self):
        if len(self.current) > 2:
            self.contours.append(self.current)
        self.current = []

    _endPath = _closePath


def glyph_shape(glyph_set, name):
    pen = PolygonPen(glyph_set)
    glyph_set[name].draw(pen)
    # Overlapping contours (the H's stems and bar) become one outline.
    return unary_union([Polygon(c).buffer(0) for c in pen.contours])


def reshape_e(shape):
    """An extended E without its middle bar; lettering() gives it back as a stub
    that stops just short of the accent mark."""
    without_bar = shape.difference(box(E_STEM_RIGHT, E_BAR[0] - 1, 600, E_BAR[1] + 1))
    # The arms reach a little further than the typeface's, for a wider counter.
    return unary_union([without_bar, box(520, 0, 620, 109), box(520, 591, 620, 700)])


def slice_s(shape):
    """The S cut by three fine horizontal slits through its middle: where the
    upper bowl turns into the spine, the spine itself, and where the spine turns
    into the lower bowl. Each crosses a single stroke, so the S falls into four
    pieces: the two bowls and two slivers of the spine."""
    cuts = [box(-100, y - 15, 700, y + 15) for y in (468, 356, 244)]
    return shape.difference(unary_union(cuts))


def lettering():
    font = TTFont(str(FONT))
    glyph_set = font.getGlyphSet()
    cmap = font.getBestCmap()
    shapes = []
    for ch in WORD:
        name = cmap[ord(ch)]
        shape = glyph_shape(glyph_set, name)
        if ch == "E":
            shape = reshape_e(shape)
        if ch == "S":
            shape = slice_s(shape)
        shapes.append(shape)

    # Spacing in font units between the letters' ink: open and even, with the
    # L and E drawn closer (the L's open corner reads as space) and the T's arm
    # tucked towards the E.
    gaps = [195, 195, 195, 195, 40, 115]
    x = 0.0
    placed = []
    e_shift = 0.0
    for i, shape in enumerate(shapes):
        minx = shape.bounds[0]
        placed.append(affinity.translate(shape, x - minx, 0))
        if WORD[i] == "E":
            e_shift = x - minx
        x += shape.bounds[2] - minx
        if i < len(gaps):
            x += gaps[i]

    minx, miny, maxx, maxy = unary_union(placed).bounds
    sx = (RIGHT - LEFT) / (maxx - minx)
    sy = (BOTTOM - TOP) / (maxy - miny)

    # The E's middle bar as a stub that ends just before the mark.
    stub_end = minx + (MARK_BOX[0] - STUB_GAP - LEFT) / sx
    e = WORD.index("E")
    placed[e] = unary_union([placed[e], box(e_shift + E_STEM_RIGHT - 1, E_BAR[0], stub_end, E_BAR[1])])
    word = unary_union(placed)
    pieces = []
    for geom in word.geoms:
        g = affinity.translate(geom, -minx, -maxy)
        g = affinity.scale(g, sx, -sy, origin=(0, 0))
        g = affinity.translate(g, LEFT, TOP)
        pieces.append(g.simplify(0.002))
    pieces.sort(key=lambda p: (round(p.bounds[0], 3), p.bounds[1]))
    return pieces


def mark():
    """A teardrop, its round end up and to the right and its tip pointing back
    at the E's stub: 47 vertices, the tip and 23 mirrored pairs around it."""
    points = []
    for i in range(47):
        t = 2 * math.pi * i / 47
        points.append((math.sin(t) * math.sin(t / 2) ** 1.6, -math.cos(t)))
    drop = affinity.rotate(Polygon(points), -140, origin=(0, 0))
    x0, y0, x1, y1 = drop.bounds
    bx0, by0, bx1, by1 = MARK_BOX
    drop = affinity.translate(drop, -x0, -y0)
    drop = affinity.scale(drop, (bx1 - bx0) / (x1 - x0), (by1 - by0) / (y1 - y0), origin=(0, 0))
    return affinity.translate(drop, bx0, by0)


def swash():
    """A thin band under the word: 49 stations, straight for two thirds, then
    rising to the right; thickness 1.5 sin(pi u)^0.7 (0 at both ends)."""
    x0, x1 = 69.54, 301.31
    top, bottom = [], []
    for j in range(49):
        u = j / 48
        x = x0 + (x1 - x0) * u
        v = max(0.0, (u - 2 / 3) * 3)
        centre = 45.0 - 4.0 * v * v
        thickness = 1.5 * math.sin(math.pi * u) ** 0.7 if 0 < j < 48 else 0.0
        top.append((x, centre - thickness / 2))
        bottom.append((x, centre + thickness / 2))
    # 49 on the top edge, back through 48 on the bottom edge: 97 vertices.
    return top + bottom[-2::-1]


def fmt(v):
    s = f"{v:.3f}".rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


def svg(points):
    head, *rest = points
    return "M" + fmt(head[0]) + " " + fmt(head[1]) + "".join(" L" + fmt(x) + " " + fmt(y) for x, y in rest) + " Z"


def main():
    if not FONT.exists():
        sys.exit(f"missing {FONT}: run npm ci first")
    pieces = lettering()
    assert len(pieces) == 10, f"{len(pieces)} outlines"
    assert all(len(p.interiors) == 0 for p in pieces)
    letters = " ".join(svg(list(p.exterior.coords)[:-1]) for p in pieces)
    m = list(mark().exterior.coords)[:-1]
    assert len(m) == 47, len(m)
    s = swash()
    assert len(s) == 97, len(s)

    def literal(text):
        lines = []
        while text:
            cut = text.find(" ", 110)
            cut = len(text) if cut < 0 else cut
            lines.append(text[:cut].strip())
            text = text[cut:]
        return "\n".join(f'    "{line} "' for line in lines)

    OUT.write_text(
        "// Generated by tools/logo/generate.py from the DM Sans Bold outlines; do not edit.\n"
        '#include "scene/LogoArtwork.h"\n\n'
        "namespace motion::logo\n{\n\n"
        f"const char* const letters =\n{literal(letters)};\n\n"
        f"const char* const mark =\n{literal(svg(m))};\n\n"
        f"const char* const swash =\n{literal(svg(s))};\n\n"
        "} // namespace motion::logo\n")
    print("wrote", OUT)


if __name__ == "__main__":
    main()
