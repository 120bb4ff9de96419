#!/usr/bin/env python3
"""cga_load_screen() of dos/cga_load.c, built with bcc and run in DOSBox: a
screen file written by `cgapcx unpack` shows, in a screenshot, exactly what
netpbm's pcxtoppm decodes from the picture, in 320 x 200 and in 640 x 200;
a missing file gives CGA_FILE_ERROR, a short one CGA_SHORT and a long one
CGA_TOO_LONG. One case leaves the colours as cga_set_mode() sets them: the
BIOS's 0x30 for mode 4.

usage: load_screen.py CGAPCX_BINARY SCREENSHOT_DIR"""

import os
import shutil
import subprocess
import sys

import screenshot
from screenshot import cga_pictures, compat

HERE = os.path.dirname(os.path.abspath(__file__))
DOS_DIR = os.path.join(screenshot.SOURCE_DIR, "dos")
# CGA_FILE_ERROR, CGA_SHORT, CGA_TOO_LONG, CGA_OK
RESULTS = "-4 -1 -2 0\n"


def build(tools, directory, c, set_colours):
    # Without PICTURE_COLOURS the program leaves the colour-select register
    # as the mode set it.
    colours = [f"-DPICTURE_COLOURS={c.colours:#04x}"] if set_colours else []
    sources = [os.path.join(HERE, "load_screen.c")] + [
        os.path.join(DOS_DIR, n) for n in ("cga_load.c", "cga_unpack.c", "cga_bios.c")]
    run = subprocess.run([tools["bcc"], "-Md", "-ansi", "-I" + DOS_DIR,
                          f"-DPICTURE_MODE={c.mode}", *colours,
                          "-o", os.path.join(directory, "SHOW.COM")] + sources,
                         capture_output=True, text=True, timeout=300)
    compat.check(run.returncode == 0, f"{c.name}: bcc failed:\n{run.stdout}{run.stderr}")


def screen_files(cgapcx, directory, picture):
    screen = os.path.join(directory, "SCREEN.BIN")
    run = subprocess.run([cgapcx, "unpack", picture, screen], capture_output=True, text=True,
                         timeout=60)
    compat.check(run.returncode == 0, f"cgapcx unpack {picture}: {run.stderr}")
    with open(screen, "rb") as f:
        raw = f.read()
    compat.check(len(raw) == 16000, f"cgapcx unpack wrote {len(raw)} bytes")
    with open(os.path.join(directory, "SHORT.BIN"), "wb") as f:
        f.write(raw[:15999])
    with open(os.path.join(directory, "LONG.BIN"), "wb") as f:
        f.write(raw + b"\0")


def test(work):
    tools = compat.need_tools("bcc", "as86", "ld86", "dosbox", "Xvfb", "xdotool", "pcxtoppm",
                              "ppmtopcx")
    cgapcx = os.path.abspath(sys.argv[1])
    keep_dir = sys.argv[2]
    os.makedirs(keep_dir, exist_ok=True)
    pictures = os.path.join(work, "pictures")
    os.makedirs(pictures)
    shutil.copyfile(screenshot.TESTCARD, os.path.join(pictures, "TESTCARD.PCX"))
    with open(os.path.join(pictures, "WIDE.PBM"), "wb") as f:
        f.write(cga_pictures.wide_picture())
    with open(os.path.join(pictures, "WIDE.PBM"), "rb") as i, \
            open(os.path.join(pictures, "WIDE.PCX"), "wb") as o:
        run = subprocess.run([tools["ppmtopcx"]], stdin=i, stdout=o, stderr=subprocess.PIPE,
                             timeout=60)
    compat.check(run.returncode == 0, f"ppmtopcx: {run.stderr!r}")

    cases = [(screenshot.case("load_testcard", "TESTCARD.PCX", 4, 0x30, "the test card"), True),
             (screenshot.case("load_wide", "WIDE.PCX", 6, 0x0E, "640 x 200 in yellow"), True),
             (screenshot.case("load_mode_colours", "TESTCARD.PCX", 4, 0x30,
                              "the test card in the colours mode 4 sets"), False)]
    xvfb, display = screenshot.start_xvfb(tools)
    pixels = 0
    try:
        for c, set_colours in cases:
            directory = os.path.join(work, c.name)
            os.makedirs(directory)
            picture = os.path.join(pictures, c.picture)
            build(tools, directory, c, set_colours)
            screen_files(cgapcx, directory, picture)
            png = screenshot.screenshot(tools, display, work, directory)
            shutil.copyfile(png, os.path.join(keep_dir, c.name + "_screen.png"))
            with open(os.path.join(directory, "DRAWN.TXT")) as f:
                results = f.read()
            compat.check(results == RESULTS,
                         f"{c.name}: cga_load_screen gave {results!r}, want {RESULTS!r}")
            want = screenshot.expected_screen(tools, picture, c.mode, c.colours)
            pixels += screenshot.compare(c, cga_pictures.read_png(png), want, keep_dir)
            print(f"{c.name}: {c.what} loaded from SCREEN.BIN equals the picture; "
                  f"results {results.strip()}")
    finally:
        screenshot.stop(xvfb)
    print(f"screens loaded from disk equal to their pictures: {len(cases)}; "
          f"pixels compared: {pixels}; kept in {keep_dir}")


if __name__ == "__main__":
    compat.main_wrapper(test)
