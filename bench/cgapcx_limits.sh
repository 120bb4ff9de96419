#!/bin/sh
# Peak memory and time of cgapcx on the inputs that cost it most: a tiny PNG
# that inflates to 4096 x 4096 at 16 bits, 200 MB of zeros, a small PNG of
# the wrong size, and the largest show; with ImageMagick's convert, photos
# of 4096 x 4096 and 4096 x 3072 (its plasma) fitted with --fit, and the
# second as ImageMagick does the same job (scale to 320 x 200, dither onto
# the 4 colours of palette 1 high), run in turn, five times each, with the
# ratio of the median wall times. Prints one line each:
#   bench/cgapcx_limits.sh [CGAPCX]     (default: build/cgapcx)
set -eu
tool=$(realpath "${1:-build/cgapcx}")
here=$(mktemp -d)
trap 'rm -rf "$here"' EXIT
cd "$here"
python3 - <<'PY'
import struct, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
def png(width, height, depth, colour, rows):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
row = b"\0" + bytes(4096 * 8)
open("deep.png", "wb").write(png(4096, 4096, 16, 6, row * 4096))
import random
pick = random.Random(1).choice
rows = b"".join(b"\0" + bytes(pick((0, 85, 170, 255)) for _ in range(3 * 200)) for _ in range(120))
open("wrong.png", "wb").write(png(200, 120, 8, 2, rows))
open("zeros", "wb").truncate(200 * 1000 * 1000)
# A small CGA picture: the header and 200 lines of 80 zero bytes.
head = bytearray(128)
head[0:4] = bytes([10, 5, 1, 2])
head[8:10] = (319).to_bytes(2, "little"); head[10:12] = (199).to_bytes(2, "little")
head[12:14] = (320).to_bytes(2, "little"); head[14:16] = (200).to_bytes(2, "little")
head[65] = 1; head[66:68] = (80).to_bytes(2, "little")
open("pic.pcx", "wb").write(bytes(head) + bytes([0xFF, 0, 0xD1, 0]) * 200)
PY
# The zeros are written, not left as a hole, so that reading them costs.
dd if=/dev/zero of=zeros bs=1M count=190 conv=notrunc status=none
measure() {
  label=$1; shift
  /usr/bin/time -f "%M %e %x" -o time.txt "$tool" "$@" >/dev/null 2>err.txt || true
  read kib seconds status <<END
$(tail -n 1 time.txt)
END
  printf '%-34s %5s KiB peak %6s s exit %s: %s\n' "$label" "$kib" "$seconds" "$status" \
    "$(head -c 90 err.txt | tr '\n' ' ')"
}
printf '%s: %s bytes, %s: %s bytes\n' deep.png "$(wc -c < deep.png)" wrong.png "$(wc -c < wrong.png)"
measure "make deep.png (16-bit 4096x4096)" make deep.png out.pcx
measure "make deep.png --fit" make deep.png out.pcx --fit
measure "make zeros (200 MB)" make zeros out.pcx
measure "make wrong.png (200 x 120)" make wrong.png out.pcx
measure "show pic.pcx --scale 16 --aspect" show pic.pcx out.png --scale 16 --aspect
measure "show pic.pcx --scale 8 --aspect" show pic.pcx out.png --scale 8 --aspect

if command -v convert >/dev/null 2>&1; then
  convert -size 4096x4096 -seed 1 plasma:fractal -depth 8 photo.png
  convert -size 4096x3072 -seed 2 plasma:fractal -depth 8 photo43.png
  printf 'P3\n4 1\n255\n0 0 0  85 255 255  255 85 255  255 255 255\n' > palette.ppm
  convert palette.ppm palette.png
  measure "make photo.png --fit (4096x4096)" make photo.png out.pcx --fit
  for i in 1 2 3 4 5; do
    /usr/bin/time -f "%e" -a -o ours.txt "$tool" make photo43.png out.pcx --fit 2>/dev/null
    /usr/bin/time -f "%e" -a -o theirs.txt convert photo43.png -resize '320x200!' \
      -dither FloydSteinberg -remap palette.png magick.pcx
  done
  median() { sort -n "$1" | sed -n 3p; }
  printf '%-34s %6s s, ImageMagick %s s: %s of its time\n' "make photo43.png --fit (4096x3072)" \
    "$(median ours.txt)" "$(median theirs.txt)" \
    "$(awk -v a="$(median ours.txt)" -v b="$(median theirs.txt)" 'BEGIN { printf "%.2f", a / b }')"
fi
