#!/usr/bin/env python3
"""cgapcx make on flat art, read back by netpbm's pcxtoppm: pictures drawn
here in free colours, with transparency, exported at two and three times
the screen's size, in 6-bit DAC colours and as BMP and GIF, each with the
colour that every one of its colours must come out as.

usage: cgapcx_art.py CGAPCX_BINARY"""

import os
import struct
import sys
import zlib

import compat
from cgapcx_make import decoded_pixels, make

GREY, SUN = (0xA8, 0xA8, 0xA8), (0xF8, 0xE0, 0x40)
NAVY, GRASS, ORANGE, PALE = (0x1A, 0x23, 0x7E), (0x4C, 0xAF, 0x50), (0xFF, 0x98, 0x00), (0xFF, 0xF5, 0x9D)
AMBER, BLACK, WHITE, RED = (0xFF, 0xB0, 0x00), (0, 0, 0), (0xF0, 0xF0, 0xF0), (0xC0, 0x30, 0x30)
CLEAR = None  # a wholly transparent pixel


def draw(width, height, colour_at):
    return [[colour_at(x, y) for x in range(width)] for y in range(height)]


def sun(x, y):
    return SUN if (x - 240) ** 2 + (y - 50) ** 2 < 900 else GREY


def four(x, y):
    if y >= 150:
        return GRASS
    if x >= 200 and y >= 80:
        return ORANGE
    return PALE if x < 60 and y < 40 else NAVY


def amber(x, y):
    return AMBER if (x // 3 + y // 2) % 5 == 0 else BLACK


def clear(x, y):
    if y < 100:
        return CLEAR
    return RED if 100 <= x < 200 and y >= 140 else WHITE


def dac(x, y):
    """Palette 0 high on blue in the levels a 6-bit DAC gives: 00 54 A8 FC."""
    return [(0, 0, 0xA8), (0x54, 0xFC, 0x54), (0xFC, 0x54, 0x54), (0xFC, 0xFC, 0x54)][(x // 7 + y // 3) % 4]


def scaled(picture, factor):
    return [[p for p in row for _ in range(factor)] for row in picture for _ in range(factor)]


def png(picture):
    alpha = any(p is CLEAR for row in picture for p in row)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + b"".join(bytes(p + (255,) if alpha else p) if p is not CLEAR
                                     else bytes(4) for p in row) for row in picture)
    header = struct.pack(">IIBBBBB", len(picture[0]), len(picture), 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) +
            chunk(b"IEND", b""))


def bmp(picture):
    """A 24-bit BMP, rows bottom up, each padded to four bytes."""
    width, height = len(picture[0]), len(picture)
    pad = (4 - width * 3 % 4) % 4
    data = b"".join(b"".join(bytes(reversed(p)) for p in row) + bytes(pad) for row in reversed(picture))
    return (b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54) +
            struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0) + data)


def gif(picture):
    """An 8-bit GIF whose LZW codes are each 9 bits, with a clear code every
    254 pixels so that the code size never grows."""
    colours = sorted({p for row in picture for p in row})
    table = b"".join(bytes(c) for c in colours) + bytes(3 * (256 - len(colours)))
    index = {c: i for i, c in enumerate(colours)}
    codes = []
    pixels = [index[p] for row in picture for p in row]
    for at in range(0, len(pixels), 254):
        codes.append(256)
        codes.extend(pixels[at:at + 254])
    codes.append(257)
    bits, n, out = 0, 0, bytearray()
    for code in codes:
        bits |= code << n
        n += 9
        while n >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            n -= 8
    if n:
        out.append(bits)
    blocks = b"".join(bytes([len(out[i:i + 255])]) + out[i:i + 255] for i in range(0, len(out), 255))
    width, height = len(picture[0]), len(picture)
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF7, 0, 0) + table +
            b"," + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x08" + blocks + b"\x00;")


# Each case: the file, how it is written, the options, the summary's choice,
# and the colour that pcxtoppm must decode for each colour drawn.
CASES = [
    ("sun.png", png, draw(320, 200, sun), [], "mode 4, palette 1, background 14",
     {GREY: (0xAA, 0xAA, 0xAA), SUN: (0xFF, 0xFF, 0x55)}),
    ("four.png", png, draw(320, 200, four), [], "mode 4, palette 0, background 1",
     {NAVY: (0, 0, 0xAA), GRASS: (0, 0xAA, 0), ORANGE: (0xAA, 0, 0), PALE: (0xAA, 0x55, 0)}),
    ("amber.png", png, draw(640, 200, amber), [], "mode 6, foreground 14",
     {BLACK: BLACK, AMBER: (0xFF, 0xFF, 0x55)}),
    ("clear.png", png, draw(320, 200, clear), [], "mode 5, palette 2 high, background 0",
     {CLEAR: BLACK, WHITE: (0xFF, 0xFF, 0xFF), RED: (0xFF, 0x55, 0x55)}),
    ("twice.png", png, scaled(draw(320, 200, four), 2), [], "mode 4, palette 0, background 1",
     {NAVY: (0, 0, 0xAA), GRASS: (0, 0xAA, 0), ORANGE: (0xAA, 0, 0), PALE: (0xAA, 0x55, 0)}),
    ("thrice.png", png, scaled(draw(320, 200, four), 3), ["--fit"],
     "mode 4, palette 0, background 1",
     {NAVY: (0, 0, 0xAA), GRASS: (0, 0xAA, 0), ORANGE: (0xAA, 0, 0), PALE: (0xAA, 0x55, 0)}),
    ("wide-twice.png", png, scaled(draw(640, 200, amber), 2), [], "mode 6, foreground 14",
     {BLACK: BLACK, AMBER: (0xFF, 0xFF, 0x55)}),
    ("dac.png", png, draw(320, 200, dac), ["--exact"], "mode 4, palette 0 high, background 1",
     {(0, 0, 0xA8): (0, 0, 0xAA), (0x54, 0xFC, 0x54): (0x55, 0xFF, 0x55),
      (0xFC, 0x54, 0x54): (0xFF, 0x55, 0x55), (0xFC, 0xFC, 0x54): (0xFF, 0xFF, 0x55)}),
    ("four.bmp", bmp, draw(320, 200, four), [], "mode 4, palette 0, background 1",
     {NAVY: (0, 0, 0xAA), GRASS: (0, 0xAA, 0), ORANGE: (0xAA, 0, 0), PALE: (0xAA, 0x55, 0)}),
    ("sun.gif", gif, draw(320, 200, sun), [], "mode 4, palette 1, background 14",
     {GREY: (0xAA, 0xAA, 0xAA), SUN: (0xFF, 0xFF, 0x55)}),
]


def body(directory):
    cgapcx = sys.argv[1]
    tools = compat.need_tools("pcxtoppm")
    for name, writer, picture, options, choice, shown in CASES:
        with open(os.path.join(directory, name), "wb") as f:
            f.write(writer(picture))
        err = make(cgapcx, directory, name, "OUT.PCX", *options)
        compat.check(err.startswith(f"cgapcx: OUT.PCX: {choice};"), f"{name}: {err!r}, not {choice!r}")
        width, height, pixels = decoded_pixels(tools["pcxtoppm"], os.path.join(directory, "OUT.PCX"))
        # The picture at the screen's size: the exports by their factor.
        factor = len(picture) // 200
        expected = b"".join(bytes(shown[row[x * factor]]) for row in picture[::factor]
                            for x in range(len(row) // factor))
        compat.check((width, height) == (len(picture[0]) // factor, 200), f"{name}: {width} x {height}")
        compat.check(pixels == expected, f"{name}: pcxtoppm decodes other pixels")
    print(f"{len(CASES)} art pictures decode to the colours expected")


if __name__ == "__main__":
    compat.main_wrapper(body)
