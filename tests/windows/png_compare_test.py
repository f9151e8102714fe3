#!/usr/bin/env python3
"""Checks the PNG frame comparator that the Wine run relies on: it must decode
every row filter and colour type a PNG writer may choose, and it must notice
differences, so that a passing Wine run means equal frames."""
import os
import random
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "scripts", "windows"))
import png_compare  # noqa: E402


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if (pa <= pb and pa <= pc) else (b if pb <= pc else c)


def _filter_row(ftype, row, prev, bpp):
    out = bytearray(len(row))
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        pred = (0, a, b, (a + b) >> 1, _paeth(a, b, c))[ftype]
        out[i] = (x - pred) & 0xFF
    return out


def _chunk(ctype, body):
    return (struct.pack(">I", len(body)) + ctype + body +
            struct.pack(">I", zlib.crc32(ctype + body) & 0xFFFFFFFF))


def encode_png(width, height, color, depth, samples, filters, palette=b"", trns=b""):
    """samples: raw bytes of the image; filters: filter type per row (cycled)."""
    channels = png_compare.CHANNELS[color]
    stride = width * channels * depth // 8
    bpp = channels * depth // 8
    raw = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        row = bytearray(samples[y * stride:(y + 1) * stride])
        ftype = filters[y % len(filters)]
        raw.append(ftype)
        raw += _filter_row(ftype, row, prev, bpp)
        prev = row
    data = png_compare.PNG_SIGNATURE
    data += _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color, 0, 0, 0))
    if palette:
        data += _chunk(b"PLTE", palette)
    if trns:
        data += _chunk(b"tRNS", trns)
    # Split the image data over two IDAT chunks, as large writers do.
    z = zlib.compress(bytes(raw))
    data += _chunk(b"IDAT", z[:len(z) // 2]) + _chunk(b"IDAT", z[len(z) // 2:])
    return data + _chunk(b"IEND", b"")


class TempDirCase(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def write_rgba(self, name, width, height, pixels):
        return self.write(name, encode_png(width, height, 6, 8, bytes(pixels), [0, 1, 2, 3, 4]))


class DecodeTest(TempDirCase):
    W, H = 7, 6

    def test_every_filter_and_colour_type_decodes_to_rgba(self):
        rng = random.Random(5)
        n = self.W * self.H
        grey = [rng.randrange(256) for _ in range(n)]
        alpha = [rng.randrange(256) for _ in range(n)]
        rgb = [rng.randrange(256) for _ in range(3 * n)]
        palette = bytes(rng.randrange(256) for _ in range(3 * 4))
        trns = bytes([10, 200])
        index = [rng.randrange(4) for _ in range(n)]

        def pal(i):
            return list(palette[3 * i:3 * i + 3]) + [trns[i] if i < len(trns) else 255]

        rgba = [v for i in range(n) for v in (rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], alpha[i])]
        cases = {
            # name: (colour type, depth, samples, palette, tRNS, expected RGBA)
            "grey": (0, 8, grey, b"", b"", [v for g in grey for v in (g, g, g, 255)]),
            "grey_alpha": (4, 8, [v for i in range(n) for v in (grey[i], alpha[i])], b"", b"",
                           [v for i in range(n) for v in (grey[i], grey[i], grey[i], alpha[i])]),
            "rgb": (2, 8, rgb, b"", b"",
                    [v for i in range(n) for v in (rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255)]),
            "rgba": (6, 8, rgba, b"", b"", rgba),
            "rgba16": (6, 16, [v for x in rgba for v in (x, 255 - x)], b"", b"", rgba),
            "palette": (3, 8, index, palette, trns, [v for i in index for v in pal(i)]),
        }
        for name, (color, depth, samples, plte, tr, expected) in cases.items():
            for ftype in range(5):
                with self.subTest(case=name, filter=ftype):
                    path = self.write("%s_%d.png" % (name, ftype),
                                      encode_png(self.W, self.H, color, depth, bytes(samples),
                                                 [ftype], plte, tr))
                    w, h, pixels = png_compare.read_png(path)
                    self.assertEqual((w, h), (self.W, self.H))
                    self.assertEqual(list(pixels), expected)

    def test_broken_files_are_errors(self):
        good = encode_png(2, 2, 6, 8, bytes(16), [0])
        bad_crc = bytearray(good)
        bad_crc[len(png_compare.PNG_SIGNATURE) + 12] ^= 1  # first byte of IHDR's width
        cases = {
            "not_png": b"GIF89a....",
            "bad_crc": bytes(bad_crc),
            "interlaced": good.replace(
                _chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 6, 0, 0, 0)),
                _chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 6, 0, 0, 1))),
            "short_data": encode_png(2, 2, 6, 8, bytes(16), [0]).replace(
                _chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 6, 0, 0, 0)),
                _chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 3, 8, 6, 0, 0, 0))),
        }
        for name, data in cases.items():
            with self.subTest(case=name):
                with self.assertRaises(png_compare.PngError):
                    png_compare.read_png(self.write(name + ".png", data))


class CompareTest(TempDirCase):
    W, H = 10, 10

    def base(self):
        return [(i * 37 + c * 11) % 256 for i in range(self.W * self.H) for c in range(4)]

    def test_tolerance_and_bad_fraction(self):
        a = self.write_rgba("a.png", self.W, self.H, self.base())
        changed = self.base()
        changed[4 * 42 + 1] = (changed[4 * 42 + 1] + 3) % 256  # one pixel, green off by 3
        b = self.write_rgba("b.png", self.W, self.H, changed)
        cases = [
            # tolerance, max bad fraction, expected match
            (2, 0.0, False),
            (3, 0.0, True),
            (2, 0.01, True),    # 1 bad pixel of 100 allowed
            (2, 0.009, False),
        ]
        for tol, frac, expected in cases:
            with self.subTest(tolerance=tol, fraction=frac):
                ok, msg = png_compare.compare(a, b, tol, frac)
                self.assertEqual(ok, expected, msg)
        ok, msg = png_compare.compare(a, b, 2, 0.0)
        self.assertIn("(2,4)", msg)  # names the first differing pixel

    def test_size_mismatch_fails(self):
        a = self.write_rgba("a.png", 4, 2, [0] * 32)
        b = self.write_rgba("b.png", 2, 4, [0] * 32)
        self.assertFalse(png_compare.compare(a, b, 255, 1.0)[0])

    def test_directories(self):
        frame = self.base()
        for d in ("wine", "linux"):
            for i in range(3):
                self.write_rgba("%s/frame_%d.png" % (d, i), self.W, self.H, frame)
        wine, linux = os.path.join(self.dir, "wine"), os.path.join(self.dir, "linux")
        self.assertEqual(png_compare.main(["--expect-count", "3", wine, linux]), 0)
        self.assertEqual(png_compare.main(["--expect-count", "4", wine, linux]), 1)

        other = list(frame)
        other[0] ^= 0x80
        self.write_rgba("linux/frame_2.png", self.W, self.H, other)
        self.assertEqual(png_compare.main([wine, linux]), 1)

        os.remove(os.path.join(linux, "frame_2.png"))
        self.assertEqual(png_compare.main([wine, linux]), 1)  # frame sets differ

        empty_a, empty_b = os.path.join(self.dir, "ea"), os.path.join(self.dir, "eb")
        os.makedirs(empty_a)
        os.makedirs(empty_b)
        self.assertEqual(png_compare.main([empty_a, empty_b]), 1)  # no frames is no match

        self.write_rgba("linux/frame_2.png", self.W, self.H, frame)
        self.write("wine/frame_1.png", b"\x89PNG\r\n\x1a\ngarbage")
        self.assertEqual(png_compare.main([wine, linux]), 2)


if __name__ == "__main__":
    unittest.main()
