#!/usr/bin/python3
"""How good and how fast cgapcx make's dithering is, beside ImageMagick's and
netpbm's, on the photos that Debian's python3-skimage ships.

Each photo is resized once to 320 x 200 and dithered by each tool onto the
same four colours (CGA palette 1 high on black: 000000 55FFFF FF55FF FFFFFF)
with Floyd-Steinberg error diffusion:

  cgapcx make SRC OUT.PCX --palette 1-high --background 0 --dither floyd-steinberg
  convert SRC -dither FloydSteinberg -remap PALETTE OUT      (ImageMagick 6)
  pnmremap -fs -norandom -mapfile=PALETTE                    (netpbm)

The error is what a viewer sees from a little way off: source and result
are blurred alike with a Gaussian of sigma 1 pixel, in linear light (where
the eye adds light up), and compared pixel by pixel as the Oklab distance and
as CIEDE2000. The target: cgapcx's mean Oklab error at least 10% below the
better of the two others on every photo.

The time is the median wall time of 15 runs of
  cgapcx make SRC OUT.PCX --palette auto --dither floyd-steinberg
(which also searches all 96 palettes and backgrounds) against ImageMagick's
remap above. The target: less wall time.

Needs /usr/bin/python3 with numpy (python3-numpy), ImageMagick 6 as
/usr/bin/convert, netpbm, and python3-skimage for its photos and CIEDE2000.

It starts with an art section (see art_section): flat pictures drawn here,
made without dithering, judged by the colour edges they keep and their
error beside the least error of any palette.

usage: bench/quality.py [--art] [CGAPCX]     (default: build/cgapcx; --art:
the art section alone)
Exits 0 only if every target is met."""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from skimage import color as skcolor

PHOTOS = "/usr/lib/python3/dist-packages/skimage/data"
IMAGEMAGICK = "/usr/bin/convert"  # ImageMagick's own, whatever else is on PATH
PALETTE = [(0, 0, 0), (0x55, 0xFF, 0xFF), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0xFF)]
TIMING_RUNS = 15


def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, **kw)


def read_ppm(data):
    """The pixels of a binary PPM (P6, maxval 255) as an H x W x 3 array."""
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    width, height = int(fields[1]), int(fields[2])
    return np.frombuffer(data[at + 1:at + 1 + width * height * 3], np.uint8).reshape(height, width, 3)


def pixels_of(path):
    if path.endswith(".pcx"):
        return read_ppm(run(["pcxtoppm", path]).stdout)
    return read_ppm(run(["pngtopam", path]).stdout if path.endswith(".png")
                    else open(path, "rb").read())


def to_linear(srgb):
    v = srgb.astype(np.float64) / 255
    return np.where(v <= 0.04045, v / 12.92, ((v + 0.055) / 1.055) ** 2.4)


def to_srgb_unit(linear):
    v = np.clip(linear, 0, 1)
    return np.where(v <= 0.0031308, v * 12.92, 1.055 * v ** (1 / 2.4) - 0.055)


def oklab(linear):
    m1 = np.array([[0.4122214708, 0.5363325363, 0.0514459929],
                   [0.2119034982, 0.6806995451, 0.1073969566],
                   [0.0883024619, 0.2817188376, 0.6299787005]])
    m2 = np.array([[0.2104542553, 0.7936177850, -0.0040720468],
                   [1.9779984951, -2.4285922050, 0.4505937099],
                   [0.0259040371, 0.7827717662, -0.8086757660]])
    return np.cbrt(linear @ m1.T) @ m2.T


def blur(linear, sigma=1.0):
    """A separable Gaussian, the edges repeated."""
    radius = 3
    x = np.arange(-radius, radius + 1)
    k = np.exp(-x * x / (2 * sigma * sigma))
    k /= k.sum()
    out = linear
    for axis in (0, 1):
        pad = [(0, 0)] * 3
        pad[axis] = (radius, radius)
        p = np.pad(out, pad, mode="edge")
        n = out.shape[axis]
        out = sum(k[i] * np.take(p, range(i, i + n), axis=axis) for i in range(len(k)))
    return out


def errors(source, result):
    a, b = blur(to_linear(source)), blur(to_linear(result))
    ok = float(np.linalg.norm(oklab(a) - oklab(b), axis=2).mean())
    de = float(skcolor.deltaE_ciede2000(skcolor.rgb2lab(to_srgb_unit(a)),
                                        skcolor.rgb2lab(to_srgb_unit(b))).mean())
    return ok, de


def wall_ms(args):
    times = []
    for _ in range(TIMING_RUNS):
        start = time.perf_counter()
        run(args)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


# The art section: flat pictures drawn here in free colours (not the RGBI
# ones), made without dithering by the automatic choice, and judged by the
# colour edges kept (pairs of neighbouring pixels that differ in the
# source and still differ in the result, read back by pcxtoppm) and the
# mean Oklab error, unblurred, beside the least error of any palette (each
# pixel to its nearest colour). The target: at least 95% of the edges kept
# at no more than twice that least error.

RGBI = [(0, 0, 0), (0, 0, 0xAA), (0, 0xAA, 0), (0, 0xAA, 0xAA), (0xAA, 0, 0), (0xAA, 0, 0xAA),
        (0xAA, 0x55, 0), (0xAA, 0xAA, 0xAA), (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF),
        (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF), (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF),
        (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]
PALETTE_COLOURS = [(2, 4, 6), (3, 5, 7), (3, 4, 7)]


def write_png(path, pixels):
    import struct
    import zlib
    height, width = pixels.shape[:2]
    raw = b"".join(b"\0" + pixels[y].tobytes() for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2,
                                                                    0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def canvas(width, height, colour):
    return np.tile(np.array(colour, np.uint8), (height, width, 1))


def text(img, x, y, colour, words=3, seed=1):
    """Blocky 3 x 5 glyphs, two pixels a dot: a line of text."""
    rng = np.random.default_rng(seed)
    for _ in range(words * 5):
        glyph = rng.integers(0, 2, (5, 3))
        for gy in range(5):
            for gx in range(3):
                if glyph[gy, gx]:
                    img[y + 2 * gy:y + 2 * gy + 2, x + 2 * gx:x + 2 * gx + 2] = colour
        x += 8


def disc(img, cx, cy, r, colour):
    yy, xx = np.mgrid[0:img.shape[0], 0:img.shape[1]]
    img[(xx - cx) ** 2 + ((yy - cy) * 1.2) ** 2 <= r * r] = colour


def art_pictures():
    sun = canvas(320, 200, (0xA8, 0xA8, 0xA8))
    disc(sun, 240, 50, 30, (0xF8, 0xE0, 0x40))
    sun[150:] = (0x50, 0x90, 0x40)
    text(sun, 20, 170, (0x20, 0x20, 0x20))
    page = canvas(320, 200, (0xF0, 0xE8, 0xD0))
    page[10:30, 10:310] = (0xC0, 0x30, 0x30)
    for row in range(5):
        text(page, 16, 50 + 24 * row, (0x10, 0x10, 0x10), words=7, seed=row)
    four = canvas(320, 200, (0x1A, 0x23, 0x7E))
    four[120:] = (0x4C, 0xAF, 0x50)
    disc(four, 80, 60, 28, (0xFF, 0xF5, 0x9D))
    four[70:120, 180:260] = (0xFF, 0x98, 0x00)
    amber = canvas(640, 200, (0, 0, 0))
    for row in range(6):
        text(amber, 20, 20 + 28 * row, (0xFF, 0xB0, 0x00), words=14, seed=row)
    amber[185:188, 20:620] = (0xFF, 0xB0, 0x00)
    village = canvas(320, 200, (0x87, 0xCE, 0xEB))
    disc(village, 60, 40, 22, (0xFA, 0xFA, 0xFA))
    village[120:] = (0x6A, 0xB0, 0x4C)
    village[160:] = (0x2E, 0x6B, 0x2E)
    village[90:140, 150:230] = (0x8B, 0x5A, 0x2B)
    for y in range(70, 90):
        village[y, 190 - (y - 70) * 2:190 + (y - 70) * 2] = (0xC8, 0x28, 0x28)
    village[110:140, 180:200] = (0xF0, 0xD0, 0x50)
    text(village, 20, 180, (0, 0, 0), words=4)
    return [("sun on grey sky", sun), ("village, 8 colours", village), ("black text, red bar", page),
            ("four free colours", four), ("amber text 640", amber)]


def choices(wide):
    if wide:
        return [[RGBI[0], RGBI[f]] for f in range(16)]
    return [[RGBI[b]] + [RGBI[c + 8 * high] for c in PALETTE_COLOURS[p]]
            for p in (1, 0, 2) for high in (0, 1) for b in range(16)]


def edges_kept(source, result):
    kept = edges = 0
    for a, b, c, d in ((source[:, 1:], source[:, :-1], result[:, 1:], result[:, :-1]),
                       (source[1:], source[:-1], result[1:], result[:-1])):
        differ = (a != b).any(axis=2)
        edges += differ.sum()
        kept += (differ & (c != d).any(axis=2)).sum()
    return kept / edges if edges else 1.0


def least_error(source, wide):
    """The least mean Oklab error of any choice, each pixel to its nearest
    colour, and the edges that choice keeps."""
    lab = oklab(to_linear(source))
    best = None
    for colours in choices(wide):
        screen = oklab(to_linear(np.array(colours, np.uint8)))
        d = np.linalg.norm(lab[:, :, None, :] - screen[None, None], axis=3)
        error = float(d.min(axis=2).mean())
        if best is None or error < best[0]:
            result = np.array(colours, np.uint8)[d.argmin(axis=2)]
            best = (error, edges_kept(source, result))
    return best


def forced_runs(wide):
    """The options that force each choice."""
    if wide:
        forced = [["--foreground", str(f)] for f in range(16)]
    else:
        forced = [["--palette", p, "--background", str(b)]
                  for p in ("0", "0-high", "1", "1-high", "2", "2-high") for b in range(16)]
    return forced


def measured(source, out):
    result = pixels_of(out)
    error = float(np.linalg.norm(oklab(to_linear(source)) - oklab(to_linear(result)), axis=2).mean())
    return error, edges_kept(source, result)


def art_section(cgapcx, work):
    print("flat art, --dither none: the automatic choice against the least error of any palette")
    print("(least: each pixel to its nearest colour in the palette of least error; best forced:")
    print(" the least error of cgapcx make with each palette and background forced)")
    print(f"{'picture':<22} {'choice':<34} {'edges kept':>10} {'error':>7} "
          f"{'least':>7} {'its edges':>9} {'best forced':>11} {'its edges':>9}")
    ok = True
    for name, source in art_pictures():
        src = os.path.join(work, name.replace(" ", "-").replace(",", "") + ".png")
        write_png(src, source)
        out = src[:-4] + ".pcx"
        summary = run([cgapcx, "make", src, out]).stderr.decode().strip()
        choice = summary.split(": ", 2)[2].split(";")[0]
        result = pixels_of(out)
        kept = edges_kept(source, result)
        error = float(np.linalg.norm(oklab(to_linear(source)) - oklab(to_linear(result)),
                                     axis=2).mean())
        wide = source.shape[1] == 640
        least, least_kept = least_error(source, wide)
        forced = []
        for options in forced_runs(wide):
            run([cgapcx, "make", src, out + ".forced.pcx", *options])
            forced.append(measured(source, out + ".forced.pcx"))
        best_forced = min(forced)
        ok &= kept >= 0.95 and error <= 2 * least + 0.005
        print(f"{name:<22} {choice:<34} {kept * 100:9.1f}% {error:7.4f} {least:7.4f} "
              f"{least_kept * 100:8.1f}% {best_forced[0]:11.4f} {best_forced[1] * 100:8.1f}%")
    print("art target (95% of edges kept at no more than twice the least error):",
          "PASS" if ok else "FAIL")
    print()
    return ok


def main():
    args = [a for a in sys.argv[1:] if a != "--art"]
    cgapcx = os.path.abspath(args[0] if args else "build/cgapcx")
    work = tempfile.mkdtemp(prefix="cgapcx-quality-")
    art_ok = art_section(cgapcx, work)
    if "--art" in sys.argv[1:]:
        print("pictures kept in", work)
        return 0 if art_ok else 1
    palette_ppm = os.path.join(work, "palette.ppm")
    with open(palette_ppm, "wb") as f:
        f.write(b"P6\n4 1\n255\n" + bytes(sum(PALETTE, ())))
    palette_png = os.path.join(work, "palette.png")
    run([IMAGEMAGICK, palette_ppm, palette_png])

    rows, quality_ok, timing = [], True, []
    for name in ["astronaut", "coffee", "camera"]:
        src = os.path.join(work, name + ".png")
        run([IMAGEMAGICK, os.path.join(PHOTOS, name + ".png"), "-resize", "320x200!",
             "-type", "TrueColor", "PNG24:" + src])
        source = pixels_of(src)
        ours = os.path.join(work, name + "-cgapcx.pcx")
        run([cgapcx, "make", src, ours, "--palette", "1-high", "--background", "0",
             "--dither", "floyd-steinberg"])
        magick = os.path.join(work, name + "-imagemagick.png")
        run([IMAGEMAGICK, src, "-dither", "FloydSteinberg", "-remap", palette_png, magick])
        netpbm = os.path.join(work, name + "-netpbm.ppm")
        with open(netpbm, "wb") as out:
            pam = run(["pngtopam", src]).stdout
            out.write(run(["pnmremap", "-fs", "-norandom", "-mapfile=" + palette_ppm],
                          input=pam).stdout)
        results = {tool: errors(source, pixels_of(path))
                   for tool, path in [("cgapcx", ours), ("ImageMagick", magick), ("netpbm", netpbm)]}
        better = min(results["ImageMagick"][0], results["netpbm"][0])
        gain = 1 - results["cgapcx"][0] / better
        quality_ok &= gain >= 0.10
        rows.append((name, results, gain))

        ours_ms = wall_ms([cgapcx, "make", src, os.path.join(work, "t.pcx"), "--palette", "auto",
                           "--dither", "floyd-steinberg"])
        magick_ms = wall_ms([IMAGEMAGICK, src, "-dither", "FloydSteinberg", "-remap", palette_png,
                             os.path.join(work, "t.png")])
        timing.append((name, ours_ms, magick_ms))

    print("mean error after a 1 px Gaussian blur in linear light (Oklab distance; CIEDE2000)")
    print(f"{'photo':<10} {'cgapcx':>16} {'ImageMagick':>16} {'netpbm':>16} {'cgapcx lower by':>16}")
    for name, r, gain in rows:
        cells = [f"{r[t][0]:.4f}; {r[t][1]:5.2f}" for t in ("cgapcx", "ImageMagick", "netpbm")]
        print(f"{name:<10} {cells[0]:>16} {cells[1]:>16} {cells[2]:>16} {gain * 100:15.1f}%")
    print()
    print(f"median wall time of {TIMING_RUNS} runs, ms")
    print(f"{'photo':<10} {'cgapcx auto':>12} {'ImageMagick':>12}")
    timing_ok = True
    for name, ours_ms, magick_ms in timing:
        timing_ok &= ours_ms < magick_ms
        print(f"{name:<10} {ours_ms:12.1f} {magick_ms:12.1f}")
    print()
    print("quality target (at least 10% lower than the better other, every photo):",
          "PASS" if quality_ok else "FAIL")
    print("time target (less wall time than ImageMagick, every photo):",
          "PASS" if timing_ok else "FAIL")
    print("pictures kept in", work)
    return 0 if art_ok and quality_ok and timing_ok else 1


if __name__ == "__main__":
    sys.exit(main())
