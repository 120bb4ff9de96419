#!/usr/bin/env python3
"""cgapcx make's pictures, read by netpbm's decoder and by pcxarray: art in
the CGA colours, written as a PNG or by netpbm's ppmtopcx and ImageMagick in
their many PCX layouts, comes out of cgapcx make as a picture that pcxtoppm
decodes to the very same pixels, that cgapcx check accepts and that pcxarray
converts.

usage: cgapcx_make.py CGAPCX_BINARY PCXARRAY_BINARY"""

import os
import struct
import subprocess
import sys
import zlib

import compat

RGBI = [(0, 0, 0), (0, 0, 0xAA), (0, 0xAA, 0), (0, 0xAA, 0xAA), (0xAA, 0, 0), (0xAA, 0, 0xAA),
        (0xAA, 0x55, 0), (0xAA, 0xAA, 0xAA), (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF),
        (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF), (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF),
        (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]

# The screens (RGBI colour numbers of each pixel value) the art is drawn in,
# with the summary that cgapcx make must print for each.
SCREENS = [
    ([0, 11, 13, 15], "mode 4, palette 1 high, background 0"),
    ([1, 2, 4, 6], "mode 4, palette 0, background 1"),
    ([8, 3, 4, 7], "mode 5, palette 2, background 8"),
    ([0, 14], "mode 6, foreground 14"),
]


def art(screen):
    width = 640 if len(screen) == 2 else 320
    rows = []
    for y in range(200):
        row = bytearray()
        for x in range(width):
            value = ((x // 5) + (y // 4) + (1 if (x * y) % 7 == 0 else 0)) % len(screen)
            row += bytes(RGBI[screen[value]])
        rows.append(bytes(row))
    return width, rows


def png(width, rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def ppm(width, rows):
    return b"P6\n%d %d\n255\n" % (width, len(rows)) + b"".join(rows)


def decoded_pixels(pcxtoppm, path):
    """The RGB bytes that pcxtoppm makes of a picture, after the P6 header."""
    run = subprocess.run([pcxtoppm, path], capture_output=True, timeout=60)
    compat.check(run.returncode == 0, f"pcxtoppm {path}: {run.stderr!r}")
    out = run.stdout
    # "P6\nW H\n255\n"
    fields, at = [], 0
    while len(fields) < 4:
        while out[at:at + 1].isspace():
            at += 1
        start = at
        while not out[at:at + 1].isspace():
            at += 1
        fields.append(out[start:at])
    return int(fields[1]), int(fields[2]), out[at + 1:]


def make(cgapcx, directory, source, target, *options):
    run = subprocess.run([cgapcx, "make", source, target, *options], cwd=directory,
                         capture_output=True, timeout=60)
    compat.check(run.returncode == 0, f"make {source}: exit {run.returncode}: {run.stderr!r}")
    return run.stderr.decode()


def accepted_by_pcxarray(pcxarray, directory, name, cgapcx):
    check = subprocess.run([cgapcx, "check", name], cwd=directory, capture_output=True, timeout=60)
    compat.check(check.returncode == 0 and b": accepted: " in check.stdout,
                 f"cgapcx check {name}: exit {check.returncode}: {check.stdout!r}")
    compat.convert(pcxarray, directory, name)
    c_file = os.path.join(directory, name.split(".")[0] + ".c")
    compat.check(os.path.exists(c_file), f"pcxarray wrote no {c_file}")
    os.remove(c_file)


def body(directory):
    cgapcx, pcxarray = sys.argv[1], sys.argv[2]
    tools = compat.need_tools("pcxtoppm", "ppmtopcx", "pngtopam")
    imagemagick = "/usr/bin/convert"  # ImageMagick's own, whatever else is on PATH
    if not os.path.exists(imagemagick):
        if compat.in_ci():
            raise compat.failure("ImageMagick is missing (CI=true, so this is not skipped)")
        print("SKIP: ImageMagick's", imagemagick, "is missing; its files are not tried")
        imagemagick = None
    tried = 0
    for screen, summary in SCREENS:
        width, rows = art(screen)
        expected = b"".join(rows)
        with open(os.path.join(directory, "art.png"), "wb") as f:
            f.write(png(width, rows))
        with open(os.path.join(directory, "art.ppm"), "wb") as f:
            f.write(ppm(width, rows))
        sources = ["art.png"]
        # ppmtopcx's layouts: planes by default, packed pixels, 4 planes,
        # 8 bits with a palette and 24 bits.
        for name, options in [("planes", []), ("packed", ["-packed"]), ("four", ["-planes=4"]),
                              ("eight", ["-8bit"]), ("true", ["-24bit"])]:
            if name == "four" and len(screen) == 2:
                options = ["-planes=2"]
            path = os.path.join(directory, f"netpbm-{name}.pcx")
            with open(path, "wb") as out:
                run = subprocess.run([tools["ppmtopcx"], *options, "art.ppm"], cwd=directory,
                                     stdout=out, stderr=subprocess.PIPE, timeout=60)
            compat.check(run.returncode == 0, f"ppmtopcx {options}: {run.stderr!r}")
            sources.append(f"netpbm-{name}.pcx")
        if imagemagick:
            for name, options in [("default", []), ("palette", ["-type", "Palette"]),
                                  ("truecolor", ["-type", "TrueColor"])]:
                run = subprocess.run([imagemagick, "art.png", *options, f"magick-{name}.pcx"],
                                     cwd=directory, capture_output=True, timeout=60)
                compat.check(run.returncode == 0, f"convert {options}: {run.stderr!r}")
                sources.append(f"magick-{name}.pcx")
        for source in sources:
            err = make(cgapcx, directory, source, "OUT.PCX")
            compat.check(err.startswith(f"cgapcx: OUT.PCX: {summary};"),
                         f"{source}: summary {err!r}, not {summary!r}")
            got_width, got_height, pixels = decoded_pixels(tools["pcxtoppm"], os.path.join(directory, "OUT.PCX"))
            compat.check((got_width, got_height) == (width, 200), f"{source}: {got_width} x {got_height}")
            compat.check(pixels == expected, f"{source} ({summary}): pcxtoppm decodes other pixels")
            accepted_by_pcxarray(pcxarray, directory, "OUT.PCX", cgapcx)
            tried += 1

    # Fitted and dithered pictures of another size, from 24-bit PCX, are read
    # the same by both too.
    width, rows = art(SCREENS[0][0])
    with open(os.path.join(directory, "crop.ppm"), "wb") as f:
        f.write(ppm(300, [r[:900] for r in rows[:150]]))
    with open(os.path.join(directory, "crop.pcx"), "wb") as out:
        subprocess.run([tools["ppmtopcx"], "-24bit", "crop.ppm"], cwd=directory, stdout=out,
                       check=True, timeout=60)
    for dither in ["none", "ordered", "floyd-steinberg", "atkinson", "best"]:
        make(cgapcx, directory, "crop.pcx", "FIT.PCX", "--fit", "--dither", dither)
        got_width, got_height, pixels = decoded_pixels(tools["pcxtoppm"], os.path.join(directory, "FIT.PCX"))
        compat.check((got_width, got_height) == (320, 200), f"--fit: {got_width} x {got_height}")
        # cgapcx show draws the pixel values chosen in the RGBI colours of
        # the palette chosen: pcxtoppm, reading the colour map, agrees.
        show = subprocess.run([cgapcx, "show", "FIT.PCX", "fit.png"], cwd=directory,
                              capture_output=True, timeout=60)
        compat.check(show.returncode == 0, f"show FIT.PCX: {show.stderr!r}")
        pam = subprocess.run([tools["pngtopam"], os.path.join(directory, "fit.png")],
                             capture_output=True, timeout=60, check=True).stdout
        compat.check(pam.endswith(pixels) and len(pam) - len(pixels) < 20,
                     f"--dither {dither}: pcxtoppm and cgapcx show disagree")
        accepted_by_pcxarray(pcxarray, directory, "FIT.PCX", cgapcx)
    print(f"{tried} pictures made from PNG, netpbm and ImageMagick files decode to their art")


if __name__ == "__main__":
    compat.main_wrapper(body)
