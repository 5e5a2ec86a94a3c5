#!/usr/bin/env bash
# Draws the program's icon (the yellow-ringed red oval with "K2" of the window's own icon, on
# black, in the sixteen classic colours) and writes app/windows/k2.ico with it at 16, 32, 48
# and 256 pixels. Run it by hand after changing the drawing; the .ico is kept in the repository
# so that a build needs no ImageMagick. Needs ImageMagick (Debian package imagemagick).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v convert >/dev/null || { echo "draw-icon: ImageMagick's convert is missing (Debian package imagemagick)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The 32-pixel picture, pixel for pixel as the window draws it (app/glyphs.cpp).
convert -size 32x32 xc:'#000000' +antialias \
  -stroke '#FFFF00' -strokewidth 2 -fill '#800000' -draw 'ellipse 15,15 13,10 0,360' \
  -fill none \
  -draw 'line 9,10 9,21' -draw 'line 10,15 14,10' -draw 'line 10,16 14,21' \
  -draw 'line 17,11 22,11' -draw 'line 22,11 22,15' -draw 'line 22,15 17,20' -draw 'line 17,21 23,21' \
  "$work/32.png"
convert "$work/32.png" -filter box -resize 16x16 -colors 16 "$work/16.png"
convert "$work/32.png" -filter point -resize 48x48 "$work/48.png"
convert "$work/32.png" -filter point -resize 256x256 "$work/256.png"
convert "$work/16.png" "$work/32.png" "$work/48.png" "$work/256.png" app/windows/k2.ico
echo "wrote app/windows/k2.ico"
