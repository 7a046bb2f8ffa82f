#!/usr/bin/python3
"""Checks the generated artwork in resources/ against what the editor relies on.

    /usr/bin/python3 -m unittest discover -s tools/artwork -p 'test_*.py'

The editor decodes these files blindly and draws the sprites at fixed places, so a
wrong size, kind or position shows up only as a broken picture; these tests catch it
here. The last test regenerates everything into a temporary folder (about half a
minute) and requires byte-identical output.
"""

import filecmp
import io
import os
import struct
import sys
import tempfile
import unittest
import zlib

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True     # keep the source folder free of caches
sys.path.insert(0, HERE)
import generate  # noqa: E402
import preview   # noqa: E402

RESOURCES = os.path.normpath(os.path.join(HERE, "..", "..", "resources"))

# name, (width, height), kind
FILES = [
    ("scene@1x.jpg", (960, 504), "progressive"),
    ("scene@2x.jpg", (1920, 1008), "progressive"),
    ("glow@1x.jpg", (116, 112), "baseline"),
    ("glow@2x.jpg", (232, 224), "baseline"),
    ("plate@1x.jpg", (118, 136), "baseline"),
    ("plate@2x.jpg", (236, 272), "baseline"),
    ("feather@1x.jpg", (118, 136), "baseline"),
    ("feather@2x.jpg", (236, 272), "baseline"),
    ("glow-alpha@1x.png", (116, 112), "grey"),
    ("glow-alpha@2x.png", (232, 224), "grey"),
    ("plate-alpha@1x.png", (118, 136), "grey"),
    ("plate-alpha@2x.png", (236, 272), "grey"),
    ("feather-alpha@1x.png", (118, 136), "grey"),
    ("feather-alpha@2x.png", (236, 272), "grey"),
    ("tarnby-wordmark-white.png", (987, 101), "rgba"),
]


def read(name):
    with open(os.path.join(RESOURCES, name), "rb") as f:
        return f.read()


def jpeg_info(data):
    """(first segment after SOI, SOF marker, width, height, components)."""
    assert data[:2] == b"\xff\xd8", "no SOI"
    pos, first, sof = 2, None, None
    while pos < len(data):
        assert data[pos] == 0xFF, "lost marker sync"
        marker = data[pos + 1]
        length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        body = data[pos + 4:pos + 2 + length]
        if first is None:
            first = (marker, body[:5])
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", body[1:5])
            return first, marker, w, h, body[5]
        pos += 2 + length
    raise AssertionError("no SOF")


def png_chunks(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    pos, chunks = 8, []
    while pos < len(data):
        length = struct.unpack(">I", data[pos:pos + 4])[0]
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        assert crc == zlib.crc32(kind + body) & 0xFFFFFFFF, f"bad CRC in {kind}"
        chunks.append((kind, body))
        pos += 12 + length
    return chunks


def rgb(name):
    return np.asarray(Image.open(os.path.join(RESOURCES, name)).convert("RGB"), dtype=np.float64)


def grey(name):
    return np.asarray(Image.open(os.path.join(RESOURCES, name)), dtype=np.float64)


def scene_cut(scale, area):
    x, y, w, h = area
    y -= generate.SCENE_TOP
    return rgb(f"scene@{scale}x.jpg")[y * scale:(y + h) * scale, x * scale:(x + w) * scale]


class FileKinds(unittest.TestCase):
    def test_every_file_has_its_size_and_kind(self):
        for name, (w, h), kind in FILES:
            with self.subTest(name):
                data = read(name)
                if name.endswith(".jpg"):
                    (marker, app0), sof, jw, jh, comps = jpeg_info(data)
                    self.assertEqual((marker, app0), (0xE0, b"JFIF\x00"), "JFIF APP0 must come first")
                    self.assertEqual(sof, 0xC2 if kind == "progressive" else 0xC0)
                    self.assertEqual(((jw, jh), comps), ((w, h), 3))
                else:
                    chunks = png_chunks(data)
                    self.assertEqual([k for k, _ in chunks], [b"IHDR", b"IDAT", b"IEND"])
                    pw, ph, depth, ctype, comp, filt, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
                    self.assertEqual((pw, ph, depth, interlace), (w, h, 8, 0))
                    self.assertEqual(ctype, 0 if kind == "grey" else 6)
                    Image.open(io.BytesIO(data)).load()   # the data decodes

    def test_png_writer_round_trips_grey_and_rgba(self):
        # rows chosen so that every filter type wins somewhere: flat, ramps, noise
        rng = np.random.default_rng(3)
        g = np.zeros((12, 17), dtype=np.uint8)
        g[1] = np.arange(17) * 15
        g[2:5] = np.arange(17)[None, :] * 7 + np.arange(3)[:, None] * 40
        g[5:] = rng.integers(0, 256, (7, 17))
        a = rng.integers(0, 256, (9, 5, 4), dtype=np.uint8)
        a[:3] = 255
        for pixels, mode in ((g, "L"), (a, "RGBA")):
            with self.subTest(mode):
                img = Image.open(io.BytesIO(generate.png_bytes(pixels)))
                self.assertEqual(img.mode, mode)
                np.testing.assert_array_equal(np.asarray(img), pixels)


class Geometry(unittest.TestCase):
    def test_moon_and_halo_lie_inside_the_glow_box(self):
        for scale in (1, 2):
            with self.subTest(scale=scale):
                m = grey(f"glow-alpha@{scale}x.png")
                edges = np.concatenate([m[0], m[-1], m[:, 0], m[:, -1]])
                self.assertEqual(edges.max(), 0, "the halo must fade out inside the box")
                cx = (generate.MOON[0] - generate.GLOW_AREA[0]) * scale
                cy = (generate.MOON[1] + generate.SCENE_TOP - generate.GLOW_AREA[1]) * scale
                self.assertGreaterEqual(m[int(cy), int(cx)], 254)
                # the moon disc is the brightest thing in the backdrop's glow box
                scene = scene_cut(scale, generate.GLOW_AREA).mean(axis=2)
                by, bx = np.unravel_index(scene.argmax(), scene.shape)
                self.assertLess(np.hypot(bx - cx, by - cy), generate.MOON_R * scale)

    def test_glow_is_brighter_at_the_moon_and_matches_the_backdrop_outside(self):
        for scale in (1, 2):
            with self.subTest(scale=scale):
                glow, m = rgb(f"glow@{scale}x.jpg"), grey(f"glow-alpha@{scale}x.png")
                scene = scene_cut(scale, generate.GLOW_AREA)
                ring = (m > 120) & (m < 250)
                self.assertGreater(glow[ring].mean() - scene[ring].mean(), 8.0)
                faint = m < 8
                self.assertLess(np.abs(glow[faint] - scene[faint]).mean(), 3.0)

    def test_plate_hides_the_resting_feather_and_matches_the_backdrop(self):
        for scale in (1, 2):
            with self.subTest(scale=scale):
                plate_m, feather_m = grey(f"plate-alpha@{scale}x.png"), grey(f"feather-alpha@{scale}x.png")
                self.assertGreater((feather_m > 128).sum(), 400 * scale * scale)
                self.assertGreaterEqual(plate_m[feather_m > 0].min(), 250)
                edges = np.concatenate([plate_m[0], plate_m[-1], plate_m[:, 0], plate_m[:, -1]])
                self.assertEqual(edges.max(), 0)
                # outside the feather and its shadow, the plate is the backdrop itself
                plate, scene = rgb(f"plate@{scale}x.jpg"), scene_cut(scale, generate.FEATHER_AREA)
                far = plate_m < 40
                self.assertLess(np.abs(plate[far] - scene[far]).mean(), 3.0)
                # and where the feather lies, the plate shows bare (darker) stone
                under = feather_m > 200
                self.assertGreater(scene[under].mean() - plate[under].mean(), 30.0)

    def test_feather_rests_on_the_pivot_and_stays_in_its_view_while_lifted(self):
        x0, y0, w, h = generate.FEATHER_AREA
        px, py = preview.PIVOT
        for scale in (1, 2):
            m = grey(f"feather-alpha@{scale}x.png")
            self.assertGreater(m[int((py - y0) * scale), int((px - x0) * scale)], 200,
                               "the pivot must lie on the feather")
            ys, xs = np.nonzero(m > 8)
            ex, ey = x0 + (xs + 0.5) / scale, y0 + (ys + 0.5) / scale
            for step in range(preview.STEPS):
                with self.subTest(scale=scale, step=step):
                    a, b, c, d, e, f = preview.feather_transform(step)
                    tx, ty = a * ex + b * ey + c, d * ex + e * ey + f
                    self.assertGreaterEqual(tx.min(), x0 + 1.0)
                    self.assertLessEqual(tx.max(), x0 + w - 1.0)
                    self.assertGreaterEqual(ty.min(), y0 + 1.0)
                    self.assertLessEqual(ty.max(), y0 + h - 1.0)

    def test_one_x_files_are_the_two_x_files_scaled_down(self):
        pairs = [("scene", None), ("glow", generate.GLOW_AREA), ("plate", generate.FEATHER_AREA),
                 ("feather", generate.FEATHER_AREA)]
        for name, _ in pairs:
            with self.subTest(name):
                big, small = rgb(f"{name}@2x.jpg"), rgb(f"{name}@1x.jpg")
                down = big.reshape(small.shape[0], 2, small.shape[1], 2, 3).mean(axis=(1, 3))
                self.assertLess(np.abs(down - small).mean(), 2.5)


class Wordmark(unittest.TestCase):
    def test_white_letters_spanning_the_whole_image(self):
        img = np.asarray(Image.open(os.path.join(RESOURCES, "tarnby-wordmark-white.png")))
        alpha = img[..., 3]
        self.assertTrue((img[alpha > 0][:, :3] == 255).all(), "every visible pixel is pure white")
        cols = np.nonzero(alpha.max(axis=0) > 128)[0]
        rows = np.nonzero(alpha.max(axis=1) > 128)[0]
        self.assertLess(cols[0], 6)
        self.assertGreater(cols[-1], img.shape[1] - 7)
        self.assertLess(rows[0], 6)
        self.assertGreater(rows[-1], img.shape[0] - 7)
        # six separate letters: six runs of inked columns with clear gaps between
        inked = np.concatenate([[False], alpha.max(axis=0) > 0])
        self.assertEqual(np.count_nonzero(inked[1:] & ~inked[:-1]), 6)


class Regeneration(unittest.TestCase):
    def test_generator_reproduces_resources_byte_for_byte(self):
        with tempfile.TemporaryDirectory() as out:
            generate.generate(out)
            names = [name for name, _, _ in FILES]
            match, mismatch, errors = filecmp.cmpfiles(out, RESOURCES, names, shallow=False)
            self.assertEqual((mismatch, errors), ([], []),
                             "resources/ differs from the generator's output: rerun it")


if __name__ == "__main__":
    unittest.main()
