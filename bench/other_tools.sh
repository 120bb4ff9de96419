#!/usr/bin/env bash
# What cgapcx make does with the PCX files that other programs write: draws
# a 320 x 200 four-colour and a 640 x 200 two-colour picture in the CGA
# colours, saves each as PCX with GIMP, ImageMagick, Pillow and netpbm in
# the ways a user would, runs cgapcx make on every file and prints one line
# each: the layout written, what cgapcx check said of the file, whether
# pcxtoppm decodes cgapcx make's picture to the very pixels drawn, and
# whether pcxarray accepts it. Exits 0 only if every file passes.
#
# Needs gimp, ImageMagick 6 as /usr/bin/convert, /usr/bin/python3 with
# Pillow (python3-pil) and netpbm. Not run by CI: GIMP is large.
#
# usage: bench/other_tools.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(realpath "${1:-build}")
magick=/usr/bin/convert  # ImageMagick's own, whatever else is on PATH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

/usr/bin/python3 - <<'PYTHON'
from PIL import Image
four = [(0, 0, 0), (0x55, 0xFF, 0xFF), (0xFF, 0x55, 0xFF), (255, 255, 255)]
art4 = Image.new("RGB", (320, 200))
art4.putdata([four[(x // 5 + y // 4 + (x * y % 7 == 0)) % 4] for y in range(200) for x in range(320)])
art4.save("art4.png")
art2 = Image.new("RGB", (640, 200))
art2.putdata([[(0, 0, 0), (255, 255, 255)][(x // 3 + y // 5 + (x * y % 11 == 0)) % 2]
              for y in range(200) for x in range(640)])
art2.save("art2.png")
art4.save("pillow4-rgb.pcx")
art4.quantize(4).save("pillow4-quantize.pcx")
art2.quantize(2).save("pillow2-quantize.pcx")
art2.convert("1").save("pillow2-mode1.pcx")
art2.convert("L").save("pillow2-modeL.pcx")
PYTHON

cat >gimp.scm <<'SCHEME'
(define (save-pcx in out mode)
  (let* ((image (car (file-png-load RUN-NONINTERACTIVE in in))))
    (cond ((= mode 1) (gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 4 FALSE FALSE ""))
          ((= mode 2) (gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 2 FALSE FALSE ""))
          ((= mode 3) (gimp-image-convert-grayscale image)))
    (let ((drawable (car (gimp-image-get-active-layer image))))
      (file-pcx-save RUN-NONINTERACTIVE image drawable out out))))
(save-pcx "art4.png" "gimp4-rgb.pcx" 0)
(save-pcx "art4.png" "gimp4-indexed.pcx" 1)
(save-pcx "art2.png" "gimp2-indexed.pcx" 2)
(save-pcx "art2.png" "gimp2-grey.pcx" 3)
(gimp-quit 0)
SCHEME
gimp -i -b - <gimp.scm >gimp.log 2>&1

"$magick" art4.png magick4-default.pcx
"$magick" art4.png -type Palette magick4-palette.pcx
"$magick" art4.png -colors 4 magick4-colors4.pcx
"$magick" art4.png -type TrueColor magick4-truecolor.pcx
"$magick" art2.png magick2-default.pcx
"$magick" art2.png -monochrome magick2-monochrome.pcx
"$magick" art2.png -type Bilevel magick2-bilevel.pcx

for n in 4 2; do
  pngtopam art$n.png >art$n.ppm
  ppmtopcx art$n.ppm >netpbm$n-planes.pcx 2>/dev/null
  for option in packed 8bit 24bit stdpalette; do
    ppmtopcx -$option art$n.ppm >netpbm$n-$option.pcx 2>/dev/null
  done
  ppmtopcx -planes=4 art$n.ppm >netpbm$n-planes4.pcx 2>/dev/null
  tail -c $((n == 4 ? 192000 : 384000)) art$n.ppm >art$n.rgb
done

failed=0
printf '%-24s %-20s %-9s %-6s %s\n' file layout check pixels pcxarray
for f in gimp*.pcx magick*.pcx pillow*.pcx netpbm*.pcx; do
  n=${f//[^0-9]/}; n=${n:0:1}
  layout="$(od -An -tu1 -j3 -N1 "$f" | tr -d ' ') bits, $(od -An -tu1 -j65 -N1 "$f" | tr -d ' ') planes"
  verdict=refused
  "$build/cgapcx" check "$f" >/dev/null 2>&1 && verdict=accepted
  pixels=- accepted=-
  if "$build/cgapcx" make "$f" "OUT$n.PCX" 2>/dev/null; then
    pixels=DIFFERENT
    pcxtoppm "OUT$n.PCX" | tail -c $((n == 4 ? 192000 : 384000)) | cmp -s - art$n.rgb && pixels=same
    rm -f "OUT$n.c"
    "$build/pcxarray" "OUT$n.PCX"
    accepted=REFUSED
    [ -f "OUT$n.c" ] && accepted=accepted
  fi
  [ "$pixels" = same ] && [ "$accepted" = accepted ] || failed=1
  printf '%-24s %-20s %-9s %-6s %s\n' "$f" "$layout" "$verdict" "$pixels" "$accepted"
done
exit "$failed"
