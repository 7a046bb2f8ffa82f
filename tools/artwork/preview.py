#!/usr/bin/python3
"""Shows how the scene art looks in the editor, as PNGs in a temporary folder:

    /usr/bin/python3 tools/artwork/preview.py [--out /tmp/hushlet-preview]

Writes, at 1x and 2x: the backdrop alone ("rest"), the backdrop with the glow fully
faded in, the plate faded in and the feather lifted to the last animation step
("active"), every feather step side by side ("steps"), a header/footer mock-up so the
artwork can be judged with the editor's bars ("editor"), and a 3x zoom of the moon and
of the sill. The feather motion is the one the feather view uses: ease-out lift by
62 px, 8 px to the right, shrink to 90 %, a turn of -14 degrees with a small wobble,
all about the pivot (477.33, 476.42) in editor coordinates.
"""

import argparse
import math
import os

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.normpath(os.path.join(HERE, "..", "..", "resources"))
SCENE_TOP = 40
GLOW_AREA = (462, 146, 116, 112)
FEATHER_AREA = (424, 372, 118, 136)
PIVOT = (477.33, 476.42)
STEPS = 24


def sprite(name, scale):
    rgb = Image.open(os.path.join(RESOURCES, f"{name}@{scale}x.jpg")).convert("RGB")
    mask = Image.open(os.path.join(RESOURCES, f"{name}-alpha@{scale}x.png")).convert("L")
    assert rgb.size == mask.size, name
    out = rgb.copy()
    out.putalpha(mask)
    return out


def feather_transform(step):
    """Editor-space affine (a, b, c, d, e, f) of the feather at an animation step:
    x' = a x + b y + c, y' = d x + e y + f."""
    t = step / (STEPS - 1)
    e = 1.0 - (1.0 - t) ** 2
    angle = math.radians(6.0 * t * math.sin(2.0 * math.pi * t) - 14.0 * e)
    k = 1.0 - 0.1 * e
    ca, sa = math.cos(angle) * k, math.sin(angle) * k
    px, py = PIVOT
    tx, ty = px + 8.0 * e, py - 62.0 * e
    return (ca, -sa, tx - ca * px + sa * py, sa, ca, ty - sa * px - ca * py)


def draw_feather(canvas, scale, step, opacity_plate=None):
    """Draws plate and moved feather into an editor-sized canvas (at scale),
    clipped to the feather view's box as the view itself is."""
    x, y, w, h = FEATHER_AREA
    view = canvas.crop((x * scale, y * scale, (x + w) * scale, (y + h) * scale)).convert("RGBA")
    if step > 0:
        plate = sprite("plate", scale)
        op = min(step / 3.0, 1.0) if opacity_plate is None else opacity_plate
        plate.putalpha(plate.getchannel("A").point(lambda v: round(v * op)))
        view.alpha_composite(plate)
        a, b, c, d, e, f = feather_transform(step)
        # sprite pixel -> view pixel; PIL wants the inverse (view pixel -> sprite pixel)
        m = np.array([[a, b, c], [d, e, f], [0, 0, 1]])
        to_editor = np.array([[1 / scale, 0, x], [0, 1 / scale, y], [0, 0, 1]])
        to_view = np.array([[scale, 0, -x * scale], [0, scale, -y * scale], [0, 0, 1]])
        inv = np.linalg.inv(to_view @ m @ to_editor)
        moved = sprite("feather", scale).transform(
            view.size, Image.AFFINE, tuple(inv[:2].ravel()), resample=Image.BICUBIC)
        view.alpha_composite(moved)
    canvas.paste(view.convert("RGB"), (x * scale, y * scale))


def editor_canvas(scale, glow=0.0, step=0, bars=False):
    canvas = Image.new("RGB", (960 * scale, 600 * scale), (0, 0, 0))
    canvas.paste(Image.open(os.path.join(RESOURCES, f"scene@{scale}x.jpg")).convert("RGB"),
                 (0, SCENE_TOP * scale))
    if glow > 0:
        g = sprite("glow", scale)
        g.putalpha(g.getchannel("A").point(lambda v: round(v * glow)))
        x, y = GLOW_AREA[0] * scale, GLOW_AREA[1] * scale
        region = canvas.crop((x, y, x + g.width, y + g.height)).convert("RGBA")
        region.alpha_composite(g)
        canvas.paste(region.convert("RGB"), (x, y))
    draw_feather(canvas, scale, step)
    if bars:
        bar = Image.new("RGB", (960 * scale, 40 * scale), (14, 16, 18))
        canvas.paste(bar, (0, 0))
        canvas.paste(bar.resize((960 * scale, 56 * scale)), (0, 544 * scale))
        mark = Image.open(os.path.join(RESOURCES, "tarnby-wordmark-white.png")).convert("RGBA")
        mark = mark.resize((round(10 * scale * mark.width / mark.height), 10 * scale), Image.LANCZOS)
        region = canvas.crop((24 * scale, 8 * scale, 24 * scale + mark.width, 18 * scale)).convert("RGBA")
        region.alpha_composite(mark)
        canvas.paste(region.convert("RGB"), (24 * scale, 8 * scale))
    return canvas


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default="/tmp/hushlet-preview")
    out = parser.parse_args().out
    os.makedirs(out, exist_ok=True)
    for scale in (1, 2):
        editor_canvas(scale).save(os.path.join(out, f"rest@{scale}x.png"))
        active = editor_canvas(scale, glow=1.0, step=STEPS - 1)
        active.save(os.path.join(out, f"active@{scale}x.png"))
        editor_canvas(scale, glow=1.0, step=STEPS - 1, bars=True).save(os.path.join(out, f"editor@{scale}x.png"))
        x, y, w, h = FEATHER_AREA
        strip = Image.new("RGB", (w * scale * 8, h * scale * 3))
        for s in range(STEPS):
            c = editor_canvas(scale, glow=0.0, step=s)
            strip.paste(c.crop((x * scale, y * scale, (x + w) * scale, (y + h) * scale)),
                        ((s % 8) * w * scale, (s // 8) * h * scale))
        strip.save(os.path.join(out, f"steps@{scale}x.png"))
    for glow in (0.0, 1.0):
        moon = editor_canvas(2, glow=glow).crop((430 * 2, 120 * 2, 610 * 2, 280 * 2))
        moon.resize((moon.width * 3 // 2, moon.height * 3 // 2), Image.LANCZOS).save(
            os.path.join(out, f"zoom-moon-glow{glow:.0f}.png"))
    sill = editor_canvas(2).crop((400 * 2, 420 * 2, 570 * 2, 520 * 2))
    sill.resize((sill.width * 3 // 2, sill.height * 3 // 2), Image.LANCZOS).save(os.path.join(out, "zoom-sill.png"))
    mark = Image.open(os.path.join(RESOURCES, "tarnby-wordmark-white.png")).convert("RGBA")
    bg = Image.new("RGBA", mark.size, (20, 24, 28, 255))
    bg.alpha_composite(mark)
    bg.convert("RGB").save(os.path.join(out, "wordmark.png"))
    print(out)


if __name__ == "__main__":
    main()
