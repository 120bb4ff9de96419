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

usage: bench/quality.py [CGAPCX]       (default: build/cgapcx)
Exits 0 only if both targets are met."""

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


def main():
    cgapcx = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/cgapcx")
    work = tempfile.mkdtemp(prefix="cgapcx-quality-")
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
    return 0 if quality_ok and timing_ok else 1


if __name__ == "__main__":
    sys.exit(main())
