#!/usr/bin/env python3
"""Writes the seed corpus: small valid pictures in both CGA layouts, and a
few near misses, for fuzz_header; for fuzz_writer the same files serve, as
the writer takes any bytes (a name, block sizes, then the data). fuzz_rle
takes a line size and a line count, then encoded data, and checks the whole
input as a picture too: it gets its own seeds and the pictures. fuzz_unpack
takes the data after a header: whole pictures, with runs that stop at line
ends and runs that go on across them, and a few that are short or too long.
fuzz_pcx_reader and fuzz_png get small pictures in every layout the readers
take. fuzz_sprite gets sprites and tile maps in both depths, drawn inside
the picture, across its edges and far outside, and a few damaged records.

usage: make_corpus.py [CORPUS_DIR]   (default: the corpus/ beside this file)"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
# The compatibility tests' header builder makes the valid pictures here too.
sys.path.insert(0, os.path.join(HERE, "..", "tests", "compat"))
sys.dont_write_bytecode = True
from compat import cga_header  # noqa: E402


def rle_line(value):
    """One line of 80 equal bytes: a run of 63 and a run of 17."""
    return bytes([0xC0 | 63, value, 0xC0 | 17, value])


SEEDS = {
    "cga2_lines": cga_header(2, 320) + b"".join(rle_line(v) for v in (0x00, 0x55, 0xAA, 0xFF)),
    "cga1_lines": cga_header(1, 640) + b"".join(rle_line(v) for v in (0x0F, 0xF0)),
    "cga2_three": cga_header(2, 320) + bytes([10, 193, 255]),
    "cga1_every_byte": cga_header(1, 640) + bytes(range(256)),
    "cga2_header_only": cga_header(2, 320),
    "cga_short_68": cga_header(2, 320)[:68],
    "dpi_72": cga_header(2, 320, 72, 72) + bytes([0xC1, 0]),
    "writer_blocks": b"\x05LOGO-1\x03\x01\x10\x11" + bytes(range(200)),
}


# Line size - 1 and line count - 1, then the data: runs that end at line
# ends, one that crosses, a zero-length run, a count with no value after it.
RLE_SEEDS = {
    "rle_lines": bytes([79, 3]) + b"".join(rle_line(v) for v in (0x00, 0x55, 0xAA, 0xFF)),
    "rle_across": bytes([3, 1, 0xC6, 0x11, 0x22, 0x33]),
    "rle_zero_run": bytes([3, 0, 0xC0, 0x11, 1, 2, 3, 4]),
    "rle_dangling_count": bytes([3, 1, 1, 2, 0xC5]),
    "rle_trailing_palette": bytes([0, 0, 7, 0x0C]) + bytes(768),
}


def runs_across_lines(value):
    """A whole picture in runs of 63 that go on across line ends."""
    return bytes([0xC0 | 63, value]) * (16000 // 63) + bytes([0xC0 | 16000 % 63, value])


def testcard_data():
    with open(os.path.join(HERE, "..", "examples", "testcard.pcx"), "rb") as f:
        return f.read()[128:]


UNPACK_SEEDS = {
    "lines": b"".join(rle_line(v) for v in (0x00, 0x55, 0xAA, 0xFF) * 50),
    "across_lines": runs_across_lines(0x1B),
    "testcard": testcard_data(),
    "short": b"".join(rle_line(v) for v in (0x0F, 0xF0) * 60),
    "too_long": runs_across_lines(0xC7) + bytes([0xC2, 0, 7]),
    "zero_run": b"".join(rle_line(v) for v in (0x33,) * 100) + bytes([0xC0, 1]),
}


def position(value, how=0):
    """A position as fuzz_sprite reads it: a selector below 200 takes the
    value modulo 700, below 250 as it is, above that far out."""
    return struct.pack("<BH", how, value & 0xFFFF)


def sprite_seed(kind, width, height, frames, frame, x, y, extra=b""):
    """A frame number one past the last is kept by an odd byte after it."""
    keep = b"\x01" if frame == frames else b""
    return (bytes([kind, width - 1, height - 1, frames - 1]) + extra + bytes([frame]) + keep
            + x + y + bytes((i * 29 + 3) & 0xFF for i in range(300)))


def tilemap_seed(kind, width_bytes, tile_height, tiles, columns, rows, whole, window, scroll,
                 bad=255, extra=b""):
    wx, wy, ww, wh = window
    return (bytes([kind, width_bytes - 1, tile_height - 1, tiles - 1, columns - 1, rows - 1,
                   bad]) + extra + bytes([whole]) + position(wx) + position(wy)
            + struct.pack("<BH", 0, ww) + struct.pack("<BH", 0, wh)
            + position(scroll[0]) + position(scroll[1])
            + bytes((i * 7) % 251 for i in range(columns * rows))
            + bytes((i * 53 + 17) & 0xFF for i in range(200)))


# Kind: bit 0 a tile map, bit 1 one bit per pixel, bits 2 on a damage.
SPRITE_SEEDS = {
    "sprite2_inside": sprite_seed(0x00, 13, 7, 3, 1, position(101), position(50)),
    "sprite2_left_top": sprite_seed(0x00, 16, 16, 2, 0, position(-5), position(-9)),
    "sprite1_right_bottom": sprite_seed(0x02, 21, 5, 3, 2, position(630), position(197)),
    "sprite_far_out": sprite_seed(0x00, 8, 8, 1, 0, position(0, 255), position(3, 254)),
    "sprite_row_damaged": sprite_seed(5 << 2, 13, 7, 1, 0, position(3), position(3), b"\x02"),
    "sprite_no_frame": sprite_seed(0x00, 4, 4, 2, 2, position(3), position(3)),
    "tilemap2_window": tilemap_seed(0x01, 2, 4, 5, 20, 12, 0, (3, 5, 101, 60), (13, 7)),
    "tilemap1_whole": tilemap_seed(0x03, 1, 8, 4, 45, 8, 1, (0, 0, 0, 0), (-3, 2)),
    "tilemap_bad_entry": tilemap_seed(0x01, 1, 3, 3, 10, 10, 1, (0, 0, 0, 0), (5, 5), bad=0),
    "tilemap_width_damaged": tilemap_seed(1 << 2 | 1, 1, 3, 3, 4, 4, 1, (0, 0, 0, 0), (0, 0),
                                          extra=b"\x06"),
    # Tiles 8 pixels wide made for 1 bit per pixel, and the record says 2.
    "tilemap_depth_changed": tilemap_seed(8 << 2 | 3, 1, 4, 3, 6, 5, 0, (5, 5, 200, 100),
                                          (3, 1), extra=b"\x02"),
}


def pcx_rle(line):
    out, i = bytearray(), 0
    while i < len(line):
        run = 1
        while i + run < len(line) and run < 63 and line[i + run] == line[i]:
            run += 1
        if run > 1 or line[i] >= 0xC0:
            out.append(0xC0 | run)
        out.append(line[i])
        i += run
    return bytes(out)


def pcx(bits, planes, width, height, value_of, colour_map=b"", vga=False):
    """A small PCX picture of any layout; value_of(x, y, plane) is the value
    of a pixel in one plane."""
    bpl = (width * bits + 7) // 8
    bpl += bpl % 2
    raw = bytearray(128)
    raw[0:4] = bytes([10, 5, 1, bits])
    raw[8:16] = struct.pack("<4H", width - 1, height - 1, 300, 300)
    raw[16:16 + len(colour_map)] = colour_map
    raw[65] = planes
    raw[66:68] = struct.pack("<H", bpl)
    data = bytearray()
    for y in range(height):
        for p in range(planes):
            line = bytearray(bpl)
            for x in range(width):
                bit = x * bits
                line[bit // 8] |= (value_of(x, y, p) & ((1 << bits) - 1)) << (8 - bits - bit % 8)
            data += pcx_rle(line)
    out = bytes(raw) + bytes(data)
    if vga:
        out += b"\x0c" + bytes((i * 7) & 0xFF for i in range(768))
    return out


def huge_pcx():
    """A header that declares 10000 x 10000 over a few bytes of data."""
    raw = bytearray(pcx(8, 1, 1, 1, lambda x, y, p: 0))
    struct.pack_into("<2H", raw, 8, 9999, 9999)
    struct.pack_into("<H", raw, 66, 10000)
    return bytes(raw)


EGA_MAP = bytes((i * 37) & 0xFF for i in range(48))

# The layouts the reader takes, small, and a few it refuses.
PCX_READER_SEEDS = {
    "mono": pcx(1, 1, 13, 5, lambda x, y, p: (x + y) % 2),
    "cga": pcx(2, 1, 17, 6, lambda x, y, p: x + y, bytes([0, 0, 0, 85, 255, 255, 255, 85, 255, 255, 255, 255])),
    "ega_planes": pcx(1, 4, 19, 4, lambda x, y, p: (x >> p) ^ y, EGA_MAP),
    "three_planes": pcx(1, 3, 9, 3, lambda x, y, p: (x * y) >> p, EGA_MAP),
    "nibbles": pcx(4, 1, 15, 3, lambda x, y, p: x, EGA_MAP),
    "vga": pcx(8, 1, 11, 4, lambda x, y, p: x * 23 + y, vga=True),
    "grey": pcx(8, 1, 11, 4, lambda x, y, p: x * 23 + y),
    "truecolour": pcx(8, 3, 7, 5, lambda x, y, p: x * 30 + y * 7 + p * 80),
    "rgba": pcx(8, 4, 7, 5, lambda x, y, p: x * 30 + y * 7 + p * 60),
    "cga_screen": cga_header(2, 320) + b"".join(rle_line(y * 37 & 0xFF) for y in range(200)),
    "huge": huge_pcx(),
}


def png(width, height, colour_type, depth, rows, extra=b""):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)) +
            extra + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


PNG_SEEDS = {
    "rgb": png(8, 4, 2, 8, [bytes((x * 30 + y * 50 + c * 70) & 0xFF for x in range(8) for c in range(3)) for y in range(4)]),
    "rgba": png(5, 3, 6, 8, [bytes((x * 50 + c * 60 + y) & 0xFF for x in range(5) for c in range(4)) for y in range(3)]),
    "grey16": png(4, 4, 0, 16, [bytes((x * 60 + y) & 0xFF for x in range(8)) for y in range(4)]),
    "grey_alpha": png(4, 2, 4, 8, [bytes((x * 60 + y * 9) & 0xFF for x in range(8)) for y in range(2)]),
    "palette_2bit": png(8, 2, 3, 2, [bytes([0x1B, 0xE4]) for _ in range(2)],
                        struct.pack(">I", 12) + b"PLTE" + bytes([0, 0, 0, 85, 255, 255, 255, 85, 255, 255, 255, 255]) +
                        struct.pack(">I", zlib.crc32(b"PLTE" + bytes([0, 0, 0, 85, 255, 255, 255, 85, 255, 255, 255, 255])))),
}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corpus")
    for target, seeds in (("fuzz_header", SEEDS), ("fuzz_writer", SEEDS),
                          ("fuzz_rle", {**SEEDS, **RLE_SEEDS}),
                          ("fuzz_unpack", UNPACK_SEEDS), ("fuzz_sprite", SPRITE_SEEDS),
                          ("fuzz_pcx_reader", PCX_READER_SEEDS), ("fuzz_png", PNG_SEEDS)):
        directory = os.path.join(root, target)
        os.makedirs(directory, exist_ok=True)
        for name, raw in seeds.items():
            with open(os.path.join(directory, name), "wb") as f:
                f.write(raw)


if __name__ == "__main__":
    main()
