#!/usr/bin/env python3
"""Compares PNG frames pixel by pixel.

Usage:
  png_compare.py [--tolerance N] [--max-bad-fraction F] [--expect-count K] DIR_A DIR_B
  png_compare.py [--tolerance N] [--max-bad-fraction F] FILE_A FILE_B

Two directories must hold the same set of *.png names (and K of them when
--expect-count is given); each pair must have the same size, and a pixel counts
as bad when any RGBA channel differs by more than N (8-bit scale). A pair
passes when at most F of its pixels are bad. Exit code 0 on a match, 1 on a
mismatch, 2 on unreadable input.

Only the standard library is used: PNG is decoded with zlib (8- and 16-bit
grey, grey+alpha, RGB, RGBA and 8-bit palette images, not interlaced).
"""
import argparse
import os
import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


class PngError(Exception):
    pass


def _unfilter(raw, width, height, bpp, stride):
    """Undoes the per-row PNG filters; returns the bytes without filter tags."""
    out = bytearray(stride * height)
    prev = bytearray(stride)
    pos = 0
    for y in range(height):
        if pos + 1 + stride > len(raw):
            raise PngError("image data too short")
        ftype = raw[pos]
        row = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if ftype == 0:
            pass
        elif ftype == 1:
            for i in range(bpp, stride):
                row[i] = (row[i] + row[i - bpp]) & 0xFF
        elif ftype == 2:
            for i in range(stride):
                row[i] = (row[i] + prev[i]) & 0xFF
        elif ftype == 3:
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                row[i] = (row[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif ftype == 4:
            for i in range(stride):
                a = row[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if (pa <= pb and pa <= pc) else (b if pb <= pc else c)
                row[i] = (row[i] + pred) & 0xFF
        else:
            raise PngError("bad filter type %d in row %d" % (ftype, y))
        out[y * stride:(y + 1) * stride] = row
        prev = row
    return out


def read_png(path):
    """Returns (width, height, pixels) with pixels a flat list of 8-bit RGBA."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(PNG_SIGNATURE):
        raise PngError("%s: not a PNG file" % path)
    pos = len(PNG_SIGNATURE)
    header = None
    palette = b""
    trns = b""
    idat = []
    while pos + 8 <= len(data):
        length, ctype = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            raise PngError("%s: truncated chunk" % path)
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        if zlib.crc32(ctype + body) & 0xFFFFFFFF != crc:
            raise PngError("%s: CRC mismatch in %s" % (path, ctype.decode("latin-1")))
        pos += 12 + length
        if ctype == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif ctype == b"PLTE":
            palette = body
        elif ctype == b"tRNS":
            trns = body
        elif ctype == b"IDAT":
            idat.append(body)
        elif ctype == b"IEND":
            break
    if header is None:
        raise PngError("%s: no IHDR" % path)
    width, height, depth, color, _, _, interlace = header
    if color not in CHANNELS or depth not in (8, 16) or (color == 3 and depth != 8):
        raise PngError("%s: unsupported colour type %d / depth %d" % (path, color, depth))
    if interlace:
        raise PngError("%s: interlaced PNG not supported" % path)
    try:
        raw = zlib.decompress(b"".join(idat))
    except zlib.error as e:
        raise PngError("%s: %s" % (path, e))
    channels = CHANNELS[color]
    bpp = channels * depth // 8
    samples = _unfilter(raw, width, height, bpp, width * bpp)
    if depth == 16:
        samples = samples[0::2]  # high bytes: 8-bit precision is enough here
    pixels = []
    for i in range(width * height):
        s = samples[i * channels:(i + 1) * channels]
        if color == 0:
            pixels.extend((s[0], s[0], s[0], 255))
        elif color == 4:
            pixels.extend((s[0], s[0], s[0], s[1]))
        elif color == 2:
            pixels.extend((s[0], s[1], s[2], 255))
        elif color == 6:
            pixels.extend(s)
        else:
            idx = s[0]
            if 3 * idx + 3 > len(palette):
                raise PngError("%s: palette index out of range" % path)
            alpha = trns[idx] if idx < len(trns) else 255
            pixels.extend((palette[3 * idx], palette[3 * idx + 1], palette[3 * idx + 2], alpha))
    return width, height, pixels


def compare(path_a, path_b, tolerance, max_bad_fraction):
    """Returns (ok, message) for one pair of images."""
    wa, ha, pa = read_png(path_a)
    wb, hb, pb = read_png(path_b)
    if (wa, ha) != (wb, hb):
        return False, "size %dx%d vs %dx%d" % (wa, ha, wb, hb)
    bad = 0
    worst = 0
    first = None
    for i in range(wa * ha):
        d = max(abs(pa[4 * i + c] - pb[4 * i + c]) for c in range(4))
        worst = max(worst, d)
        if d > tolerance:
            bad += 1
            if first is None:
                first = (i % wa, i // wa, tuple(pa[4 * i:4 * i + 4]), tuple(pb[4 * i:4 * i + 4]))
    fraction = bad / float(wa * ha) if wa * ha else 0.0
    msg = "%dx%d, %d pixel(s) over tolerance %d (%.4f%%), largest difference %d" % (
        wa, ha, bad, tolerance, 100.0 * fraction, worst)
    if first is not None:
        msg += "; first at (%d,%d): %s vs %s" % first
    return fraction <= max_bad_fraction, msg


def ink(path):
    """Pixels of an image with alpha over half."""
    _, _, p = read_png(path)
    return sum(1 for a in p[3::4] if a > 127)


def png_names(directory):
    return sorted(n for n in os.listdir(directory) if n.lower().endswith(".png"))


def main(argv):
    ap = argparse.ArgumentParser(description="Compare PNG frames pixel by pixel.")
    ap.add_argument("--tolerance", type=int, default=2)
    ap.add_argument("--max-bad-fraction", type=float, default=0.0)
    ap.add_argument("--expect-count", type=int, default=None)
    ap.add_argument("--min-ink", type=int, default=0,
                    help="each image of A must have this many pixels with alpha over half")
    ap.add_argument("a")
    ap.add_argument("b")
    args = ap.parse_args(argv)

    try:
        if os.path.isdir(args.a) and os.path.isdir(args.b):
            names_a, names_b = png_names(args.a), png_names(args.b)
            if names_a != names_b:
                print("frame sets differ: %s vs %s" % (names_a, names_b))
                return 1
            if not names_a:
                print("no PNG frames in %s" % args.a)
                return 1
            if args.expect_count is not None and len(names_a) != args.expect_count:
                print("expected %d frames, found %d" % (args.expect_count, len(names_a)))
                return 1
            pairs = [(os.path.join(args.a, n), os.path.join(args.b, n)) for n in names_a]
        else:
            pairs = [(args.a, args.b)]
        failed = 0
        for pa, pb in pairs:
            ok, msg = compare(pa, pb, args.tolerance, args.max_bad_fraction)
            if args.min_ink:
                lit = ink(pa)
                msg += ", %d pixel(s) of ink" % lit
                ok = ok and lit >= args.min_ink
            print("%s %s: %s" % ("match" if ok else "MISMATCH", os.path.basename(pa), msg))
            failed += 0 if ok else 1
    except (OSError, PngError, struct.error) as e:
        print("error: %s" % e)
        return 2
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
