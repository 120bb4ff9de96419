"""What the tests of dos/ share: the CGA colours, what a mode and a
colour-select value show, pictures decoded by netpbm's pcxtoppm, and PNG
files read and written without anything beyond the standard library."""

import os
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "compat"))
import compat  # noqa: E402

# The 16 RGBI colours as DOSBox shows them; colour 6 is brown.
RGBI = [bytes.fromhex(c) for c in (
    "000000 0000AA 00AA00 00AAAA AA0000 AA00AA AA5500 AAAAAA "
    "555555 5555FF 55FF55 55FFFF FF5555 FF55FF FFFF55 FFFFFF").split()]


def shown_colours(mode, colours):
    """The RGBI colour numbers of the pixel values in a mode, from the
    colour-select value: bits 0-3 the background (modes 4, 5) or the
    foreground (mode 6), bit 4 intensity, bit 5 mode 4's palette."""
    if mode == 6:
        return [0, colours & 0x0F]
    intense = 8 if colours & 0x10 else 0
    if mode == 5:
        palette = [3, 4, 7]
    else:
        palette = [3, 5, 7] if colours & 0x20 else [2, 4, 6]
    return [colours & 0x0F] + [c + intense for c in palette]


def read_ppm(raw):
    """(width, height, maxval, pixel bytes) of a binary PPM (P6)."""
    fields = []
    at = 2
    compat.check(raw[:2] == b"P6", "not a binary PPM")
    while len(fields) < 3:
        while raw[at:at + 1].isspace():
            at += 1
        if raw[at:at + 1] == b"#":
            at = raw.index(b"\n", at)
            continue
        start = at
        while not raw[at:at + 1].isspace():
            at += 1
        fields.append(int(raw[start:at]))
    width, height, maxval = fields
    pixels = raw[at + 1:]
    compat.check(len(pixels) == 3 * width * height, "PPM pixel data has the wrong length")
    return width, height, maxval, pixels


def decode_with_pcxtoppm(pcxtoppm, pcx_path):
    """The picture's pixel values (0-3 or 0-1), one a byte, row after row, as
    pcxtoppm decodes the file: its colours turned back into pixel values
    through the header's colour map, which must give each value its own
    colour."""
    with open(pcx_path, "rb") as f:
        raw = f.read()
    bits = raw[3]
    count = 1 << bits
    colour_map = [raw[16 + 3 * i:19 + 3 * i] for i in range(count)]
    compat.check(len(set(colour_map)) == count,
                 f"{pcx_path}: the colour map gives two pixel values one colour")
    value_of = {c: i for i, c in enumerate(colour_map)}
    run = subprocess.run([pcxtoppm, pcx_path], capture_output=True, timeout=60)
    compat.check(run.returncode == 0, f"pcxtoppm {pcx_path}: {run.stderr!r}")
    width, height, maxval, pixels = read_ppm(run.stdout)
    compat.check(maxval == 255 and height == 200 and width == 8 * 80 // bits,
                 f"pcxtoppm gave {width} x {height}, maxval {maxval}")
    values = bytearray(width * height)
    for i in range(width * height):
        colour = pixels[3 * i:3 * i + 3]
        compat.check(colour in value_of, f"pcxtoppm gave colour {colour.hex()} at pixel {i}")
        values[i] = value_of[colour]
    return width, bytes(values)


def unpack_bytes(picture, bits):
    """Pixel values of 16000 bytes of CGA lines, the leftmost pixel in the
    highest bits."""
    per_byte = 8 // bits
    mask = (1 << bits) - 1
    out = bytearray(len(picture) * per_byte)
    for i, b in enumerate(picture):
        for k in range(per_byte):
            out[i * per_byte + k] = b >> (8 - bits * (k + 1)) & mask
    return bytes(out)


def _chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body
            + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def write_png(path, width, height, rgb):
    """An 8-bit RGB PNG of rgb, 3 bytes a pixel, row after row."""
    rows = b"".join(b"\0" + rgb[3 * width * y:3 * width * (y + 1)] for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n"
                + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + _chunk(b"IDAT", zlib.compress(rows, 9)) + _chunk(b"IEND", b""))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """(width, height, RGB bytes) of an 8-bit, non-interlaced PNG, with a
    colour map (as DOSBox writes its screenshots) or in RGB or RGBA."""
    with open(path, "rb") as f:
        raw = f.read()
    compat.check(raw[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: not a PNG")
    at, chunks, data = 8, {}, b""
    while at < len(raw):
        length, kind = struct.unpack(">I4s", raw[at:at + 8])
        body = raw[at + 8:at + 8 + length]
        compat.check(len(body) == length, f"{path}: cut short")
        if kind == b"IDAT":
            data += body
        else:
            chunks[kind] = body
        at += 12 + length
    compat.check(b"IEND" in chunks, f"{path}: no IEND")
    width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    compat.check(depth == 8 and kind in (2, 3, 6) and interlace == 0,
                 f"{path}: PNG depth {depth}, colour type {kind}, interlace {interlace}")
    step = {2: 3, 3: 1, 6: 4}[kind]
    stride = width * step
    packed = zlib.decompress(data)
    compat.check(len(packed) == height * (stride + 1), f"{path}: wrong amount of image data")
    previous = bytearray(stride)
    rows = []
    for y in range(height):
        kind_of_filter = packed[y * (stride + 1)]
        row = bytearray(packed[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride if kind_of_filter else 0):
            left = row[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            add = (0, left, up, (left + up) // 2, _paeth(left, up, corner))[kind_of_filter]
            row[i] = (row[i] + add) & 0xFF
        rows.append(bytes(row))
        previous = row
    pixels = b"".join(rows)
    if kind == 3:
        palette = chunks[b"PLTE"]
        return width, height, b"".join(palette[3 * p:3 * p + 3] for p in pixels)
    if kind == 6:
        return width, height, b"".join(pixels[i:i + 3] for i in range(0, len(pixels), 4))
    return width, height, pixels


# A 5 x 7 font for the 640 x 200 picture's caption, the top row first.
FONT = {
    "0": "01110 10001 10011 10101 11001 10001 01110",
    "2": "01110 10001 00001 00010 00100 01000 11111",
    "4": "00010 00110 01010 10010 11111 00010 00010",
    "6": "00110 01000 10000 11110 10001 10001 01110",
    "x": "00000 00000 10001 01010 00100 01010 10001",
    "C": "01110 10001 10000 10000 10000 10001 01110",
    "G": "01110 10001 10000 10111 10001 10001 01111",
    "A": "01110 10001 10001 11111 10001 10001 10001",
    " ": "00000 00000 00000 00000 00000 00000 00000",
}


def caption_at(text, left, top, scale):
    def inked(x, y):
        col, row = (x - left) // scale, (y - top) // scale
        if x < left or y < top or row >= 7 or col >= 6 * len(text) or col % 6 == 5:
            return False
        return FONT[text[col // 6]].split()[row][col % 6] == "1"
    return inked


def wide_picture():
    """A 640 x 200 picture with detail at the limit of the mode: a frame on
    the outermost pixels, single-pixel stripes and checks, diagonals, a ring
    and a caption; as a PBM, where 0 is white, which ppmtopcx writes as
    pixel value 1."""
    caption = caption_at("CGA 640x200", 40, 150, 4)

    def ink(x, y):
        if x in (0, 639) or y in (0, 199):
            return True
        if 16 <= y < 64:
            if x < 160 and 16 <= x:
                return x % 2 == 0
            if 176 <= x < 320:
                return (x + y) % 2 == 0
            if 336 <= x < 480:
                return (x // 2 + y // 2) % 2 == 0
            if 496 <= x < 624:
                return (x - y) % 16 < 3
        dx, dy = (x - 500) / 2.4, y - 128
        if 36 * 36 <= dx * dx + dy * dy <= 48 * 48:
            return True
        if 80 <= y < 120 and 16 <= x < 400:
            return (x + 3 * y) % 23 == 0
        return caption(x, y)

    body = bytearray()
    for y in range(200):
        for xb in range(80):
            byte = 0
            for x in range(8 * xb, 8 * xb + 8):
                byte = byte << 1 | (0 if ink(x, y) else 1)
            body.append(byte)
    return b"P4\n640 200\n" + bytes(body)
