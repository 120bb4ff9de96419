#!/usr/bin/env python3
"""The sprite and tile map routines (dos/cga_sprite.c, with cga_bios.c's
video read and retrace wait) built with bcc into sprite_show.c and run in
DOSBox (machine=cga), in mode 4 and in mode 6: a tile map, two windows of
it scrolled to odd pixels, sprites with holes drawn over each other,
clipped at the four edges, and saved under and restored as they move. The
screenshot must equal, pixel for pixel, the same drawings made here a pixel
at a time. The sprite and tile data are packed here too, from the layout
that cga_sprite.h documents, apart from the project's own packer. The
screenshots and the images they must equal are kept in SCREENSHOT_DIR.

usage: sprite_screen.py SCREENSHOT_DIR"""

import os
import subprocess
import sys

import cga_pictures
import screenshot
from cga_pictures import compat

HERE = os.path.dirname(os.path.abspath(__file__))
DOS_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "dos"))

STEP_MAP, STEP_WINDOW, STEP_DRAW, STEP_SAVE, STEP_RESTORE = range(5)


class sprite:
    """Frames of width x height values, None where transparent."""

    def __init__(self, width, height, bits, frames):
        self.width, self.height, self.bits = width, height, bits
        self.frames = []
        for f in range(frames):
            values = []
            for y in range(height):
                for x in range(width):
                    hole = (x - width // 2) ** 2 + (y - height // 2) ** 2 < (f + 2) ** 2
                    edge = x == (0 if f % 2 == 0 else width - 1) or (x * 5 + y * 3 + f) % 7 == 0
                    values.append(None if hole or edge else (x + 2 * y + f) % (1 << bits))
            self.frames.append(values)

    def packed(self):
        """The data: for each frame, shift, row and byte a mask and a pixel
        byte; the pixel at position s + p, the leftmost in the high bits."""
        per_byte, bits = 8 // self.bits, self.bits
        row = (self.width * bits + 7) // 8 + 1
        out = bytearray()
        for values in self.frames:
            for s in range(per_byte):
                for y in range(self.height):
                    mask, pixels = [0xFF] * row, [0] * row
                    for p in range(self.width):
                        v = values[y * self.width + p]
                        if v is None:
                            continue
                        at = s + p
                        shift = 8 - bits * (at % per_byte + 1)
                        mask[at // per_byte] &= ~(((1 << bits) - 1) << shift) & 0xFF
                        pixels[at // per_byte] |= v << shift
                    for i in range(row):
                        out += bytes([mask[i], pixels[i]])
        return row, bytes(out)


class tile_map:
    def __init__(self, tile_width, tile_height, bits, columns, rows, tiles):
        self.tile_width, self.tile_height, self.bits = tile_width, tile_height, bits
        self.columns, self.rows = columns, rows
        self.tiles = [[(x * (t + 1) + y * 3 + t) % (1 << bits) if x > 1 else (t >> x) & 1
                       for y in range(tile_height) for x in range(tile_width)]
                      for t in range(tiles)]
        self.map = [(i * 7 + i // columns) % tiles for i in range(columns * rows)]

    def pixel(self, x, y):
        t = self.map[y // self.tile_height * self.columns + x // self.tile_width]
        return self.tiles[t][y % self.tile_height * self.tile_width + x % self.tile_width]

    def tile_data(self):
        out = bytearray()
        per_byte = 8 // self.bits
        for values in self.tiles:
            for y in range(self.tile_height):
                for b in range(self.tile_width // per_byte):
                    byte = 0
                    for k in range(per_byte):
                        byte = byte << self.bits | values[y * self.tile_width + b * per_byte + k]
                    out.append(byte)
        return bytes(out)


class screen:
    """Pixel values, drawn by what each step means."""

    def __init__(self, bits):
        self.bits, self.width = bits, 640 // bits
        self.values = [[0] * self.width for _ in range(200)]
        self.saved = {}

    def on(self, x, y):
        return 0 <= x < self.width and 0 <= y < 200

    def window(self, m, wx, wy, ww, wh, ox, oy):
        for y in range(max(wy, 0), min(wy + wh, 200)):
            for x in range(max(wx, 0), min(wx + ww, self.width)):
                mx, my = x - ox, y - oy
                if 0 <= mx < m.columns * m.tile_width and 0 <= my < m.rows * m.tile_height:
                    self.values[y][x] = m.pixel(mx, my)

    def draw(self, s, frame, x0, y0):
        for y in range(s.height):
            for x in range(s.width):
                v = s.frames[frame][y * s.width + x]
                if v is not None and self.on(x0 + x, y0 + y):
                    self.values[y0 + y][x0 + x] = v

    def rectangle(self, s, x0, y0):
        """The pixels a sprite at (x0, y0) may touch: its rows, and the
        whole bytes of a shifted row, one more than the sprite needs."""
        per_byte = 8 // s.bits
        row = (s.width * s.bits + 7) // 8 + 1
        left = x0 // per_byte * per_byte
        return [(x, y) for y in range(y0, y0 + s.height)
                for x in range(left, left + row * per_byte) if self.on(x, y)]

    def save(self, s, x0, y0, area):
        self.saved[area] = {(x, y): self.values[y][x] for x, y in self.rectangle(s, x0, y0)}

    def restore(self, s, x0, y0, area):
        for (x, y), v in self.saved[area].items():
            self.values[y][x] = v


def steps_for(width, a, b):
    """The drawings, for a screen width pixels wide: sprite a is the larger;
    the first of each step is the kind, then the sprite and a to f."""
    return [
        (STEP_MAP, 0, -3, -5, 0, 0, 0, 0),
        (STEP_WINDOW, 0, 37, 23, 101, 61, 13, 7),
        (STEP_WINDOW, 0, width - 50, 150, 80, 80, -5, 190),
        # A move: save, draw, restore, save at the next place, draw.
        (STEP_SAVE, 0, 100, 90, 0, 0, 0, 0),
        (STEP_DRAW, 0, 100, 90, 0, 0, 0, 0),
        (STEP_RESTORE, 0, 100, 90, 0, 0, 0, 0),
        (STEP_SAVE, 0, 103, 91, 0, 0, 0, 0),
        (STEP_DRAW, 0, 103, 91, 1, 0, 0, 0),
        # Clipped at the left and bottom, at the right and top; overlapping.
        (STEP_DRAW, 1, -5, 195, 1, 0, 0, 0),
        (STEP_DRAW, 0, width - 7, -9, len(a.frames) - 1, 0, 0, 0),
        (STEP_DRAW, 1, 110, 95, 0, 0, 0, 0),
        (STEP_DRAW, 1, width - 3, 197, 0, 0, 0, 0),
        # Two sprites over each other, taken off again in the other order.
        (STEP_SAVE, 1, 201, 40, 1, 0, 0, 0),
        (STEP_DRAW, 1, 201, 40, 0, 0, 0, 0),
        (STEP_SAVE, 0, 206, 42, 2, 0, 0, 0),
        (STEP_DRAW, 0, 206, 42, 1, 0, 0, 0),
        (STEP_RESTORE, 0, 206, 42, 2, 0, 0, 0),
        (STEP_RESTORE, 1, 201, 40, 1, 0, 0, 0),
        (STEP_SAVE, 1, 2, 3, 3, 0, 0, 0),
        (STEP_DRAW, 1, 2, 3, 1, 0, 0, 0),
    ]


def model(bits, sprites, m, steps):
    p = screen(bits)
    for kind, n, a, b, c, d, e, f in steps:
        s = sprites[n]
        if kind == STEP_MAP:
            p.window(m, 0, 0, 640, 200, a, b)
        elif kind == STEP_WINDOW:
            p.window(m, a, b, c, d, a - e, b - f)
        elif kind == STEP_DRAW:
            p.draw(s, c, a, b)
        elif kind == STEP_SAVE:
            p.save(s, a, b, c)
        else:
            p.restore(s, a, b, c)
    return p.values


def c_bytes(values):
    return ",".join(str(v) for v in values)


def art_source(mode, colours, sprites, m, steps):
    lines = ['#include "sprite_show.h"', ""]
    records = []
    for n, s in enumerate(sprites):
        row, data = s.packed()
        lines.append(f"static unsigned char CGA_FAR SPRITE{n}[{len(data)}] = {{{c_bytes(data)}}};")
        records.append(f"{{{s.width}, {s.height}, {len(s.frames)}, {8 // s.bits}, {row}, "
                       f"SPRITE{n}}}")
    lines.append(f"cga_sprite SPRITES[] = {{{', '.join(records)}}};")
    tiles = m.tile_data()
    lines.append(f"static unsigned char CGA_FAR TILES[{len(tiles)}] = {{{c_bytes(tiles)}}};")
    lines.append(f"static unsigned CGA_FAR ENTRIES[{len(m.map)}] = {{{c_bytes(m.map)}}};")
    lines.append(f"cga_tilemap MAP = {{{m.tile_width}, {m.tile_height}, {len(m.tiles)}, "
                 f"{m.columns}, {m.rows}, TILES, ENTRIES, {m.bits}}};")
    lines.append("struct show_step STEPS[] = {")
    lines += ["    {" + ", ".join(str(v) for v in step) + "}," for step in steps]
    lines += ["};", f"int STEP_COUNT = {len(steps)};", f"int SHOW_MODE = {mode};",
              f"int SHOW_COLOURS = {colours};", ""]
    return "\n".join(lines)


class case:
    def __init__(self, name, mode, colours, sprites, tiles):
        self.name, self.mode, self.colours = name, mode, colours
        self.sprites, self.tiles = sprites, tiles


CASES = [
    case("sprites_mode4", 4, 0x30, [(16, 16, 3), (13, 7, 2)], (8, 8, 41, 26, 6)),
    case("sprites_mode6", 6, 0x0F, [(24, 16, 2), (21, 5, 2)], (16, 8, 41, 26, 5)),
]


def expected_rgb(c, values):
    rgb_of = [cga_pictures.RGBI[i] for i in cga_pictures.shown_colours(c.mode, c.colours)]
    rows = [b"".join(rgb_of[v] for v in row) for row in values]
    if c.mode == 6:  # DOSBox saves each of mode 6's lines twice
        return len(values[0]), 400, b"".join(r + r for r in rows)
    return len(values[0]), 200, b"".join(rows)


def code_size(tools, work):
    obj = os.path.join(work, "cga_sprite.o")
    run = subprocess.run([tools["bcc"], "-Md", "-ansi", "-c", "-o", obj,
                          os.path.join(DOS_DIR, "cga_sprite.c")],
                         capture_output=True, text=True, timeout=120)
    compat.check(run.returncode == 0 and run.stderr == "", f"bcc cga_sprite.c:\n{run.stderr}")
    run = subprocess.run([tools["size86"], obj], capture_output=True, text=True, timeout=60)
    compat.check(run.returncode == 0, f"size86: {run.stderr}")
    return int(run.stdout.splitlines()[1].split()[0])


def test(work):
    tools = compat.need_tools("bcc", "as86", "ld86", "size86", "dosbox", "Xvfb", "xdotool")
    keep_dir = sys.argv[1]
    os.makedirs(keep_dir, exist_ok=True)
    xvfb, display = screenshot.start_xvfb(tools)
    try:
        for c in CASES:
            bits = 2 if c.mode == 4 else 1
            sprites = [sprite(w, h, bits, f) for w, h, f in c.sprites]
            tw, th, columns, rows, count = c.tiles
            m = tile_map(tw, th, bits, columns, rows, count)
            steps = steps_for(640 // bits, sprites[0], sprites[1])
            directory = os.path.join(work, c.name)
            os.makedirs(directory)
            with open(os.path.join(directory, "art.c"), "w") as f:
                f.write(art_source(c.mode, c.colours, sprites, m, steps))
            run = subprocess.run(
                [tools["bcc"], "-Md", "-ansi", "-I" + DOS_DIR, "-I" + HERE, "-o", "SHOW.COM",
                 os.path.join(HERE, "sprite_show.c"), "art.c",
                 os.path.join(DOS_DIR, "cga_sprite.c"), os.path.join(DOS_DIR, "cga_bios.c")],
                cwd=directory, capture_output=True, text=True, timeout=300)
            compat.check(run.returncode == 0, f"{c.name}: bcc:\n{run.stdout}{run.stderr}")
            png = screenshot.screenshot(tools, display, work, directory)
            with open(os.path.join(directory, "DRAWN.TXT")) as f:
                said = f.read().strip()
            compat.check(said == "drawn", f"{c.name}: SHOW.COM says {said!r}")
            got = cga_pictures.read_png(png)
            cga_pictures.write_png(os.path.join(keep_dir, c.name + "_screen.png"), *got)
            want = expected_rgb(c, model(bits, sprites, m, steps))
            pixels = screenshot.compare(screenshot.case(c.name, "", c.mode, c.colours, ""), got,
                                        want, keep_dir)
            print(f"{c.name}: {len(steps)} drawings, {pixels} pixels of the screenshot equal "
                  "to the drawings made a pixel at a time")
    finally:
        screenshot.stop(xvfb)
    print(f"cga_sprite.c: {code_size(tools, work)} bytes of code in a bcc .COM program")


if __name__ == "__main__":
    compat.main_wrapper(test)
