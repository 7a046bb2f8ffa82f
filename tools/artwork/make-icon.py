#!/usr/bin/python3
"""Draws the Standalone app's desktop icon into packaging/hushlet-de-esser.png.

    /usr/bin/python3 tools/artwork/make-icon.py

A 256 x 256 picture in the scene's night colours: a rounded midnight-blue tile,
a full moon with its glow, and a white feather across it. Drawn at 4x and scaled
down for smooth edges; deterministic (no randomness, PNG written without time
stamps), so running it twice gives the same file.
"""

import math
import pathlib

from PIL import Image, ImageDraw, ImageFilter

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
OUTPUT = ROOT / "packaging" / "hushlet-de-esser.png"
SIZE = 256
SCALE = 4


def feather_polygon(cx, cy, length, width, angle):
    """The outline of a feather: a curved vane around a straight shaft."""
    points_top, points_bottom = [], []
    steps = 40
    for i in range(steps + 1):
        t = i / steps
        along = (t - 0.5) * length
        # Widest a third of the way from the tip, narrowing to the quill.
        half = width * 0.5 * math.sin(math.pi * min(1.0, t * 1.15)) * (1.0 - 0.35 * t)
        bend = 0.06 * length * math.sin(math.pi * t)
        points_top.append((along, bend - half))
        points_bottom.append((along, bend + half * 0.8))
    outline = points_top + list(reversed(points_bottom))
    c, s = math.cos(angle), math.sin(angle)
    return [(cx + x * c - y * s, cy + x * s + y * c) for x, y in outline]


def main():
    big = SIZE * SCALE
    image = Image.new("RGBA", (big, big), (0, 0, 0, 0))

    # The tile: a vertical gradient from deep blue to near black, rounded corners.
    tile = Image.new("RGBA", (big, big))
    pixels = tile.load()
    for y in range(big):
        t = y / (big - 1)
        colour = (int(24 + 10 * (1 - t)), int(34 + 16 * (1 - t)), int(68 + 30 * (1 - t)), 255)
        for x in range(big):
            pixels[x, y] = colour
    mask = Image.new("L", (big, big), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, big - 1, big - 1], radius=56 * SCALE, fill=255)
    image.paste(tile, (0, 0), mask)

    # The moon's glow, then the moon.
    moon_centre = (150 * SCALE, 100 * SCALE)
    glow = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    ImageDraw.Draw(glow).ellipse([moon_centre[0] - 92 * SCALE, moon_centre[1] - 92 * SCALE,
                                  moon_centre[0] + 92 * SCALE, moon_centre[1] + 92 * SCALE],
                                 fill=(190, 210, 255, 90))
    glow = glow.filter(ImageFilter.GaussianBlur(28 * SCALE))
    glow_masked = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    glow_masked.paste(glow, (0, 0), mask)
    image = Image.alpha_composite(image, glow_masked)

    draw = ImageDraw.Draw(image)
    r = 52 * SCALE
    draw.ellipse([moon_centre[0] - r, moon_centre[1] - r, moon_centre[0] + r, moon_centre[1] + r],
                 fill=(238, 240, 228, 255))
    for dx, dy, cr in ((-18, -10, 11), (16, 14, 8), (6, -24, 6)):
        cx, cy = moon_centre[0] + dx * SCALE, moon_centre[1] + dy * SCALE
        draw.ellipse([cx - cr * SCALE, cy - cr * SCALE, cx + cr * SCALE, cy + cr * SCALE],
                     fill=(218, 220, 210, 255))

    # The feather with a soft shadow.
    vane = feather_polygon(118 * SCALE, 168 * SCALE, 190 * SCALE, 46 * SCALE, math.radians(-28))
    shadow = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    ImageDraw.Draw(shadow).polygon([(x + 6 * SCALE, y + 8 * SCALE) for x, y in vane], fill=(0, 0, 20, 120))
    shadow = shadow.filter(ImageFilter.GaussianBlur(6 * SCALE))
    image = Image.alpha_composite(image, shadow)

    draw = ImageDraw.Draw(image)
    draw.polygon(vane, fill=(250, 250, 246, 255))
    angle = math.radians(-28)
    c, s = math.cos(angle), math.sin(angle)
    half = 105 * SCALE
    start = (118 * SCALE - half * c, 168 * SCALE - half * s)
    end = (118 * SCALE + half * 0.92 * c, 168 * SCALE + half * 0.92 * s)
    draw.line([start, end], fill=(170, 176, 190, 255), width=3 * SCALE)

    icon = image.resize((SIZE, SIZE), Image.LANCZOS)
    OUTPUT.parent.mkdir(parents=True, exist_ok=True)
    icon.save(OUTPUT, format="PNG", optimize=True)
    print(f"wrote {OUTPUT.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
