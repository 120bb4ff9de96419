#!/usr/bin/env python3
"""What cgapcx check says of the pictures netpbm's ppmtopcx writes, with
and without -packed, and of one that a failed run cut short; and that its
verdict is the converter's on each (the converter accepts a picture when
it writes the source).

usage: check_explains_ppmtopcx.py PCXARRAY_BINARY CGAPCX_BINARY"""

import os
import subprocess
import sys

import compat

# Palette 1 high on black, and white on black.
FOUR = [(0, 0, 0), (0x55, 0xFF, 0xFF), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0xFF)]
TWO = [(0, 0, 0), (0xFF, 0xFF, 0xFF)]


def ppm(width, colours):
    body = bytearray()
    for y in range(200):
        for x in range(width):
            body += bytes(colours[(x // 16 + y // 20) % len(colours)])
    return b"P6\n%d 200\n255\n" % width + bytes(body)


def expected(name):
    four_packed = [
        "accepted: 320 x 200, 2 bits per pixel, {size} data bytes",
        "colour map holds the colours of palette 1 high, background 0, but in another order, "
        "so CGA shows the pixels in other colours; cgapcx make {name} OUT.PCX renumbers the "
        "pixels to match",
    ]
    two = ["accepted: 640 x 200, 1 bit per pixel, {size} data bytes",
           "mode 6, colour select 0x0F: foreground 15"]
    return {
        "four.pcx": (1, [
            "planes is 2, must be 1 (4 colours in 2 bit planes; accepted pictures keep a "
            "pixel's 2 bits together in 1 plane)",
            "bytes_per_line is 40, must be 80 (a line of 320 pixels at 1 bit per pixel in a "
            "plane)",
            "cgapcx make {name} OUT.PCX turns it into a picture that pcxarray accepts"]),
        "four_packed.pcx": (0, four_packed),
        "two.pcx": (0, two),
        "two_packed.pcx": (0, two),
        "cut.pcx": (1, four_packed + [
            # How far the 3 bytes go depends on how ppmtopcx encodes.
            "truncated: the data decodes to only 0 of the 200 lines ("]),
    }[name]


def body(work, pcxarray, cgapcx, tools):
    for colours, width, stem in ((FOUR, 320, "four"), (TWO, 640, "two")):
        source = os.path.join(work, stem + ".ppm")
        with open(source, "wb") as f:
            f.write(ppm(width, colours))
        for options, suffix in (([], ""), (["-packed"], "_packed")):
            target = os.path.join(work, stem + suffix + ".pcx")
            with open(source, "rb") as i, open(target, "wb") as o:
                run = subprocess.run([tools["ppmtopcx"]] + options, stdin=i, stdout=o,
                                     stderr=subprocess.PIPE, timeout=60)
            compat.check(run.returncode == 0, f"ppmtopcx {options}: {run.stderr!r}")
    # What `ppmtopcx ... > x.pcx` leaves when the run is stopped early.
    with open(os.path.join(work, "four_packed.pcx"), "rb") as f:
        cut = f.read()[:compat.HEADER_SIZE + 3]
    with open(os.path.join(work, "cut.pcx"), "wb") as f:
        f.write(cut)

    for name in ("four.pcx", "four_packed.pcx", "two.pcx", "two_packed.pcx", "cut.pcx"):
        size = os.path.getsize(os.path.join(work, name)) - compat.HEADER_SIZE
        status, lines = expected(name)
        run = subprocess.run([cgapcx, "check", name], cwd=work, capture_output=True, timeout=60)
        want = [f"{name}: {line.format(name=name, size=size)}" for line in lines]
        got = run.stdout.decode().splitlines()
        last_matches = got and (got[-1] == want[-1] or
                                want[-1].endswith("(") and got[-1].startswith(want[-1]))
        compat.check(len(got) == len(want) and got[:-1] == want[:-1] and last_matches,
                     f"{name}: cgapcx check printed\n{run.stdout.decode()}not\n" + "\n".join(want))
        compat.check(run.returncode == status and run.stderr == b"",
                     f"{name}: exit {run.returncode}, {run.stderr!r}")

        output = os.path.join(work, name[:-4] + ".c")
        compat.convert(pcxarray, work, name)
        accepted = lines[0].startswith("accepted: ")
        compat.check(os.path.exists(output) == accepted,
                     f"{name}: pcxarray and cgapcx check disagree")
        print(run.stdout.decode().splitlines()[0])


def main():
    pcxarray, cgapcx = sys.argv[1], sys.argv[2]
    tools = compat.need_tools("ppmtopcx")
    compat.main_wrapper(lambda work: body(work, pcxarray, cgapcx, tools))


if __name__ == "__main__":
    main()
