#!/usr/bin/env python3
"""dos/cga_unpack.c on the host: compiled by gcc and clang as strict C89
with every warning an error and with AddressSanitizer and
UndefinedBehaviorSanitizer, together with the sources pcxarray writes for a
set of pictures. Each picture it unpacks must equal, pixel for pixel, what
netpbm's pcxtoppm decodes from the file, and the screen form must hold each
line in its bank (even lines from 0, odd from 0x2000) and nothing between
the banks. unpack_check.c adds the edge cases: runs across line and bank
ends, and data that is short, too long or malformed.

usage: host_unpack.py PCXARRAY_BINARY"""

import os
import shutil
import subprocess
import sys

import cga_pictures
from cga_pictures import compat

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.normpath(os.path.join(HERE, "..", ".."))
DOS_DIR = os.path.join(SOURCE_DIR, "dos")

FLAGS = ["-std=c89", "-pedantic", "-Wall", "-Wextra", "-Werror", "-Dfar=", "-O1", "-g",
         "-fsanitize=address,undefined", "-fno-sanitize-recover=all"]
# pcxarray ends its file right after "};", which clang would warn about.
EXTRA_FLAGS = {"gcc": [], "clang": ["-Wno-newline-eof"]}
GUARD_BYTE = 0xA5


def with_colour_map(header, colours):
    raw = bytearray(header)
    for i, c in enumerate(colours):
        raw[16 + 3 * i:19 + 3 * i] = bytes.fromhex(c)
    return bytes(raw)


def encode_across_lines(picture, run_lengths):
    """Run-length encodes the 16000 bytes as one stream, so that runs go on
    across line ends; each run is cut at the next of run_lengths."""
    out = bytearray()
    at, k = 0, 0
    while at < len(picture):
        limit = run_lengths[k % len(run_lengths)]
        k += 1
        run = 1
        while at + run < len(picture) and run < limit and picture[at + run] == picture[at]:
            run += 1
        if run == 1 and picture[at] < 0xC0:
            out.append(picture[at])
        else:
            out += bytes([0xC0 | run, picture[at]])
        at += run
    return bytes(out)


def netpbm_pictures(tools, directory):
    """Pictures written by ppmtopcx, an encoder that is not ours."""
    noise = compat.pattern(640 * 200, 11)
    colours = [(0, 0, 0), (85, 255, 255), (255, 85, 255), (255, 255, 255)]
    ppm = b"P6\n320 200\n255\n" + b"".join(
        bytes(colours[noise[i] % 4] if (i // 320) % 50 < 30 else colours[(i % 320) // 80])
        for i in range(320 * 200))
    made = {"NOISE2.PCX": (["-packed"], ppm), "WIDE1.PCX": ([], cga_pictures.wide_picture())}
    for name, (options, source) in made.items():
        source_path = os.path.join(directory, name + ".pnm")
        with open(source_path, "wb") as f:
            f.write(source)
        with open(source_path, "rb") as i, open(os.path.join(directory, name), "wb") as o:
            run = subprocess.run([tools["ppmtopcx"]] + options, stdin=i, stdout=o,
                                 stderr=subprocess.PIPE, timeout=60)
        compat.check(run.returncode == 0, f"ppmtopcx {name}: {run.stderr!r}")
    return list(made)


def built_pictures(directory):
    """Pictures made here as bytes: runs of every length from 1 to 63 that
    go on across line and bank ends, and the longest data a picture can
    have, where every byte takes a count code (32000 bytes)."""
    runs = bytearray()
    length, value = 1, 0
    while len(runs) < 16000:
        runs += bytes([value]) * length
        length = length % 63 + 1
        value = (value * 5 + 0x47) & 0xFF
    runs = bytes(runs[:16000])
    singles = bytes(0xC0 + (i * 7 + i // 80) % 64 for i in range(16000))
    four = ["000000", "00AAAA", "AA00AA", "AAAAAA"]
    two = ["000000", "FFFFFF"]
    made = {
        "CROSS2.PCX": with_colour_map(compat.cga_header(2, 320), four)
        + encode_across_lines(runs, [63, 17, 1, 40, 5]),
        "CROSS1.PCX": with_colour_map(compat.cga_header(1, 640), two)
        + encode_across_lines(runs[::-1], [2, 63, 33]),
        "LONGEST.PCX": with_colour_map(compat.cga_header(1, 640), two)
        + encode_across_lines(singles, [1]),
    }
    for name, raw in made.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(raw)
    return list(made)


def table_source(symbols):
    lines = ['#include "unpack_pictures.h"', ""]
    for s in symbols:
        lines += [f"extern int {s}_SIZE;", f"extern unsigned char far {s}[];"]
    lines += ["", "const struct unpack_picture UNPACK_PICTURES[] = {"]
    lines += [f'    {{"{s}", {s}, &{s}_SIZE}},' for s in symbols]
    lines += ["};", f"const int UNPACK_PICTURE_COUNT = {len(symbols)};", ""]
    return "\n".join(lines)


def check_unpacked(directory, name, width, want_values):
    """Checks NAME.LIN and NAME.VID, as unpack_check wrote them, against the
    pixel values pcxtoppm gave; returns the number of pixels compared."""
    with open(os.path.join(directory, name + ".LIN"), "rb") as f:
        linear = f.read()
    with open(os.path.join(directory, name + ".VID"), "rb") as f:
        video = f.read()
    compat.check(len(linear) == 16000 and len(video) == 16384, f"{name}: file sizes")
    bits = 2 if width == 320 else 1
    got = cga_pictures.unpack_bytes(linear, bits)
    if got != want_values:
        first = next(i for i in range(len(got)) if got[i] != want_values[i])
        raise compat.failure(f"{name}: pixel ({first % width}, {first // width}) is "
                             f"{got[first]}, pcxtoppm says {want_values[first]}")
    for y in range(200):
        offset = (0x2000 if y % 2 else 0) + y // 2 * 80
        compat.check(video[offset:offset + 80] == linear[80 * y:80 * y + 80],
                     f"{name}: line {y} is not at video offset {offset:#x}")
    for gap in (video[8000:0x2000], video[0x2000 + 8000:]):
        compat.check(gap == bytes([GUARD_BYTE]) * len(gap),
                     f"{name}: bytes written after a bank's 100 lines")
    return len(got)


def test(work):
    tools = compat.need_tools("gcc", "clang", "pcxtoppm", "ppmtopcx")
    tool = os.path.abspath(sys.argv[1])
    pictures_dir = os.path.join(work, "pictures")
    os.makedirs(pictures_dir)
    shutil.copyfile(os.path.join(SOURCE_DIR, "examples", "testcard.pcx"),
                    os.path.join(pictures_dir, "TESTCARD.PCX"))
    names = (["TESTCARD.PCX"] + netpbm_pictures(tools, pictures_dir)
             + built_pictures(pictures_dir))

    sources, symbols, decoded = [], [], {}
    for name in names:
        compat.convert(tool, pictures_dir, name)
        source = os.path.join(pictures_dir, name[:-4] + ".c")
        with open(source, "rb") as f:
            symbol, size, data = compat.parse_listing(f.read())
        with open(os.path.join(pictures_dir, name), "rb") as f:
            compat.check(f.read()[compat.HEADER_SIZE:] == data, f"{name}: listing differs")
        sources.append(source)
        symbols.append(symbol)
        decoded[symbol] = cga_pictures.decode_with_pcxtoppm(
            tools["pcxtoppm"], os.path.join(pictures_dir, name)) + (size,)
    table = os.path.join(work, "table.c")
    with open(table, "w") as f:
        f.write(table_source(symbols))

    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1:abort_on_error=1",
               UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
    for compiler in ["gcc", "clang"]:
        directory = os.path.join(work, compiler)
        os.makedirs(directory)
        program = os.path.join(directory, "unpack_check")
        command = ([tools[compiler]] + FLAGS + EXTRA_FLAGS[compiler]
                   + ["-I", DOS_DIR, "-I", HERE, "-o", program,
                      os.path.join(DOS_DIR, "cga_unpack.c"), os.path.join(HERE, "unpack_check.c"),
                      table] + sources)
        run = subprocess.run(command, capture_output=True, text=True, timeout=300)
        compat.check(run.returncode == 0 and run.stderr == "",
                     f"{compiler}:\n{run.stdout}{run.stderr}")
        run = subprocess.run([program, "cases"], capture_output=True, text=True, timeout=120,
                             env=env)
        print(f"{compiler}: {run.stdout.strip()}")
        compat.check(run.returncode == 0, f"{compiler}: edge cases failed:\n{run.stderr}")
        run = subprocess.run([program, "pictures", directory], capture_output=True, text=True,
                             timeout=120, env=env)
        compat.check(run.returncode == 0,
                     f"{compiler}: pictures failed:\n{run.stdout}{run.stderr}")
        pixels = 0
        for symbol in symbols:
            width, values, size = decoded[symbol]
            pixels += check_unpacked(directory, symbol, width, values)
            if compiler == "gcc":
                print(f"{symbol}: {width} x 200, {size} data bytes: same pixels as pcxtoppm, "
                      "lines in their banks")
        print(f"{compiler}: {len(symbols)} pictures, {pixels} pixels equal to pcxtoppm's "
              "and every screen line in its bank")


if __name__ == "__main__":
    compat.main_wrapper(test)
