#!/usr/bin/env python3
"""Writes the seed corpus: small valid pictures in both CGA layouts, and a
few near misses, for fuzz_header; for fuzz_writer the same files serve, as
the writer takes any bytes (a name, block sizes, then the data). fuzz_rle
takes a line size and a line count, then encoded data, and checks the whole
input as a picture too: it gets its own seeds and the pictures. fuzz_unpack
takes the data after a header: whole pictures, with runs that stop at line
ends and runs that go on across them, and a few that are short or too long.

usage: make_corpus.py [CORPUS_DIR]   (default: the corpus/ beside this file)"""

import os
import sys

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


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corpus")
    for target, seeds in (("fuzz_header", SEEDS), ("fuzz_writer", SEEDS),
                          ("fuzz_rle", {**SEEDS, **RLE_SEEDS}),
                          ("fuzz_unpack", UNPACK_SEEDS)):
        directory = os.path.join(root, target)
        os.makedirs(directory, exist_ok=True)
        for name, raw in seeds.items():
            with open(os.path.join(directory, name), "wb") as f:
                f.write(raw)


if __name__ == "__main__":
    main()
