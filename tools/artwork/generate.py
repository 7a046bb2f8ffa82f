#!/usr/bin/python3
"""Draws the editor's scene artwork and the maker's wordmark into resources/.

Regenerate everything with one command, from the repository root:

    /usr/bin/python3 tools/artwork/generate.py

It needs Debian's python3-pil, python3-numpy and python3-scipy (tools/setup.sh
installs them). The output is deterministic: fixed seeds, no time stamps, our own
PNG writer, so running it twice gives byte-identical files.

What it draws: a dark room wall with an open casement window at night, a full moon
among clouds above a misty forest, a sheer curtain on the left and a white feather
lying on the stone sill. Everything is rendered once at 2x (1920 x 1008) in floating
point and the 1x files are the 2x picture averaged over 2 x 2 blocks, so both line up
exactly. The three sprites are cut from the same renderings:
  glow    - the moon and its halo rendered brighter, mask = the halo's falloff;
  plate   - the sill patch without the feather and its shadow, soft-edged mask;
  feather - the sill with the feather, mask = the feather's own coverage.

All geometry below is in 1x picture units (editor y minus 40, because the scene band
starts under the 40 px header of the 960 x 600 editor canvas).
"""

import argparse
import os
import struct
import zlib

import numpy as np
from PIL import Image, ImageDraw
from scipy import ndimage

S = 2                       # render scale: everything is drawn at 2x
W1, H1 = 960, 504           # 1x picture size
W, H = W1 * S, H1 * S
SCENE_TOP = 40              # editor y of the picture's top row

# Where the editor places the sprites (editor coordinates x, y, w, h). The animated
# views draw them exactly there, so the artwork has to put the moon and the feather
# inside these boxes.
GLOW_AREA = (462, 146, 116, 112)
FEATHER_AREA = (424, 372, 118, 136)         # the plate shares it
FEATHER_PIVOT_EDITOR = (477.33, 476.42)     # the feather view lifts and turns about this

# The moon sits in the middle of the glow box, small enough that its halo fades out
# before the box's edges.
MOON = (520.0, 200.0 - SCENE_TOP)
MOON_R = 21.0
GLOW_REACH = 53.0           # the glow mask is 0 beyond this radius

PIVOT = (FEATHER_PIVOT_EDITOR[0], FEATHER_PIVOT_EDITOR[1] - SCENE_TOP)

# Perspective of the window: the wall opening (front plane) and where the frame sits
# (back plane) share one vanishing point at eye level, a little below the moon.
VP = (492.0, 236.0)
FRONT = (322.0, 42.0, 678.0, 446.0)         # left, top, right, bottom of the wall opening
SILL_BACK_Y = 414.0                         # the frame stands on the sill here
SILL_FRONT_Y = 452.0                        # the sill's rounded front edge
SILL_FACE_Y = 466.0                         # bottom of the sill's front face
SILL_X = (306.0, 694.0)                     # the sill projects a little past the opening

MOON_TINT = np.array([0.80, 0.93, 0.97])    # cool light, close to the editor's mint accent


# ----------------------------------------------------------------------------- helpers

def lerp(a, b, t):
    return a + (b - a) * t


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def colour(rgb):
    return np.asarray(rgb, dtype=np.float64).reshape(1, 1, 3)


def over(dst, src_rgb, alpha):
    """Alpha-composites src over dst in place; alpha is a 2-D coverage map."""
    a = alpha[..., None]
    dst *= 1.0 - a
    dst += src_rgb * a


def sample_grid(x0=0.0, y0=0.0, w=W1, h=H1):
    """Coordinates (1x units) of the 2x pixel centres of a box."""
    xs = x0 + (np.arange(int(round(w * S))) + 0.5) / S
    ys = y0 + (np.arange(int(round(h * S))) + 0.5) / S
    return np.meshgrid(xs, ys)


def value_noise(rng, h, w, cell_y, cell_x):
    """Smooth noise in -1..1 at full resolution: a random lattice, cubic-interpolated.
    Every sample is unique (no tiles), and the lattice spacing sets the feature size."""
    gh = int(np.ceil(h / cell_y)) + 4
    gw = int(np.ceil(w / cell_x)) + 4
    lattice = rng.random((gh, gw)) * 2.0 - 1.0
    up = ndimage.zoom(lattice, (cell_y, cell_x), order=3, mode="mirror", prefilter=False)
    oy, ox = int(cell_y), int(cell_x)
    return up[oy:oy + h, ox:ox + w]


def fbm(rng, h, w, cell, octaves, aspect=1.0, gain=0.5):
    """Sum of noise octaves, cell in 2x pixels, aspect = horizontal stretch."""
    total = np.zeros((h, w))
    amp = 1.0
    for _ in range(octaves):
        total += amp * value_noise(rng, h, w, max(cell, 1.0), max(cell * aspect, 1.0))
        amp *= gain
        cell /= 2.0
    # scale to a standard deviation of 0.5, so thresholds read the same at any size
    total -= total.mean()
    return total * (0.5 / max(total.std(), 1e-9))


def noise_1d(rng, n, cell):
    lattice = rng.random(int(np.ceil(n / cell)) + 4) * 2.0 - 1.0
    up = ndimage.zoom(lattice, cell, order=3, mode="mirror", prefilter=False)
    return up[int(cell):int(cell) + n]


def polygon_mask(points, supersample=4):
    """Anti-aliased coverage (2x grid) of a polygon given in 1x units."""
    pts = np.asarray(points, dtype=np.float64) * S
    x0 = max(int(np.floor(pts[:, 0].min())) - 1, 0)
    y0 = max(int(np.floor(pts[:, 1].min())) - 1, 0)
    x1 = min(int(np.ceil(pts[:, 0].max())) + 1, W)
    y1 = min(int(np.ceil(pts[:, 1].max())) + 1, H)
    out = np.zeros((H, W))
    if x1 <= x0 or y1 <= y0:
        return out
    k = supersample
    img = Image.new("L", ((x1 - x0) * k, (y1 - y0) * k), 0)
    ImageDraw.Draw(img).polygon([((x - x0) * k, (y - y0) * k) for x, y in pts], fill=255)
    a = np.asarray(img, dtype=np.float64) / 255.0
    a = a.reshape(y1 - y0, k, x1 - x0, k).mean(axis=(1, 3))
    out[y0:y1, x0:x1] = a
    return out


def back_plane(x, y):
    """Projects a point of the wall opening onto the plane where the frame stands."""
    f = (FRONT[3] - SILL_BACK_Y) / (FRONT[3] - VP[1])
    return (lerp(x, VP[0], f), lerp(y, VP[1], f))


def frame_rect():
    l, t = back_plane(FRONT[0], FRONT[1])
    r, b = back_plane(FRONT[2], FRONT[3])
    return l, t, r, b


# ----------------------------------------------------------------------------- sky

def moon_light(X, Y):
    """How much moonlight scatters at a point of the sky (halo, used for clouds too)."""
    r = np.hypot(X - MOON[0], Y - MOON[1])
    return (0.42 * np.exp(-np.maximum(r - MOON_R, 0.0) / 8.0)
            + 0.22 * np.exp(-r / 32.0)
            + 0.10 * np.exp(-r / 110.0)
            + 0.05 * np.exp(-r / 320.0)), r


def glow_boost(r):
    """Extra halo of the bright (glowing) rendering; zero beyond the glow mask."""
    near = 0.24 * np.exp(-np.maximum(r - MOON_R, 0.0) / 13.0) + 0.20 * np.exp(-r / 30.0)
    return near * (1.0 - smoothstep(GLOW_REACH - 22.0, GLOW_REACH - 1.0, r))


def sky(X, Y, rng, boost):
    """Night sky: dark at the zenith, paler towards the horizon, lit around the moon."""
    t = np.clip((Y - 30.0) / (VP[1] + 20.0 - 30.0), 0.0, 1.0) ** 1.5
    img = lerp(colour([0.016, 0.028, 0.050]), colour([0.085, 0.125, 0.145]), t[..., None])
    light, r = moon_light(X, Y)
    img += (light * 0.75)[..., None] * MOON_TINT
    if boost:
        img += (glow_boost(r) * boost * 0.9)[..., None] * MOON_TINT
    # a sparse few faint stars in the darker sky, away from the moon's glare
    star_field = rng.random(X.shape)
    stars = (star_field > 0.99965) * smoothstep(60.0, 120.0, r) * (1.0 - t)
    stars = ndimage.gaussian_filter(stars.astype(np.float64), 0.7) * 2.2
    img += stars[..., None] * colour([0.8, 0.88, 1.0])
    return img, r


def moon(img, X, Y, r, rng, boost):
    """The full moon: limb darkening, faint maria, a crisp anti-aliased rim."""
    cover = np.clip((MOON_R - r) * S + 0.5, 0.0, 1.0)
    inside = np.clip(r / MOON_R, 0.0, 1.0)
    limb = np.sqrt(np.clip(1.0 - inside ** 2, 0.0, 1.0)) ** 0.35
    maria = fbm(rng, H, W, 26.0, 4)
    maria = 1.0 - 0.15 * smoothstep(0.0, 0.8, maria) - 0.02 * fbm(rng, H, W, 4.0, 2)
    tone = (0.70 + 0.12 * limb) * maria * (1.0 + 0.12 * boost)
    disc = tone[..., None] * colour([0.99, 0.98, 0.93])
    over(img, disc, cover)


def clouds(img, X, Y, r, rng, boost):
    """Layered, horizontally stretched clouds, lit from behind near the moon: thin
    parts and edges catch more light (silver lining), thick cores stay dark."""
    base = fbm(rng, H, W, 110.0, 6, aspect=3.4, gain=0.55)
    detail = fbm(rng, H, W, 22.0, 4, aspect=2.2)
    band = smoothstep(60.0, 120.0, Y) * (1.0 - smoothstep(205.0, 250.0, Y))
    dens = smoothstep(-0.30, 0.60, base + 0.35 * detail - 0.9 * (1.0 - band))
    dens *= band
    # keep the moon's face mostly clear, only a thin veil crosses it
    veil = 1.0 - 0.80 * (1.0 - smoothstep(MOON_R - 2.0, MOON_R + 14.0, r))
    alpha = np.clip(dens * 0.92 * veil, 0.0, 1.0)
    # clouds scatter the moonlight further out than the clear sky does
    light = 0.75 * np.exp(-np.maximum(r - MOON_R, 0.0) / 45.0) + 0.22 * np.exp(-r / 190.0)
    if boost:
        light = light + glow_boost(r) * boost * 0.7 * smoothstep(MOON_R - 1.0, MOON_R + 4.0, r)
    thin = 1.0 - dens
    lit = light * (0.30 + 1.2 * thin ** 2)
    # a little moonlight reaches every cloud: they read as grey shapes on the sky
    grey = 0.045 + 0.05 * smoothstep(0.9, 0.2, dens) + 0.02 * detail
    cloud_rgb = (grey[..., None] * colour([0.85, 0.95, 1.0])
                 + (lit * 0.95)[..., None] * MOON_TINT)
    over(img, cloud_rgb, alpha)
    # light scattered in front of everything close to the moon
    img += (0.07 * np.exp(-np.maximum(r - MOON_R, 0.0) / 10.0))[..., None] * MOON_TINT


# ----------------------------------------------------------------------------- forest

def tree_layer(rng, x_from, x_to, ground, ground_amp, height, spacing):
    """Coverage of one band of conifers: a gently rolling ground line plus spires
    whose branches come in tiers, like spruce seen from afar."""
    xs = (np.arange(W) + 0.5) / S
    ground_line = ground + ground_amp * noise_1d(rng, W, 90.0 * S) \
        + 0.35 * ground_amp * noise_1d(rng, W, 23.0 * S)
    _, Y = sample_grid()
    cover = np.clip((Y - ground_line[None, :]) * S + 0.5, 0.0, 1.0)
    x = x_from
    while x < x_to:
        h = height * (0.45 + 0.8 * rng.random() ** 1.5)
        half = h * (0.20 + 0.08 * rng.random())
        gi = int(np.clip(x * S, 0, W - 1))
        top = ground_line[gi] - h
        tiers = 5 + int(rng.random() * 4)
        lean = (rng.random() - 0.5) * 0.08 * h
        xa, xb = int(max((x - half - 2) * S, 0)), int(min((x + half + 2) * S, W))
        ya, yb = int(max((top - 2) * S, 0)), int(min((ground_line[gi] + 4) * S, H))
        if xb > xa and yb > ya:
            sx = xs[xa:xb][None, :]
            sy = ((np.arange(ya, yb) + 0.5) / S)[:, None]
            d = np.maximum(sy - top, 0.0)                       # depth below the tip
            tier = (d / (h / tiers)) % 1.0
            width = d / h * half * (0.62 + 0.38 * tier) + 0.15
            cx = x + lean * (1.0 - d / h)
            c = np.clip((width - np.abs(sx - cx)) * S + 0.5, 0.0, 1.0)
            c *= np.clip((sy - top) * S + 0.5, 0.0, 1.0)
            np.maximum(cover[ya:yb, xa:xb], c, out=cover[ya:yb, xa:xb])
        x += spacing * (0.35 + 0.9 * rng.random() + 1.6 * (rng.random() > 0.9))
    return cover


def forest_and_mist(img, X, Y, rng):
    """Five bands of trees from far to near. Far bands take on the colour of the lit
    haze (atmospheric perspective), near bands are almost black; mist lies in the
    valleys between them and is brightest under the moon."""
    haze = colour([0.105, 0.145, 0.160])
    dark = colour([0.008, 0.012, 0.016])
    layers = [  # ground, ground wobble, tree height, spacing, how much haze
        (258.0, 3.0, 12.0, 4.0, 0.80),
        (272.0, 5.0, 20.0, 6.0, 0.62),
        (292.0, 7.0, 32.0, 9.0, 0.44),
        (322.0, 9.0, 52.0, 13.0, 0.24),
        (368.0, 10.0, 80.0, 18.0, 0.10),
        (410.0, 6.0, 110.0, 30.0, 0.02),
    ]
    under_moon = np.exp(-((X - MOON[0]) / 170.0) ** 2)
    for i, (ground, amp, height, spacing, hz) in enumerate(layers):
        cover = tree_layer(rng, 300.0, 700.0, ground, amp, height, spacing)
        tone = lerp(dark, haze, hz)
        # tree tops a touch lighter than their feet, which stand in mist
        shade = 1.0 + 0.25 * hz * smoothstep(ground, ground - height, Y)
        tone = tone * shade[..., None] * (1.0 + 0.35 * hz * under_moon)[..., None]
        over(img, tone, cover)
        # mist pooling at the foot of this band
        n = fbm(rng, H, W, 60.0, 4, aspect=4.0)
        sigma = 5.0 + 2.2 * i
        band = np.exp(-((Y - (ground + 3.0 + 0.4 * sigma)) / sigma) ** 2)
        dens = band * (0.42 + 0.08 * i) * np.clip(0.7 + 0.6 * n, 0.0, 1.3)
        mist_rgb = colour([0.15, 0.195, 0.21]) * (0.75 + 0.8 * under_moon)[..., None]
        over(img, mist_rgb, np.clip(dens, 0.0, 0.85))
    # low ground fog in front of the nearest trees
    n = fbm(rng, H, W, 80.0, 4, aspect=5.0)
    fog = smoothstep(350.0, 410.0, Y) * 0.30 * np.clip(0.6 + 0.6 * n, 0.0, 1.2)
    over(img, colour([0.10, 0.135, 0.15]) * (0.8 + 0.5 * under_moon)[..., None], fog)


# ----------------------------------------------------------------------------- room

def wall_and_window(outside, X, Y, rng):
    """The dark wall with the opening, its reveals, the frame standing at the back of
    the opening and the two casement sashes swung open outwards."""
    fl, ft, fr, fb = FRONT
    bl, bt, br, bb = frame_rect()
    img = outside.copy()

    # the casement sashes, open outwards: seen through the frame, foreshortened
    # towards the vanishing point, glass reflecting a little of the sky
    fw = 7.5                                    # frame width at the back plane
    il, it, ir, ib = bl + fw, bt + fw, br - fw, bb - fw * 0.9
    for hinge, sign in ((ir, -1.0), (il, 1.0)):
        f = 0.30
        far_x = lerp(hinge, VP[0], f)
        far_t, far_b = lerp(it, VP[1], f), lerp(ib, VP[1], f)
        sash = [(hinge, it), (far_x, far_t), (far_x, far_b), (hinge, ib)]
        sash_m = polygon_mask(sash)
        w_h, w_f = 6.0, 6.0 * 0.8
        glass = [(hinge + sign * w_h, it + w_h), (far_x - sign * w_f, far_t + w_f),
                 (far_x - sign * w_f, far_b - w_f), (hinge + sign * w_h, ib - w_h)]
        glass_m = polygon_mask(glass)
        wood = colour([0.030, 0.034, 0.040]) * (1.0 + 0.10 * fbm(rng, H, W, 8.0, 3))[..., None]
        over(img, wood, sash_m)
        refl_t = smoothstep(it, ib, Y)
        reflection = outside * 0.55 + lerp(colour([0.05, 0.07, 0.085]), colour([0.02, 0.03, 0.035]),
                                           refl_t[..., None])
        streak = np.exp(-(((X - hinge) * 0.9 - (Y - it) * 0.18 * -sign) / 6.0) ** 2) * 0.05
        over(img, reflection + streak[..., None] * MOON_TINT, glass_m)
        # one glazing bar across the middle of the sash
        mid_h, mid_f = (it + ib) / 2, (far_t + far_b) / 2
        bar = [(hinge, mid_h - 2.2), (far_x, mid_f - 1.8), (far_x, mid_f + 1.8), (hinge, mid_h + 2.2)]
        over(img, colour([0.028, 0.032, 0.038]), polygon_mask(bar) * glass_m)
        # moonlight on the sash's edge facing the moon
        edge = [(far_x - sign * 0.0, far_t), (far_x - sign * 1.4, far_t + 1.0),
                (far_x - sign * 1.4, far_b - 1.0), (far_x, far_b)]
        over(img, colour([0.18, 0.22, 0.23]), polygon_mask(edge) * 0.7)

    # the fixed frame around the opening, dark painted wood, moonlit inner arrises
    frame_m = np.clip(polygon_mask([(bl, bt), (br, bt), (br, bb), (bl, bb)])
                      - polygon_mask([(il, it), (ir, it), (ir, ib), (il, ib)]), 0.0, 1.0)
    grain = 1.0 + 0.08 * fbm(rng, H, W, 10.0, 3, aspect=0.25)
    frame_rgb = colour([0.034, 0.038, 0.044]) * grain[..., None]
    over(img, frame_rgb, frame_m)
    for edge in ([(il - 1.2, it), (il, it), (il, ib), (il - 1.2, ib)],      # left inner edge
                 [(il, ib), (ir, ib), (ir, ib + 1.2), (il, ib + 1.2)]):     # bottom rail
        over(img, colour([0.20, 0.245, 0.25]), polygon_mask(edge) * 0.55)

    # the wall: dark plaster, faintly lit around the opening, with fine texture
    wall_m = 1.0 - polygon_mask([(fl, ft), (fr, ft), (fr, fb), (fl, fb)])
    plaster = 1.0 + 0.05 * fbm(rng, H, W, 60.0, 5) + 0.02 * fbm(rng, H, W, 3.0, 2)
    dx = np.maximum(np.maximum(fl - X, X - fr), 0.0)
    dy = np.maximum(np.maximum(ft - Y, Y - fb), 0.0)
    spill = np.exp(-np.hypot(dx, dy) / 120.0) * 0.05
    wall_rgb = colour([0.036, 0.040, 0.049]) * plaster[..., None] + spill[..., None] * MOON_TINT

    # reveals: the wall's thickness seen inside the opening; the left one faces the
    # moon and catches a little light, the top one is in shadow
    reveals = [
        ([(fl, ft), (bl, bt), (bl, bb), (fl, fb)], 0.060),
        ([(fr, ft), (br, bt), (br, bb), (fr, fb)], 0.034),
        ([(fl, ft), (fr, ft), (br, bt), (bl, bt)], 0.018),
    ]
    for pts, level in reveals:
        m = polygon_mask(pts)
        depth = smoothstep(fb, bt, Y) * 0.3 + 0.7
        rgb = colour([level * 0.9, level, level * 1.05]) * (plaster * depth)[..., None]
        over(img, rgb, m)
    over(img, wall_rgb, wall_m)
    return img


def sill(img, X, Y, rng):
    """Stone sill: a lit top in perspective, a rounded moonlit front edge, a dark
    front face and the shadow it casts on the wall below."""
    bl, _, br, _ = frame_rect()
    top = [(bl, SILL_BACK_Y), (br, SILL_BACK_Y), (FRONT[2], FRONT[3]), (SILL_X[1], FRONT[3]),
           (SILL_X[1], SILL_FRONT_Y), (SILL_X[0], SILL_FRONT_Y), (SILL_X[0], FRONT[3]),
           (FRONT[0], FRONT[3])]
    face = [(SILL_X[0], SILL_FRONT_Y), (SILL_X[1], SILL_FRONT_Y),
            (SILL_X[1], SILL_FACE_Y), (SILL_X[0], SILL_FACE_Y)]
    stone = (1.0 + 0.10 * fbm(rng, H, W, 40.0, 5, aspect=2.5)
             + 0.045 * fbm(rng, H, W, 2.5, 2))
    speck = rng.random((H, W))
    stone -= 0.10 * (speck > 0.985) * (0.5 + 0.5 * rng.random((H, W)))
    stone = ndimage.gaussian_filter(stone, 0.5)

    # the cast shadow of the sill on the wall, soft and short
    shadow = smoothstep(SILL_FACE_Y + 16.0, SILL_FACE_Y, Y) * (Y > SILL_FACE_Y)
    shadow *= smoothstep(SILL_X[0] - 14, SILL_X[0] + 6, X) * smoothstep(SILL_X[1] + 14, SILL_X[1] - 6, X)
    img *= (1.0 - 0.55 * shadow)[..., None]

    # moonlight falls through the open window onto the sill: brightest straight
    # under the moon and towards the front, where no frame shades it
    under = np.exp(-((X - MOON[0] + 8.0) / 150.0) ** 2)
    depth = smoothstep(SILL_BACK_Y, SILL_FRONT_Y, Y)
    light = 0.07 + 0.12 * under * (0.55 + 0.45 * depth)
    frame_shade = 1.0 - 0.45 * smoothstep(SILL_BACK_Y + 7.0, SILL_BACK_Y, Y)
    top_rgb = colour([0.88, 0.95, 1.0]) * (light * stone * frame_shade)[..., None]
    over(img, top_rgb, polygon_mask(top))

    face_light = 0.022 + 0.012 * under
    face_rgb = colour([0.9, 0.95, 1.0]) * (face_light * stone)[..., None]
    face_rgb *= (1.0 - 0.4 * smoothstep(SILL_FRONT_Y, SILL_FACE_Y, Y))[..., None]
    over(img, face_rgb, polygon_mask(face))

    # the rounded arris between top and face catches the moon
    arris = np.exp(-((Y - SILL_FRONT_Y + 0.3) / 0.9) ** 2)
    arris *= smoothstep(SILL_X[0], SILL_X[0] + 3, X) * smoothstep(SILL_X[1], SILL_X[1] - 3, X)
    arris *= (0.25 + 0.9 * under) * (0.8 + 0.4 * stone - 0.2)
    img += (arris * 0.20)[..., None] * MOON_TINT


def curtain(img, X, Y, rng):
    """A sheer white curtain hanging on the left. Where the bright window is behind
    it the fabric glows with transmitted light; its folds are more opaque where the
    cloth is seen edge-on, and their ridges catch the moon."""
    right = 408.0 + 16.0 * np.sin(np.pi * np.clip(Y / 430.0, 0.0, 1.0)) - 6.0 * smoothstep(430.0, 504.0, Y)
    left = 232.0 + 10.0 * np.sin(Y / 63.0)
    inside = np.clip((right - X) * S * 0.6 + 0.5, 0.0, 1.0) * smoothstep(left - 30.0, left + 40.0, X)

    # folds: a few sines of different wavelengths whose phases drift down the drop,
    # closer together at the top where the cloth is gathered
    gather = 1.0 + 0.30 * (1.0 - Y / H1)
    fx = (X - 330.0) * gather + 4.0 * np.sin(Y / 90.0)
    fold = np.zeros_like(X)
    slope = np.zeros_like(X)
    for lam, amp, ph, drift in ((52.0, 1.0, 0.3, 0.5), (27.0, 0.5, 1.7, -0.4),
                                (15.0, 0.22, 4.1, 0.7), (9.0, 0.08, 2.2, -0.5)):
        k = 2.0 * np.pi / lam
        phase = k * fx + ph + drift * Y / H1 * np.pi
        fold += amp * np.sin(phase)
        slope += amp * k * np.cos(phase)
    fold /= 1.8
    facing = 1.0 / np.sqrt(1.0 + (slope * 2.2) ** 2)   # 1 = cloth faces us, 0 = edge-on
    edge_on = 1.0 - facing
    wisp = fbm(rng, H, W, 200.0, 3, aspect=0.12)       # long vertical variations

    # the hem along the free edge is doubled, and the cloth fades into the dark wall
    hem = np.exp(-((right - 1.8 - X) / 1.6) ** 2)
    alpha = (0.34 + 0.40 * edge_on ** 1.3 + 0.08 * wisp + 0.25 * hem) * inside

    # light coming through from behind: a heavily blurred copy of what is behind
    behind = ndimage.gaussian_filter(img.mean(axis=2), 14.0 * S)
    ridge = np.clip(fold, 0.0, 1.0) ** 2
    window_near = smoothstep(200.0, 420.0, X) * smoothstep(470.0, 300.0, Y)
    light = 0.05 + 0.26 * window_near + 3.0 * behind
    lum = light * (0.45 + 0.55 * (0.5 + 0.5 * fold) + 0.35 * edge_on) \
        + 0.16 * ridge * window_near + 0.06 * hem * window_near
    rgb = colour([0.88, 0.95, 0.97]) * lum[..., None]
    over(img, rgb, np.clip(alpha, 0.0, 0.9))


def vignette(img, X, Y):
    """A faint bloom of moonlit haze in the room around the window, then darkening
    towards the edges and corners so the light stays at the window."""
    r = np.hypot(X - MOON[0], (Y - MOON[1]) * 1.3)
    img += (0.022 * np.exp(-(r / 230.0) ** 2))[..., None] * MOON_TINT
    d = np.hypot((X - 500.0) / 520.0, (Y - 250.0) / 330.0)
    img *= (1.0 - 0.62 * smoothstep(0.30, 1.15, d))[..., None]
    img *= (1.0 - 0.25 * smoothstep(400.0, 504.0, Y))[..., None]


# ----------------------------------------------------------------------------- feather

# The feather in its own flat frame: u runs along the shaft from the quill end (0) to
# the tip (FEATHER_LEN), v across it. On the sill it is turned a little and
# foreshortened because we look down onto the sill at a shallow angle.
FEATHER_LEN = 92.0
FEATHER_PIVOT_U = 0.43 * FEATHER_LEN   # it balances on its shaft here, towards the quill
FEATHER_TURN = np.radians(-10.0)       # in the sill's plane
FEATHER_SQUASH = 0.62                  # foreshortening across the sill's depth
VANE_HALF = 13.5


def feather_local(X, Y):
    """Image coordinates -> the feather's own (u, v)."""
    px, py = X - PIVOT[0], (Y - PIVOT[1]) / FEATHER_SQUASH
    c, s = np.cos(-FEATHER_TURN), np.sin(-FEATHER_TURN)
    return c * px - s * py + FEATHER_PIVOT_U, s * px + c * py


def feather(X, Y, rng):
    """Coverage and colour of the feather: shaft, quill, asymmetric vane of barbs with
    a few splits, fluffy afterfeather near the base, translucent barb tips."""
    u, v = feather_local(X, Y)
    s = u / FEATHER_LEN
    bend = lambda t: 3.2 * t * t            # the shaft curves gently towards the tip
    d = v + bend(s) - bend(FEATHER_PIVOT_U / FEATHER_LEN)   # the shaft passes the pivot
    ad = np.abs(d)
    upper = d < 0                           # the side towards the window

    # vane outline: rises after the bare quill, broad middle, rounded tip
    rise = smoothstep(0.06, 0.40, s) ** 0.8
    tip = np.sqrt(np.clip(1.0 - smoothstep(0.5, 1.01, s) ** 2.2, 0.0, 1.0))
    half = VANE_HALF * rise * tip * np.where(upper, 1.0, 0.72)

    # barbs leave the shaft angled towards the tip; q is constant along one barb
    q = u - 1.45 * ad - 0.025 * ad * ad
    clump = noise_1d_field(rng, q, 4.5)
    edge = half * (1.0 + 0.08 * clump + 0.025 * np.sin(q * 2.0 * np.pi / 1.7))
    rel = np.clip(ad / np.maximum(half, 1e-3), 0.0, 1.0)
    vane = np.clip((edge - ad) / 1.1 + 0.5, 0.0, 1.0) * (s > 0.04) * (s < 1.02)
    # a few splits where barbs have come apart, open towards the edge
    for qj, width in ((31.0, 0.8), (55.0, 0.9), (71.0, 0.7)):
        gap = np.exp(-((q - qj) / width) ** 2) * smoothstep(0.3, 0.75, rel)
        vane *= 1.0 - 0.75 * gap
    vane *= 1.0 - 0.32 * smoothstep(0.55, 1.0, rel)        # barb tips are sheer

    # fluffy afterfeather at the base: loose, soft, wider than the vane there
    fluff_env = np.exp(-((s - 0.12) / 0.085) ** 2)
    fluff_w = 1.05 * VANE_HALF * fluff_env
    fine = noise_1d_field(rng, q, 0.9) * 0.5 + 0.5
    fluff = np.clip((fluff_w - ad) / 3.0, 0.0, 1.0) * fluff_env * (0.35 + 0.45 * fine)

    # shaft: a tapering quill, round at its end
    rw = 0.75 * (1.0 - 0.75 * np.clip(s, 0.0, 1.0)) + 0.15
    shaft = np.clip((rw - ad) / 0.45 + 0.5, 0.0, 1.0)
    shaft *= np.clip(u / 0.8 + 0.5, 0.0, 1.0) * (s < 0.98)

    alpha = np.clip(np.maximum(np.maximum(vane, fluff), shaft), 0.0, 1.0)

    # moonlight from the window: the side towards it is brighter and its edge gleams
    barbs = 0.5 + 0.5 * np.cos(q * 2.0 * np.pi / 1.25)
    cup = np.where(upper, 0.10 - 0.08 * rel, -0.02 - 0.10 * rel)   # the vane is slightly cupped
    tone = (0.70 + 0.06 * barbs + 0.05 * clump + cup
            + 0.22 * np.where(upper, smoothstep(0.65, 1.0, rel), 0.0)
            - 0.10 * np.exp(-(ad / 1.6) ** 2) * (1.0 - shaft))
    tone = tone * (0.92 + 0.10 * s)
    rgb = colour([0.86, 0.92, 0.95]) * tone[..., None]
    quill = 1.0 - 0.25 * smoothstep(0.12, 0.0, s)          # the bare quill is greyer
    shaft_rgb = colour([0.90, 0.92, 0.91]) * (0.82 * quill + 0.08 * upper)[..., None]
    rgb = lerp(rgb, shaft_rgb, shaft[..., None])
    fluff_rgb = colour([0.80, 0.86, 0.90]) * 0.75
    rgb = lerp(rgb, fluff_rgb, (fluff * (1.0 - vane) * (1.0 - shaft))[..., None])
    return alpha, np.clip(rgb, 0.0, 1.0)


def noise_1d_field(rng, q, cell):
    """1-D smooth noise evaluated at arbitrary coordinates q (feather units)."""
    n = 256
    lattice = rng.random(n) * 2.0 - 1.0
    t = np.clip(q / cell + 8.0, 0.0, n - 3.001)
    i = np.floor(t).astype(int)
    f = t - i
    a, b = lattice[i], lattice[i + 1]
    f = f * f * (3.0 - 2.0 * f)
    return a + (b - a) * f


def feather_box_slices():
    x, y, w, h = FEATHER_AREA
    y -= SCENE_TOP
    return slice(y * S, (y + h) * S), slice(x * S, (x + w) * S)


def place_feather(base, rng):
    """Lays the feather on the sill; returns the picture with it, its coverage and its
    own (unblended) colour, each over the feather box only."""
    ys, xs = feather_box_slices()
    X, Y = sample_grid(FEATHER_AREA[0], FEATHER_AREA[1] - SCENE_TOP, FEATHER_AREA[2], FEATHER_AREA[3])
    alpha, rgb = feather(X, Y, rng)
    out = base.copy()
    box = out[ys, xs]
    # the moon is behind the window, so the feather's soft shadow falls towards us
    shadow = ndimage.shift(alpha, (2.6 * S, 0.4 * S), order=1, mode="constant")
    shadow = ndimage.gaussian_filter(shadow, 1.8 * S)
    box *= (1.0 - 0.55 * np.clip(shadow, 0.0, 1.0))[..., None]
    over(box, rgb, alpha)
    return out, alpha, rgb, shadow


# ----------------------------------------------------------------------------- rendering

def render_room(boost, seed=7):
    """The whole backdrop without the feather. boost > 0 renders the moon's halo
    brighter (the glow sprite); the same seed keeps every other pixel identical."""
    # each element draws from its own stream, so changing one leaves the others alone
    rng = lambda part: np.random.default_rng([seed, part])
    X, Y = sample_grid()
    img, r = sky(X, Y, rng(1), boost)
    moon(img, X, Y, r, rng(2), boost)
    clouds(img, X, Y, r, rng(3), boost)
    forest_and_mist(img, X, Y, rng(4))
    img = wall_and_window(img, X, Y, rng(5))
    sill(img, X, Y, rng(6))
    curtain(img, X, Y, rng(7))
    vignette(img, X, Y)
    return img


def downscale(img):
    """2x -> 1x by averaging 2 x 2 blocks: exact alignment, no ringing."""
    h, w = img.shape[0] // 2, img.shape[1] // 2
    return img.reshape(h, 2, w, 2, *img.shape[2:]).mean(axis=(1, 3))


def cut(img, area, scale):
    x, y, w, h = area
    y -= SCENE_TOP
    return img[y * scale:(y + h) * scale, x * scale:(x + w) * scale]


def glow_mask(scale):
    x, y, w, h = GLOW_AREA
    X, Y = np.meshgrid(x + (np.arange(w * scale) + 0.5) / scale,
                       y - SCENE_TOP + (np.arange(h * scale) + 0.5) / scale)
    r = np.hypot(X - MOON[0], Y - MOON[1])
    return 1.0 - smoothstep(MOON_R + 3.0, GLOW_REACH, r) ** 0.8


def plate_mask(alpha, shadow):
    """Soft-edged patch that fully covers the resting feather and its shadow, and
    falls to nothing well inside the sprite's box."""
    reach = np.maximum(alpha, np.clip(shadow * 3.0, 0.0, 1.0)) > 0.004
    grown = ndimage.binary_dilation(reach, iterations=7 * S)
    soft = ndimage.gaussian_filter(grown.astype(np.float64), 2.5 * S)
    soft = np.clip((soft - 0.02) / 0.55, 0.0, 1.0)
    soft = np.maximum(soft, reach)
    h, w = soft.shape
    yy, xx = np.mgrid[0:h, 0:w]
    border = np.minimum(np.minimum(xx, w - 1 - xx), np.minimum(yy, h - 1 - yy)) / S
    return soft * smoothstep(1.0, 5.0, border)


def bleed(rgb, alpha, sill_rgb, reach_px):
    """Colour for the feather JPEG: the feather's own colour under and just around
    its mask (so soft edges never pick up the sill's darker tone when drawn
    elsewhere), the sill with the feather further out."""
    outside = alpha < 0.02
    dist, (iy, ix) = ndimage.distance_transform_edt(outside, return_indices=True)
    extended = rgb[iy, ix]
    w = 1.0 - smoothstep(reach_px, reach_px * 2.0, dist)
    return lerp(sill_rgb, extended, w[..., None])


# ----------------------------------------------------------------------------- files

def quantise(img, seed):
    """Float 0..1 -> 8 bit, with a tiny triangular dither against banding. Pure 0 and
    1 stay exact, so masks are truly empty outside their shapes and truly opaque
    inside them."""
    rng = np.random.default_rng(seed)
    v = np.clip(img, 0.0, 1.0)
    d = rng.random(img.shape) - rng.random(img.shape)
    d *= (v > 0.0) & (v < 1.0)
    return np.clip(np.round(v * 255.0 + d), 0, 255).astype(np.uint8)


def save_jpeg(path, img, seed, progressive):
    Image.fromarray(quantise(img, seed), "RGB").save(
        path, "JPEG", quality=93, subsampling=0, optimize=True, progressive=progressive)


def png_bytes(pixels):
    """A minimal PNG: IHDR, IDAT, IEND only. 8-bit grey (2-D) or RGBA (H x W x 4).
    Each row takes the filter that gives the smallest sum of magnitudes."""
    if pixels.ndim == 2:
        colour_type, channels = 0, 1
        data = pixels[..., None]
    else:
        colour_type, channels = 6, pixels.shape[2]
        data = pixels
    h, w = data.shape[:2]
    raw = data.reshape(h, w * channels).astype(np.int16)
    left = np.zeros_like(raw)
    left[:, channels:] = raw[:, :-channels]
    up = np.zeros_like(raw)
    up[1:] = raw[:-1]
    upleft = np.zeros_like(raw)
    upleft[1:, channels:] = raw[:-1, :-channels]
    p = left + up - upleft
    pa, pb, pc = np.abs(p - left), np.abs(p - up), np.abs(p - upleft)
    paeth = np.where((pa <= pb) & (pa <= pc), left, np.where(pb <= pc, up, upleft))
    candidates = [raw, raw - left, raw - up, raw - ((left + up) >> 1), raw - paeth]
    filtered = [(c & 0xFF).astype(np.uint8) for c in candidates]
    cost = np.stack([np.abs(f.astype(np.int8).astype(np.int16)).sum(axis=1) for f in filtered])
    best = cost.argmin(axis=0)
    rows = bytearray()
    for y in range(h):
        rows.append(int(best[y]))
        rows += filtered[best[y]][y].tobytes()

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def save_png(path, pixels):
    with open(path, "wb") as f:
        f.write(png_bytes(pixels))


def save_mask(path, mask, seed):
    save_png(path, quantise(mask, seed))


# ----------------------------------------------------------------------------- wordmark

WORDMARK_SIZE = (987, 101)


def wordmark():
    """The maker's name as spaced, extended geometric capitals drawn from our own
    outlines: straight strokes with flat ends and round bowls, drawn 8x oversize and
    averaged down for smooth edges. Pure white; the shape lives in alpha."""
    k = 8
    w, h = WORDMARK_SIZE
    top, bottom = 2.0, h - 2.0
    cap = bottom - top
    stroke = 15.5
    letters = {"T": 98.0, "A": 112.0, "R": 92.0, "N": 96.0, "B": 90.0, "Y": 108.0}
    word = "TARNBY"
    total = sum(letters[c] for c in word)
    gap = (w - 4.0 - total) / (len(word) - 1)
    canvas = Image.new("L", (w * k, h * k), 0)

    def scaled(pts):
        return [(x * k, y * k) for x, y in pts]

    def fill(pts, value=255, target=None):
        ImageDraw.Draw(canvas if target is None else target).polygon(scaled(pts), fill=value)

    def bowl(x0, x1, y0, y1):
        """A D-shaped loop from the stem to the right: outline minus counter."""
        part = Image.new("L", canvas.size, 0)
        r = (y1 - y0) / 2.0
        cy = (y0 + y1) / 2.0
        arc = lambda rad, steps=48: [(x1 - r + rad * np.cos(a), cy + rad * np.sin(a))
                                     for a in np.linspace(-np.pi / 2, np.pi / 2, steps)]
        fill([(x0, y0)] + arc(r) + [(x0, y1)], target=part)
        inner_r = r - stroke
        inner = [(x0 + stroke * 0.5, y0 + stroke)] + \
            [(x1 - r + inner_r * np.cos(a), cy + inner_r * np.sin(a))
             for a in np.linspace(-np.pi / 2, np.pi / 2, 48)] + [(x0 + stroke * 0.5, y1 - stroke)]
        fill(inner, 0, target=part)
        canvas.paste(255, mask=part)

    x = 2.0
    for c in word:
        lw = letters[c]
        if c == "T":
            fill([(x, top), (x + lw, top), (x + lw, top + stroke), (x, top + stroke)])
            m = x + lw / 2.0
            fill([(m - stroke / 2, top), (m + stroke / 2, top), (m + stroke / 2, bottom), (m - stroke / 2, bottom)])
        elif c == "A":
            m = x + lw / 2.0
            apex = stroke * 0.62
            sw = stroke * 1.12          # diagonals are a little wider horizontally
            fill([(x, bottom), (x + sw, bottom), (m + apex / 2, top), (m - apex / 2 - sw + apex, top)])
            fill([(x + lw - sw, bottom), (x + lw, bottom), (m + apex / 2 + sw - apex, top), (m - apex / 2, top)])
            cy = top + cap * 0.66
            fill([(x + lw * 0.2, cy), (x + lw * 0.8, cy), (x + lw * 0.8, cy + stroke * 0.9), (x + lw * 0.2, cy + stroke * 0.9)])
        elif c == "N":
            fill([(x, top), (x + stroke, top), (x + stroke, bottom), (x, bottom)])
            fill([(x + lw - stroke, top), (x + lw, top), (x + lw, bottom), (x + lw - stroke, bottom)])
            sw = stroke * 1.15
            fill([(x, top), (x + sw, top), (x + lw, bottom), (x + lw - sw, bottom)])
        elif c == "Y":
            m = x + lw / 2.0
            jy = top + cap * 0.50
            sw = stroke * 1.12
            fill([(x, top), (x + sw, top), (m + stroke / 2, jy + 2), (m - stroke / 2, jy + 2)])
            fill([(x + lw - sw, top), (x + lw, top), (m + stroke / 2, jy + 2), (m - stroke / 2, jy + 2)])
            fill([(m - stroke / 2, jy - 4), (m + stroke / 2, jy - 4), (m + stroke / 2, bottom), (m - stroke / 2, bottom)])
        elif c == "R":
            mid = top + cap * 0.54
            bowl(x, x + lw, top, mid + stroke * 0.5)
            fill([(x, top), (x + stroke, top), (x + stroke, bottom), (x, bottom)])
            sw = stroke * 1.15
            leg_x = x + lw * 0.42
            fill([(leg_x, mid), (leg_x + sw, mid), (x + lw, bottom), (x + lw - sw, bottom)])
        elif c == "B":
            mid = top + cap * 0.47
            bowl(x, x + lw * 0.92, top, mid + stroke * 0.5)
            bowl(x, x + lw, mid - stroke * 0.5, bottom)
            fill([(x, top), (x + stroke, top), (x + stroke, bottom), (x, bottom)])
        x += lw + gap

    a = np.asarray(canvas, dtype=np.float64).reshape(h, k, w, k).mean(axis=(1, 3))
    rgba = np.zeros((h, w, 4), dtype=np.uint8)
    rgba[..., :3] = 255
    rgba[..., 3] = np.clip(np.round(a), 0, 255).astype(np.uint8)
    return rgba


# ----------------------------------------------------------------------------- main

def generate(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    path = lambda name: os.path.join(out_dir, name)

    room = render_room(boost=0.0)
    scene2, alpha2, feather_rgb2, shadow2 = place_feather(room, np.random.default_rng(11))
    bright2 = render_room(boost=1.0)

    scene1, room1, bright1 = downscale(scene2), downscale(room), downscale(bright2)
    save_jpeg(path("scene@2x.jpg"), scene2, 1, progressive=True)
    save_jpeg(path("scene@1x.jpg"), scene1, 2, progressive=True)

    # glow: the brighter rendering around the moon; the mask is the halo's falloff
    for scale, bright in ((2, bright2), (1, bright1)):
        save_jpeg(path(f"glow@{scale}x.jpg"), cut(bright, GLOW_AREA, scale), 10 + scale, False)
        save_mask(path(f"glow-alpha@{scale}x.png"), glow_mask(scale), 20 + scale)

    # plate and feather, cut at 2x and averaged down for 1x
    plate_rgb2 = cut(room, FEATHER_AREA, 2)
    plate_m2 = plate_mask(alpha2, shadow2)
    sill_with2 = cut(scene2, FEATHER_AREA, 2)
    feather_col2 = bleed(feather_rgb2, alpha2, sill_with2, 2.0 * S)
    sprites = {
        "plate": (plate_rgb2, plate_m2),
        "feather": (feather_col2, alpha2),
    }
    for n, (name, (rgb2, mask2)) in enumerate(sprites.items()):
        save_jpeg(path(f"{name}@2x.jpg"), rgb2, 30 + n, False)
        save_mask(path(f"{name}-alpha@2x.png"), mask2, 40 + n)
        save_jpeg(path(f"{name}@1x.jpg"), downscale(rgb2), 50 + n, False)
        save_mask(path(f"{name}-alpha@1x.png"), downscale(mask2), 60 + n)

    save_png(path("tarnby-wordmark-white.png"), wordmark())


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Draws the scene artwork and the wordmark.")
    parser.add_argument("--out", default=os.path.normpath(os.path.join(here, "..", "..", "resources")),
                        help="output folder (default: the repository's resources/)")
    generate(parser.parse_args().out)


if __name__ == "__main__":
    main()
