#!/usr/bin/env python3
"""Pictures that netpbm writes in the CGA layouts survive the trip through
the converter: the picture's own header in front of the bytes read back from
the array gives the very same file, which netpbm's decoder turns into the
same pixels as the original and as the picture it was made from. Files that
netpbm (or ImageMagick) writes in other layouts are refused in silence.

usage: decoder_agrees.py PCXARRAY_BINARY"""

import os
import subprocess
import sys

import compat


def ppm(width, height, colour_of):
    body = bytearray()
    for y in range(height):
        for x in range(width):
            body += bytes(colour_of(x, y))
    return b"P6\n%d %d\n255\n" % (width, height) + bytes(body)


def pbm(width, height, black_at):
    body = bytearray()
    for y in range(height):
        row = 0
        for x in range(width):
            row = row << 1 | (1 if black_at(x, y) else 0)
        body += row.to_bytes(width // 8, "big")
    return b"P4\n%d %d\n" % (width, height) + bytes(body)


NOISE = compat.pattern(640 * 200, 7)

PALETTE4 = [(0, 0, 0), (85, 255, 255), (255, 85, 255), (255, 255, 255)]
PALETTE3 = [(0, 0, 170), (170, 85, 0), (255, 255, 85)]

# Long runs, runs longer than one code can hold, and noise, whose bytes of
# 192 and up need a count code of their own.
SOURCES = {
    "bands4": lambda: ppm(320, 200, lambda x, y: PALETTE4[(x // 40 + y // 50) % 4]),
    "noise4": lambda: ppm(320, 200, lambda x, y: PALETTE4[NOISE[y * 320 + x] % 4]),
    "mixed3": lambda: ppm(320, 200, lambda x, y: PALETTE3[
        (NOISE[y * 320 + x] if y % 40 < 20 else x // 7 + y) % 3]),
    "checks1": lambda: pbm(640, 200, lambda x, y: (x // 8 + y // 8) % 2 == 0),
    "noise1": lambda: pbm(640, 200, lambda x, y: NOISE[y * 640 + x] & 1),
}

# ppmtopcx options and what each layout must carry.
LAYOUT_2BIT = {"bits_per_pixel": 2, "x_max": 319}
LAYOUT_1BIT = {"bits_per_pixel": 1, "x_max": 639}
CGA_FIELDS = {"manufacturer": 10, "encoding": 1, "x_min": 0, "y_min": 0, "y_max": 199,
              "v_res": 200, "planes": 1, "bytes_per_line": 80}


def run_tool(command, stdin_path, stdout_path, directory):
    with open(stdin_path, "rb") as i, open(stdout_path, "wb") as o:
        run = subprocess.run(command, stdin=i, stdout=o, stderr=subprocess.PIPE,
                             cwd=directory, timeout=120)
    compat.check(run.returncode == 0, f"{command}: {run.stderr.decode(errors='replace')}")


def decode(tools, directory, pcx_path, out_name):
    out = os.path.join(directory, out_name)
    run_tool([tools["pcxtoppm"]], pcx_path, out, directory)
    run_tool([tools["pnmtoplainpnm"]], out, out + ".plain", directory)
    with open(out + ".plain", "rb") as f:
        return f.read().split()


def agreeing(tools, tool, work):
    """Returns how many pictures were decoded alike from both files."""
    compared = 0
    for name, make in SOURCES.items():
        directory = os.path.join(work, name)
        os.makedirs(directory)
        one_bit = name.endswith("1")
        source = os.path.join(directory, "source.pnm")
        with open(source, "wb") as f:
            f.write(make())
        pcx_name = name.upper() + ".PCX"
        pcx = os.path.join(directory, pcx_name)
        run_tool([tools["ppmtopcx"]] + ([] if one_bit else ["-packed"]), source, pcx, directory)
        with open(pcx, "rb") as f:
            original = f.read()
        fields = compat.header_fields(original)
        want = dict(CGA_FIELDS, **(LAYOUT_1BIT if one_bit else LAYOUT_2BIT))
        want["h_res"] = want["x_max"] + 1
        for field, value in want.items():
            compat.check(fields[field] == value,
                         f"{name}: ppmtopcx wrote {field} {fields[field]}, want {value}")

        compat.convert(tool, directory, pcx_name)
        with open(os.path.join(directory, name.upper() + ".c"), "rb") as f:
            symbol, size, data = compat.parse_listing(f.read())
        compat.check(symbol == name.upper(), f"{name}: symbol {symbol}")
        compat.check(size == len(original) - compat.HEADER_SIZE, f"{name}: SIZE {size}")
        rebuilt = original[:compat.HEADER_SIZE] + data
        compat.check(rebuilt == original, f"{name}: the rebuilt file differs from the picture")
        rebuilt_path = os.path.join(directory, "rebuilt.pcx")
        with open(rebuilt_path, "wb") as f:
            f.write(rebuilt)

        from_original = decode(tools, directory, pcx, "original.ppm")
        from_rebuilt = decode(tools, directory, rebuilt_path, "rebuilt.ppm")
        compat.check(len(from_original) == 4 + 3 * fields["h_res"] * 200,
                     f"{name}: pcxtoppm gave {len(from_original)} tokens")
        compat.check(from_rebuilt == from_original, f"{name}: the pixels differ")
        # And both are the picture netpbm started from.
        run_tool([tools["pnmtoplainpnm"]], source, source + ".plain", directory)
        with open(source + ".plain", "rb") as f:
            plain_source = f.read().split()
        compat.check(same_pixels(plain_source, from_original),
                     f"{name}: the decoded pixels are not the source picture's")
        compared += 1
        print(f"{name}: {fields['h_res']} x 200 at {fields['bits_per_pixel']} bpp, "
              f"{size} data bytes: same bytes and same pixels")
    return compared


def same_pixels(plain_source, plain_ppm):
    """Compares a plain PBM or PPM with a plain PPM, pixel by pixel."""
    if plain_source[0] == b"P3":
        return plain_source[1:3] == plain_ppm[1:3] and plain_source[4:] == plain_ppm[4:]
    # A plain PBM lists 1 for black; pcxtoppm gives black and white in RGB.
    width, height = int(plain_source[1]), int(plain_source[2])
    bits = b"".join(plain_source[3:])
    if len(bits) != width * height or plain_ppm[1:3] != plain_source[1:3]:
        return False
    values = plain_ppm[4:]
    for i, bit in enumerate(bits):
        rgb = values[3 * i:3 * i + 3]
        black = all(int(v) == 0 for v in rgb)
        white = all(int(v) == int(plain_ppm[3]) for v in rgb)
        if not ((bit == ord("1") and black) or (bit == ord("0") and white)):
            return False
    return True


def dpi_headers():
    """Headers as an image editor writes them, with dots per inch where the
    screen size should be, each on a picture that is CGA in every other way."""
    data = compat.pattern(300, 3)
    return {
        "DPI72.PCX": compat.cga_header(2, 320, h_res=72, v_res=72) + data,
        "DPI96.PCX": compat.cga_header(1, 640, h_res=96, v_res=96) + data,
        "DPI300.PCX": compat.cga_header(2, 320, h_res=300, v_res=300) + data,
        "DPIX.PCX": compat.cga_header(2, 320, h_res=320, v_res=72) + data,
    }


def have_imagemagick():
    try:
        run = subprocess.run(["convert", "-version"], capture_output=True, text=True,
                             timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return run.returncode == 0 and run.stdout.startswith("Version: ImageMagick")


def refused(tools, tool, work):
    """Returns how many files were refused as they must be."""
    directory = os.path.join(work, "refused")
    os.makedirs(directory)
    colour = os.path.join(directory, "colour.ppm")
    with open(colour, "wb") as f:
        f.write(SOURCES["bands4"]())
    tall = os.path.join(directory, "tall.pbm")
    with open(tall, "wb") as f:
        f.write(pbm(640, 480, lambda x, y: (x + y) % 3 == 0))
    # Each with the field that puts it outside the CGA layouts.
    made = {
        "EIGHT.PCX": (["-8bit"], colour, "bits_per_pixel", 8),
        "TRUE.PCX": (["-24bit"], colour, "planes", 3),
        "PLANES.PCX": (["-planes=4"], colour, "planes", 4),
        "TALL.PCX": ([], tall, "y_max", 479),
    }
    for name, (options, source, field, value) in made.items():
        path = os.path.join(directory, name)
        run_tool([tools["ppmtopcx"]] + options, source, path, directory)
        with open(path, "rb") as f:
            fields = compat.header_fields(f.read(compat.HEADER_SIZE))
        compat.check(fields[field] == value, f"{name}: ppmtopcx wrote {field} {fields[field]}")
    for name, raw in dpi_headers().items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(raw)
    if have_imagemagick():
        run = subprocess.run(["convert", colour, os.path.join(directory, "MAGICK.PCX")],
                             capture_output=True, timeout=120)
        compat.check(run.returncode == 0, f"ImageMagick: {run.stderr!r}")
    else:
        print("ImageMagick is not installed: its resolution words are built as bytes only")

    names = sorted(n for n in os.listdir(directory) if n.endswith(".PCX"))
    before = sorted(os.listdir(directory))
    for name in names:
        with open(os.path.join(directory, name), "rb") as f:
            raw = f.read()
        compat.convert(tool, directory, name)
        compat.check(sorted(os.listdir(directory)) == before,
                     f"{name} (bpp {raw[3]}, planes {raw[65]}): not refused, files now "
                     f"{sorted(set(os.listdir(directory)) - set(before))}")
        print(f"{name}: refused")
    return len(names)


def test(work):
    tools = compat.need_tools("ppmtopcx", "pcxtoppm", "pnmtoplainpnm")
    tool = sys.argv[1]
    compared = agreeing(tools, tool, work)
    refusals = refused(tools, tool, work)
    print(f"decoder comparisons: {compared}; refused real-tool files: {refusals}")


if __name__ == "__main__":
    compat.main_wrapper(test)
