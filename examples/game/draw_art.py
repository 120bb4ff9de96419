#!/usr/bin/env python3
"""Draws the game's art in the CGA's palette 1, intense, on black (black,
light cyan, light magenta, white), as an artist would leave it in the
source tree: art/title.png, the 320 x 200 title screen, and art/sprites.png,
a 320 x 200 sheet with four 16 x 16 sprites in its top row. The build makes
them into CGA pictures with cgapcx make.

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


def sprite_sheet():
    pixels = canvas()
    for n, sprite in enumerate(SPRITES):
        rows = sprite.split()
        assert len(rows) == SPRITE_SIZE and all(len(r) == SPRITE_SIZE for r in rows)
        for y, row in enumerate(rows):
            for x, value in enumerate(row):
                pixels[y][n * SPRITE_SIZE + x] = int(value)
    return pixels


def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body
            + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def png(pixels):
    """An 8-bit RGB PNG, as a paint program would save it."""
    rows = b"".join(b"\0" + b"".join(COLOURS[v] for v in row) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "art")
    os.makedirs(directory, exist_ok=True)
    for name, pixels in (("title.png", title_screen()), ("sprites.png", sprite_sheet())):
        with open(os.path.join(directory, name), "wb") as f:
            f.write(png(pixels))


if __name__ == "__main__":
    main()
