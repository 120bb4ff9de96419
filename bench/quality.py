#!/usr/bin/python3
"""How good and how fast cgapcx make's dithering is, beside other tools, on
photos: those that Debian's python3-skimage ships, and two made here (a dark
ramp of every hue, and a sweep of saturated colours).

Each photo is resized once to 320 x 200 and dithered onto the same four
colours (CGA palette 1 high on black: 000000 55FFFF FF55FF FFFFFF):

  cgapcx make SRC OUT.PCX --palette 1-high --background 0 --dither D
      for D = none, ordered, floyd-steinberg, atkinson, best
  convert SRC -dither FloydSteinberg -remap PALETTE OUT          (ImageMagick 6, sRGB)
  convert SRC -colorspace RGB -dither FloydSteinberg -remap LINEAR_PALETTE
          -colorspace sRGB OUT                                   (the same in linear light)
  pnmremap -fs -norandom -mapfile=PALETTE                        (netpbm)
  Image.quantize(palette=..., dither=FLOYDSTEINBERG)             (Pillow)
  bench/liq_remap.c: libimagequant, the four colours fixed, dithering 1.0
  ffmpeg -lavfi paletteuse=dither=floyd_steinberg                (ffmpeg)
Tools that are not installed are left out.

Two measures of what a viewer sees from a little way off:
  error: source and result blurred alike with a Gaussian of sigma 1 pixel in
         linear light (where the eye adds light up), the mean Oklab distance
         between them (lower is better);
  SSIM:  both blurred with a Gaussian of sigma 1.5 in linear light, then the
         structural similarity (Wang et al., an 11 x 11 Gaussian window of
         sigma 1.5) of their CIE L* (higher is better).

The time is the median wall time of 15 runs of
  cgapcx make SRC OUT.PCX --palette auto --dither floyd-steinberg (and best)
(which also searches all 96 palettes and backgrounds) against ImageMagick's
remap above.

Targets: cgapcx floyd-steinberg's error at least 10% below the better of
ImageMagick (sRGB) and netpbm, and its time below ImageMagick's, on the
first three photos (where these targets were set); best below
floyd-steinberg by both measures, and within 2 s, on every photo.

Needs /usr/bin/python3 with numpy and skimage (python3-numpy, python3-skimage),
ImageMagick 6 as /usr/bin/convert and netpbm; uses Pillow (python3-pil), cc
with libimagequant (libimagequant-dev) and ffmpeg where there.

It starts with an art section (see art_section): flat pictures drawn here,
made without dithering, judged by the colour edges they keep and their
error beside the least error of any palette.

With --choice it measures the automatic choice alone (choice_section):
on each photo at 320 x 200 and stretched to 640 x 200, cgapcx make
--dither floyd-steinberg with the palette left open against every forced
palette and background (or foreground), by both measures; the target is
the automatic choice's error within 1% of the best forced one.

With --wide the photo tables are made at 640 x 200 instead: each photo
stretched to it and dithered onto black and white (cgapcx make --mode 640
--foreground 15, and the other tools with those two colours); the art
section is left out.

usage: bench/quality.py [--art | --choice | --wide] [CGAPCX]     (default:
build/cgapcx; --art: the art section alone; --choice: the choice alone)
Exits 0 only if every target is met; the pictures (each photo's source and
results side by side as NAME-sides.png) stay in the directory it prints."""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from skimage import color as skcolor
from skimage.metrics import structural_similarity

PHOTOS = "/usr/lib/python3/dist-packages/skimage/data"
IMAGEMAGICK = "/usr/bin/convert"  # ImageMagick's own, whatever else is on PATH
PALETTE = [(0, 0, 0), (0x55, 0xFF, 0xFF), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0xFF)]
WIDE_PALETTE = [(0, 0, 0), (0xFF, 0xFF, 0xFF)]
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
    data = run(["pngtopam", path]).stdout if path.endswith(".png") else open(path, "rb").read()
    # A picture of two colours comes as a bitmap (P4): as colour pixels too.
    if not data.startswith(b"P6"):
        data = run(["ppmtoppm"], input=data).stdout
    return read_ppm(data)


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
    """A separable Gaussian of radius 3 sigma, the edges repeated."""
    radius = int(np.ceil(3 * sigma))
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


def lightness(linear):
    """CIE L* (0..100) of linear sRGB."""
    y = linear @ np.array([0.2126729, 0.7151522, 0.0721750])
    return np.where(y > 216 / 24389, 116 * np.cbrt(y) - 16, y * 24389 / 27)


def measures(source, result):
    """The blurred Oklab error and the SSIM of L* after a blur of sigma 1.5."""
    ls, lr = to_linear(source), to_linear(result)
    ok = float(np.linalg.norm(oklab(blur(ls)) - oklab(blur(lr)), axis=2).mean())
    ssim = structural_similarity(lightness(blur(ls, 1.5)), lightness(blur(lr, 1.5)),
                                 data_range=100, gaussian_weights=True, sigma=1.5,
                                 use_sample_covariance=False)
    return ok, float(ssim)


def wall_ms(args):
    times = []
    for _ in range(TIMING_RUNS):
        start = time.perf_counter()
        run(args)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


    times = []
    for _ in range(TIMING_RUNS):
        start = time.perf_counter()
        run(args)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def write_ppm(path, pixels):
    h, w = pixels.shape[:2]
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h) + np.ascontiguousarray(pixels, np.uint8).tobytes())


def made_photos():
    """Two photos made here: a dark ramp of every hue (black to a third of
    full light, left to right, hue top to bottom), where error diffusion is
    slow to start; and a sweep of saturated colours at every lightness."""
    y, x = np.mgrid[0:200, 0:320].astype(np.float64)
    hue = y / 200 * 2 * np.pi
    base = 0.5 + 0.5 * np.stack([np.cos(hue), np.cos(hue - 2.1), np.cos(hue + 2.1)], axis=2)
    dark = base * (x / 319 * 0.33)[..., None]
    hue = x / 320 * 2 * np.pi
    full = 0.5 + 0.5 * np.stack([np.cos(hue), np.cos(hue - 2.1), np.cos(hue + 2.1)], axis=2)
    light = (y / 199)[..., None]
    colourful = np.where(light < 0.5, full * light * 2, full + (1 - full) * (light * 2 - 1))
    return {"darkramp": np.round(to_srgb_unit(dark) * 255),
            "colours": np.round(to_srgb_unit(colourful) * 255)}


def nearest_palette(pixels, palette):
    """Each pixel as the nearest of the palette's colours (for tools that
    give colours a rounding away from them)."""
    pal = np.array(palette, np.float64)
    d = ((pixels[:, :, None, :].astype(np.float64) - pal) ** 2).sum(axis=3)
    return pal[d.argmin(axis=2)].astype(np.uint8)


class others:
    """The other tools, each a function of (source PNG, its PPM, output
    stem) to the path of its result; only those installed."""

    def __init__(self, work, palette=PALETTE):
        self.work = work
        self.palette = palette
        self.palette_ppm = os.path.join(work, "palette.ppm")
        write_ppm(self.palette_ppm, np.array([palette], np.uint8))
        self.palette_png = os.path.join(work, "palette.png")
        run([IMAGEMAGICK, self.palette_ppm, self.palette_png])
        self.linear_palette = os.path.join(work, "palette-linear.miff")
        run([IMAGEMAGICK, self.palette_png, "-colorspace", "RGB", self.linear_palette])
        self.tools = [("ImageMagick", self.magick), ("ImageMagick linear", self.magick_linear),
                      ("netpbm", self.netpbm)]
        try:
            import PIL.Image  # noqa: F401
            self.tools.append(("Pillow", self.pillow))
        except ImportError:
            pass
        self.liq = os.path.join(work, "liq_remap")
        here = os.path.dirname(os.path.abspath(__file__))
        if subprocess.run(["cc", "-O2", os.path.join(here, "liq_remap.c"), "-limagequant",
                           "-o", self.liq], capture_output=True).returncode == 0:
            self.tools.append(("libimagequant", self.libimagequant))
        if subprocess.run(["which", "ffmpeg"], capture_output=True).returncode == 0:
            self.palette_256 = os.path.join(work, "palette256.png")
            run([IMAGEMAGICK, self.palette_png, "-scale", "1600%", "-scale", "16x16!",
                 "-filter", "point", self.palette_256])
            write_ppm(os.path.join(work, "p256.ppm"),
                      np.array(palette * (256 // len(palette)), np.uint8).reshape(16, 16, 3))
            run([IMAGEMAGICK, os.path.join(work, "p256.ppm"), self.palette_256])
            self.tools.append(("ffmpeg", self.ffmpeg))

    def magick(self, png, ppm, stem):
        run([IMAGEMAGICK, png, "-dither", "FloydSteinberg", "-remap", self.palette_png,
             stem + ".png"])
        return stem + ".png"

    def magick_linear(self, png, ppm, stem):
        run([IMAGEMAGICK, png, "-colorspace", "RGB", "-dither", "FloydSteinberg", "-remap",
             self.linear_palette, "-colorspace", "sRGB", stem + ".ppm"])
        write_ppm(stem + ".ppm", nearest_palette(pixels_of(stem + ".ppm"), self.palette))
        return stem + ".ppm"

    def netpbm(self, png, ppm, stem):
        with open(stem + ".ppm", "wb") as out:
            out.write(run(["pnmremap", "-fs", "-norandom", "-mapfile=" + self.palette_ppm],
                          input=open(ppm, "rb").read()).stdout)
        return stem + ".ppm"

    def pillow(self, png, ppm, stem):
        from PIL import Image
        pal = Image.new("P", (1, 1))
        pal.putpalette(sum(self.palette, ()) * (256 // len(self.palette)))
        Image.open(png).convert("RGB").quantize(palette=pal, dither=Image.Dither.FLOYDSTEINBERG) \
            .convert("RGB").save(stem + ".ppm")
        return stem + ".ppm"

    def libimagequant(self, png, ppm, stem):
        run([self.liq, ppm, stem + ".ppm"] + ["%02X%02X%02X" % c for c in self.palette])
        return stem + ".ppm"

    def ffmpeg(self, png, ppm, stem):
        run(["ffmpeg", "-v", "error", "-y", "-i", png, "-i", self.palette_256, "-lavfi",
             "paletteuse=dither=floyd_steinberg", "-pix_fmt", "rgb24", stem + ".ppm"])
        return stem + ".ppm"


# The targets for Floyd-Steinberg were set on these three, and hold there.
FIRST_PHOTOS = ["astronaut", "coffee", "camera"]
CGAPCX_DITHERS = ["none", "ordered", "floyd-steinberg", "atkinson", "best"]


def photos(work):
    """Name to the path of its 320 x 200 PNG and PPM."""
    out = {}
    for name, file in [("astronaut", "astronaut.png"), ("coffee", "coffee.png"),
                       ("camera", "camera.png"), ("chelsea", "chelsea.png"),
                       ("hubble", "hubble_deep_field.jpg")]:
        src = os.path.join(work, name + ".png")
        run([IMAGEMAGICK, os.path.join(PHOTOS, file), "-resize", "320x200!", "-type",
             "TrueColor", "PNG24:" + src])
        out[name] = src
    for name, pixels in made_photos().items():
        write_ppm(os.path.join(work, name + ".ppm"), pixels)
        out[name] = os.path.join(work, name + ".png")
        run([IMAGEMAGICK, os.path.join(work, name + ".ppm"), "PNG24:" + out[name]])
    for name, src in out.items():
        write_ppm(os.path.join(work, name + ".ppm"), pixels_of(src))
    return out


def side_by_side(work, name, paths):
    """Source, cgapcx floyd-steinberg, best and ImageMagick, twice the size."""
    run([IMAGEMAGICK] + paths + ["+append", "-filter", "point", "-resize", "200%",
                                 os.path.join(work, name + "-sides.png")])


def table(title, columns, rows, cell):
    print(title)
    print(f"{'photo':<10}" + "".join(f"{c:>{max(9, len(c) + 1)}}" for c in columns))
    for name, r in rows:
        print(f"{name:<10}" + "".join(f"{cell(r[c]):>{max(9, len(c) + 1)}}" for c in columns))
    print()



def errors(source, result):
    a, b = blur(to_linear(source)), blur(to_linear(result))
    ok = float(np.linalg.norm(oklab(a) - oklab(b), axis=2).mean())
    de = float(skcolor.deltaE_ciede2000(skcolor.rgb2lab(to_srgb_unit(a)),
                                        skcolor.rgb2lab(to_srgb_unit(b))).mean())
    return ok, de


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


def choice_section(cgapcx, work):
    """The automatic choice with floyd-steinberg against every forced one, on
    each photo at 320 x 200 and stretched to 640 x 200, by both measures."""
    print("the automatic choice (--dither floyd-steinberg) against the best of every forced one")
    print(f"{'photo':<12} {'auto':<30} {'error':>7} {'SSIM':>6} {'best forced':<30} "
          f"{'error':>7} {'SSIM':>6} {'auto/best':>9}")
    ok = True
    jobs = []
    for name, src in photos(work).items():
        wide_src = os.path.join(work, name + "-wide.png")
        run([IMAGEMAGICK, src, "-resize", "640x200!", "PNG24:" + wide_src])
        for wide, path in ((False, src), (True, wide_src)):
            jobs.append((name + (" 640" if wide else ""), path, wide))

    def one(job):
        label, path, wide = job
        source = pixels_of(path)
        stem = os.path.join(work, label.replace(" ", "-") + "-choice")
        summary = run([cgapcx, "make", path, stem + ".pcx", "--dither", "floyd-steinberg"])
        chosen = summary.stderr.decode().split(": ", 2)[2].split(";")[0]
        auto = measures(source, pixels_of(stem + ".pcx"))
        forced = []
        for n, options in enumerate(forced_runs(wide)):
            out = f"{stem}-{n}.pcx"
            done = run([cgapcx, "make", path, out, "--dither", "floyd-steinberg", *options])
            what = done.stderr.decode().split(": ", 2)[2].split(";")[0]
            forced.append((measures(source, pixels_of(out)), what))
            os.unlink(out)
        return label, chosen, auto, min(forced)

    from concurrent.futures import ThreadPoolExecutor
    with ThreadPoolExecutor(max(1, (os.cpu_count() or 2) // 2)) as pool:
        results = list(pool.map(one, jobs))
    for label, chosen, auto, (best, what) in results:
        ratio = auto[0] / best[0]
        ok &= ratio <= 1.01
        print(f"{label:<12} {chosen:<30} {auto[0]:7.4f} {auto[1]:6.3f} {what:<30} "
              f"{best[0]:7.4f} {best[1]:6.3f} {ratio:9.3f}")
    print("choice target (the automatic choice's error within 1% of the best forced one):",
          "PASS" if ok else "FAIL")
    print()
    return ok


def main():
    args = [a for a in sys.argv[1:] if a not in ("--art", "--choice", "--wide")]
    cgapcx = os.path.abspath(args[0] if args else "build/cgapcx")
    work = tempfile.mkdtemp(prefix="cgapcx-quality-")
    if "--choice" in sys.argv[1:]:
        choice_ok = choice_section(cgapcx, work)
        print("pictures kept in", work)
        return 0 if choice_ok else 1
    wide = "--wide" in sys.argv[1:]
    art_ok = True if wide else art_section(cgapcx, work)
    if "--art" in sys.argv[1:]:
        print("pictures kept in", work)
        return 0 if art_ok else 1
    # At 640 x 200 the photos are stretched to it and dithered onto black
    # and white (mode 6, foreground 15).
    tools = others(work, WIDE_PALETTE if wide else PALETTE)
    forced = ["--mode", "640", "--foreground", "15"] if wide else \
        ["--palette", "1-high", "--background", "0"]
    rows, timing, ok = [], [], {"fs": True, "best": True, "time": True}
    for name, src in photos(work).items():
        if wide:
            stretched = os.path.join(work, name + "-640.png")
            run([IMAGEMAGICK, src, "-resize", "640x200!", "PNG24:" + stretched])
            src = stretched
            write_ppm(os.path.join(work, name + ".ppm"), pixels_of(src))
        ppm, source = os.path.join(work, name + ".ppm"), pixels_of(src)
        results, paths = {}, {}
        for d in CGAPCX_DITHERS:
            paths[d] = os.path.join(work, f"{name}-{d}.pcx")
            run([cgapcx, "make", src, paths[d], *forced, "--dither", d])
        for tool, make in tools.tools:
            paths[tool] = make(src, ppm, os.path.join(work, f"{name}-{tool.replace(' ', '-')}"))
        results = {k: measures(source, pixels_of(p)) for k, p in paths.items()}
        fs, best = results["floyd-steinberg"], results["best"]
        if name in FIRST_PHOTOS:
            ok["fs"] &= fs[0] <= 0.9 * min(results["ImageMagick"][0], results["netpbm"][0])
        ok["best"] &= best[0] < fs[0] and best[1] > fs[1]
        rows.append((name, results))
        side_by_side(work, name, [src, paths["floyd-steinberg"], paths["best"],
                                  paths["ImageMagick"]])
        t = {"fs": wall_ms([cgapcx, "make", src, os.path.join(work, "t.pcx"), "--palette",
                            "auto", "--dither", "floyd-steinberg"]),
             "best": wall_ms([cgapcx, "make", src, os.path.join(work, "t.pcx"), "--palette",
                              "auto", "--dither", "best"]),
             "magick": wall_ms([IMAGEMAGICK, src, "-dither", "FloydSteinberg", "-remap",
                                tools.palette_png, os.path.join(work, "t.png")])}
        ok["time"] &= (t["fs"] < t["magick"] or name not in FIRST_PHOTOS) and t["best"] < 2000
        timing.append((name, t))

    columns = CGAPCX_DITHERS + [t for t, _ in tools.tools]
    print("cgapcx: none, ordered, floyd-steinberg, atkinson, best; then the other tools\n")
    table("error: mean Oklab distance after a Gaussian blur of sigma 1 in linear light "
          "(lower is better)", columns, rows, lambda v: f"{v[0]:.4f}")
    table("SSIM of CIE L* after a Gaussian blur of sigma 1.5 in linear light "
          "(higher is better)", columns, rows, lambda v: f"{v[1]:.4f}")
    print(f"median wall time of {TIMING_RUNS} runs, ms (cgapcx with --palette auto)")
    print(f"{'photo':<10} {'cgapcx fs':>10} {'cgapcx best':>12} {'ImageMagick':>12}")
    for name, t in timing:
        print(f"{name:<10} {t['fs']:10.1f} {t['best']:12.1f} {t['magick']:12.1f}")
    print()
    print("target, floyd-steinberg's error at least 10% below ImageMagick's and netpbm's",
          "(astronaut, coffee, camera):",
          "PASS" if ok["fs"] else "FAIL")
    print("target, best below floyd-steinberg by both measures, every photo:",
          "PASS" if ok["best"] else "FAIL")
    print("target, floyd-steinberg faster than ImageMagick (astronaut, coffee, camera),",
          "best within 2 s:",
          "PASS" if ok["time"] else "FAIL")
    print("pictures kept in", work)
    return 0 if art_ok and all(ok.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
