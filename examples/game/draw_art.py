#!/usr/bin/env python3
"""Draws the game's art in the CGA's palette 1, intense, on black (black,
light cyan, light magenta, white), and in white on black for 640 x 200, as
an artist would leave it in the source tree: art/title.png, the 320 x 200
title screen; art/sprites.png, a sheet of four 16 x 16 frames on a
transparent ground; art/level.png, the 320 x 200 background, made of 8 x 8
tiles; and art/sprites640.png and art/level640.png (16 x 8 tiles), the same
for 640 x 200. The build makes the title into a CGA picture with cgapcx
make, and the rest into sprites and tile maps with cgapcx sprites and
tiles.

usage: draw_art.py [DIRECTORY]   (default: art/ beside this script)"""

import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 320, 200
BLACK, CYAN, MAGENTA, WHITE = range(4)
# As RGB: RGBI colours 0, 11, 13 and 15.
COLOURS = [bytes.fromhex(c) for c in ("000000", "55FFFF", "FF55FF", "FFFFFF")]

# A 5 x 7 font, the top row first.
FONT = {
    "A": "01110 10001 10001 11111 10001 10001 10001",
    "C": "01110 10001 10000 10000 10000 10001 01110",
    "E": "11111 10000 10000 11110 10000 10000 11111",
    "G": "01110 10001 10000 10111 10001 10001 01111",
    "K": "10001 10010 10100 11000 10100 10010 10001",
    "P": "11110 10001 10001 11110 10000 10000 10000",
    "Q": "01110 10001 10001 10001 10101 10010 01101",
    "R": "11110 10001 10001 11110 10100 10010 10001",
    "S": "01111 10000 10000 01110 00001 00001 11110",
    "T": "11111 00100 00100 00100 00100 00100 00100",
    "U": "10001 10001 10001 10001 10001 10001 01110",
    "Y": "10001 10001 01010 00100 00100 00100 00100",
    " ": "00000 00000 00000 00000 00000 00000 00000",
}


def canvas():
    return [[BLACK] * WIDTH for _ in range(HEIGHT)]


def text(pixels, message, left, top, scale, colour):
    for i, letter in enumerate(message):
        for row, bits in enumerate(FONT[letter].split()):
            for col, bit in enumerate(bits):
                if bit == "1":
                    for y in range(scale):
                        for x in range(scale):
                            pixels[top + row * scale + y][left + (i * 6 + col) * scale + x] = \
                                colour


def centred(message, scale):
    return (WIDTH - (6 * len(message) - 1) * scale) // 2


def title_screen():
    pixels = canvas()
    # Stars: a fixed scatter, so the picture is the same on every run.
    seed = 12345
    for _ in range(90):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        x, y = seed % WIDTH, (seed >> 9) % 120
        pixels[y][x] = WHITE if seed & 0x100 else CYAN
    # The moon, with craters.
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if (x - 266) ** 2 + (y - 94) ** 2 <= 20 ** 2:
                crater = ((x - 259) ** 2 + (y - 88) ** 2 <= 4 ** 2
                          or (x - 273) ** 2 + (y - 101) ** 2 <= 3 ** 2
                          or (x - 271) ** 2 + (y - 84) ** 2 <= 2 ** 2)
                pixels[y][x] = CYAN if crater else WHITE
    # Two ridges of mountains: the far one magenta, the near one in a
    # cyan and black checker with a white crest.
    for x in range(WIDTH):
        far = int(118 + 22 * math.sin(x / 23.0) + 9 * math.sin(x / 7.0 + 1))
        near = int(150 + 16 * math.sin(x / 31.0 + 2) + 6 * math.sin(x / 11.0))
        for y in range(far, HEIGHT):
            pixels[y][x] = MAGENTA
        for y in range(near, HEIGHT):
            pixels[y][x] = WHITE if y - near < 2 else (CYAN if (x + y) % 2 else BLACK)
    # The title with a shadow, and the line under it.
    text(pixels, "CGA QUEST", centred("CGA QUEST", 4) + 2, 26, 4, MAGENTA)
    text(pixels, "CGA QUEST", centred("CGA QUEST", 4), 24, 4, WHITE)
    for x in range(centred("CGA QUEST", 4), WIDTH - centred("CGA QUEST", 4)):
        pixels[62][x] = CYAN
    # The prompt on a black band over the mountains.
    for y in range(176, 193):
        for x in range(centred("PRESS A KEY", 2) - 6, WIDTH - centred("PRESS A KEY", 2) + 6):
            pixels[y][x] = BLACK
    text(pixels, "PRESS A KEY", centred("PRESS A KEY", 2), 178, 2, CYAN)
    # A frame on the outermost pixels.
    for x in range(WIDTH):
        pixels[0][x] = pixels[HEIGHT - 1][x] = MAGENTA
    for y in range(HEIGHT):
        pixels[y][0] = pixels[y][WIDTH - 1] = MAGENTA
    return pixels


# The sprites, 16 x 16, as rows of digits: the pixel values above.
SPRITES = [
    # A ship.
    """0000000330000000 0000000330000000 0000003113000000 0000003113000000
       0000031111300000 0000031111300000 0000311221130000 0003111221113000
       0031111111111300 0311111111111130 3111133113311113 3113003113003113
       3130000330000313 0300000220000030 0000000220000000 0000002002000000""",
    # A creature.
    """0000022222200000 0002222222222000 0022222222222200 0222332222332220
       0222332222332220 2222222222222222 2222222222222222 2222222112222222
       2222221111222222 0222222222222220 0220220220220220 0200200200200200
       0000000000000000 0000000000000000 0000000000000000 0000000000000000""",
    # A gem.
    """0000000000000000 0000033333300000 0000311111130000 0003111331113000
       0031113333111300 0311133333311130 3333333333333333 0311111111111130
       0031111111111300 0003111111113000 0000311111130000 0000031111300000
       0000003113000000 0000000330000000 0000000000000000 0000000000000000""",
    # A heart.
    """0000000000000000 0022200000222000 0222220002222200 2223222022222220
       2233222222222222 2232222222222222 2222222222222222 2222222222222222
       0222222222222220 0022222222222200 0002222222222000 0000222222220000
       0000022222200000 0000002222000000 0000000220000000 0000000000000000""",
]
SPRITE_SIZE = 16


TRANSPARENT = None


def sprite_sheet(sprites, colour_of):
    """A sheet of 16 x 16 frames side by side; colour_of maps a digit of
    SPRITES to a colour, or TRANSPARENT."""
    pixels = [[TRANSPARENT] * (SPRITE_SIZE * len(sprites)) for _ in range(SPRITE_SIZE)]
    for n, sprite in enumerate(sprites):
        rows = sprite.split()
        assert len(rows) == SPRITE_SIZE and all(len(r) == SPRITE_SIZE for r in rows)
        for y, row in enumerate(rows):
            for x, value in enumerate(row):
                pixels[y][n * SPRITE_SIZE + x] = colour_of(int(value))
    return pixels


def tile_level(tile_width, tile_height, shapes):
    """A 40 x 25 map of tiles: a starry sky, a cloud, hills whose two
    slopes mirror each other, and a brick ground under grass. shapes(name,
    x, y) gives the value of a tile's pixel."""
    columns, rows = 40, 25
    seed = 777
    names = []
    for r in range(rows):
        for c in range(columns):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            hill = 16 - abs(c % 12 - 6) // 2
            if r >= 18:
                name = "grass" if r == 18 else "brick"
            elif r >= hill:
                name = "earth"
            elif r == hill - 1 and c % 12 not in (0, 6):
                name = "slope_up" if c % 12 < 6 else "slope_down"
            elif 3 <= r <= 4 and 14 <= c <= 19:
                name = "cloud"
            else:
                name = "star" if seed % 9 == 0 else "sky"
            names.append(name)
    width, height = columns * tile_width, rows * tile_height
    return [[shapes(names[y // tile_height * columns + x // tile_width],
                    x % tile_width, y % tile_height)
             for x in range(width)] for y in range(height)]


def shapes_320(name, x, y):
    """The 8 x 8 tiles in palette 1's values."""
    if name == "sky":
        return BLACK
    if name == "star":
        return WHITE if (x, y) == (3, 2) else BLACK
    if name == "cloud":
        return WHITE if (x + y) % 3 else CYAN
    if name == "grass":
        return CYAN if y < 3 or (y == 3 and x % 2) else MAGENTA
    if name == "brick":
        return BLACK if y % 4 == 3 or (x + (y // 4) * 4) % 8 == 7 else MAGENTA
    if name == "earth":
        return MAGENTA if (x * 3 + y) % 5 else BLACK
    # The slopes: the one going down is the one going up mirrored.
    if name == "slope_down":
        x = 7 - x
    return MAGENTA if y > 7 - x else (CYAN if y == 7 - x else BLACK)


def shapes_640(name, x, y):
    """The 16 x 8 tiles in white (1) on black (0)."""
    if name in ("sky", "star"):
        return int(name == "star" and (x, y) in ((5, 2), (6, 2), (5, 3), (6, 3)))
    if name == "cloud":
        return int((x + y) % 2 == 0)
    if name == "grass":
        return int(y < 2 or (y == 2 and x % 3 == 0))
    if name == "brick":
        return int(not (y % 4 == 3 or (x + (y // 4) * 8) % 16 == 15))
    if name == "earth":
        return int((x * 3 + y * 5) % 7 == 0)
    if name == "slope_down":
        x = 15 - x
    return int(y >= 7 - x // 2)


def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body
            + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def png(pixels, colours=COLOURS):
    """An 8-bit PNG, as a paint program would save it: RGB, or RGBA when
    some pixels are TRANSPARENT."""
    alpha = any(v is TRANSPARENT for row in pixels for v in row)
    def colour(v):
        if not alpha:
            return colours[v]
        return b"\0\0\0\0" if v is TRANSPARENT else colours[v] + b"\xff"
    rows = b"".join(b"\0" + b"".join(colour(v) for v in row) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), 8,
                                         6 if alpha else 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


# 640 x 200: black and white.
COLOURS_640 = [bytes.fromhex(c) for c in ("000000", "FFFFFF")]


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "art")
    os.makedirs(directory, exist_ok=True)
    art = {
        "title.png": png(title_screen()),
        # 0 is the transparent ground of the frames.
        "sprites.png": png(sprite_sheet(SPRITES, lambda v: TRANSPARENT if v == 0 else v)),
        "level.png": png(tile_level(8, 8, shapes_320)),
        # In two colours: the outline (3) black, the rest of the frame white.
        "sprites640.png": png(sprite_sheet(SPRITES[:2], lambda v: TRANSPARENT if v == 0
                                           else 0 if v == 3 else 1), COLOURS_640),
        "level640.png": png(tile_level(16, 8, shapes_640), COLOURS_640),
    }
    for name, data in art.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
