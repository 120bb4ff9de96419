#!/usr/bin/env bash
# Makes the pictures of docs/tools.md's "cgapcx show" section: a
# photo (the astronaut of Debian's python3-skimage) and a piece of pixel art
# in the CGA colours (drawn here with ImageMagick 6), each converted by
# cgapcx make and shown as a CGA screen shows it with cgapcx show --aspect.
#
# usage: examples/make_cgapcx_examples.sh [CGAPCX]   (default: build/cgapcx)
set -euo pipefail
cd "$(dirname "$0")"
cgapcx=$(realpath "${1:-../build/cgapcx}")
magick=/usr/bin/convert  # ImageMagick's own, whatever else is on PATH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$magick" /usr/lib/python3/dist-packages/skimage/data/astronaut.png -resize 200x200 -strip \
    PNG24:astronaut.png
# A night scene at 160 x 100, doubled to the screen's 320 x 200.
"$magick" -size 160x100 xc:'#000000' +antialias \
    -fill '#55FFFF' -draw 'rectangle 0,80 159,99' \
    -fill '#FF55FF' -draw 'rectangle 30,45 80,80' -draw 'polygon 25,45 55,20 85,45' \
    -fill '#FFFFFF' -draw 'rectangle 38,55 50,66' -draw 'rectangle 60,55 72,66' \
    -draw 'circle 125,22 125,32' \
    -fill '#000000' -draw 'circle 130,19 130,28' -draw 'rectangle 50,68 58,80' \
    -fill '#FFFFFF' -draw 'point 10,10' -draw 'point 20,30' -draw 'point 95,12' \
    -draw 'point 105,40' -draw 'point 150,50' -draw 'point 70,8' -draw 'point 140,70' \
    -fill '#FF55FF' -draw 'rectangle 110,60 114,80' -fill '#55FFFF' -draw 'circle 112,55 112,47' \
    -scale 200% -strip PNG24:pixelart.png

"$cgapcx" make pixelart.png "$work/pixelart.pcx" --exact
"$cgapcx" show "$work/pixelart.pcx" pixelart-cga.png --aspect
"$cgapcx" make astronaut.png "$work/astronaut.pcx" --fit --dither floyd-steinberg
"$cgapcx" show "$work/astronaut.pcx" astronaut-cga.png --aspect
