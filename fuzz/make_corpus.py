#!/usr/bin/env python3
"""Writes the seed corpus: small valid pictures in both CGA layouts, and a
few near misses, for fuzz_header; for fuzz_writer the same files serve, as
the writer takes any bytes (a name, block sizes, then the data).

usage: make_corpus.py [CORPUS_DIR]   (default: the corpus/ beside this file)"""

import os
import struct
import sys


def header(bits_per_pixel, width, h_res=None, v_res=200):
    raw = bytearray(128)
    raw[0:4] = bytes([10, 5, 1, bits_per_pixel])
    struct.pack_into("<6H", raw, 4, 0, 0, width - 1, 199,
                     width if h_res is None else h_res, v_res)
    raw[65] = 1
    struct.pack_into("<H", raw, 66, 80)
    return bytes(raw)


def rle_line(value):
    """One line of 80 equal bytes: a run of 63 and a run of 17."""
    return bytes([0xC0 | 63, value, 0xC0 | 17, value])


SEEDS = {
    "cga2_lines": header(2, 320) + b"".join(rle_line(v) for v in (0x00, 0x55, 0xAA, 0xFF)),
    "cga1_lines": header(1, 640) + b"".join(rle_line(v) for v in (0x0F, 0xF0)),
    "cga2_three": header(2, 320) + bytes([10, 193, 255]),
    "cga1_every_byte": header(1, 640) + bytes(range(256)),
    "cga2_header_only": header(2, 320),
    "cga_short_68": header(2, 320)[:68],
    "dpi_72": header(2, 320, 72, 72) + bytes([0xC1, 0]),
    "writer_blocks": b"\x05LOGO-1\x03\x01\x10\x11" + bytes(range(200)),
}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "corpus")
    for target in ("fuzz_header", "fuzz_writer"):
        directory = os.path.join(root, target)
        os.makedirs(directory, exist_ok=True)
        for name, raw in SEEDS.items():
            with open(os.path.join(directory, name), "wb") as f:
                f.write(raw)


if __name__ == "__main__":
    main()
