#!/usr/bin/env bash
# Redraws the application icons with ImageMagick: a rounded gradient square with a speech
# bubble. Writes the bundle icons and the raw 32 x 32 RGBA window icon that the host
# compiles in (32x32.rgba, 4096 bytes).
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 1024x1024 -define gradient:angle=135 gradient:'#6d5dfc-#1fb5c9' "$work/grad.png"
convert -size 1024x1024 xc:none -fill white -draw "roundrectangle 64,64 960,960 220,220" "$work/mask.png"
convert "$work/grad.png" "$work/mask.png" -alpha off -compose CopyOpacity -composite "$work/base.png"
convert -size 1024x1024 xc:none -fill white \
  -draw "roundrectangle 232,250 792,690 150,150" -draw "polygon 330,640 300,820 500,680" "$work/bubble.png"
convert -size 1024x1024 xc:none -fill '#4f57e0' \
  -draw "circle 372,470 372,520" -draw "circle 512,470 512,520" -draw "circle 652,470 652,520" "$work/dots.png"
convert "$work/bubble.png" -background '#1a1a4a' -shadow 35x14+0+10 -background none -gravity center \
  -extent 1024x1024 "$work/shadow.png"
convert "$work/base.png" "$work/shadow.png" -compose atop -composite "$work/bubble.png" -compose over -composite \
  "$work/dots.png" -compose over -composite -depth 8 "$work/master.png"

for size in 16 24 32 48 64 128 256 512 1024; do
  convert "$work/master.png" -filter Lanczos -resize ${size}x${size} -depth 8 "PNG32:$work/$size.png"
done
cp "$work/32.png" 32x32.png
cp "$work/128.png" 128x128.png
cp "$work/256.png" 128x128@2x.png
convert "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png" "$work/64.png" "$work/256.png" icon.ico
convert "$work/32.png" -depth 8 rgba:32x32.rgba

# ICNS: "icns", total length, then one (type, length, PNG) record per size.
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
records = b""
for kind, size in ((b"ic07", 128), (b"ic08", 256), (b"ic09", 512), (b"ic10", 1024)):
    png = open(f"{work}/{size}.png", "rb").read()
    records += kind + struct.pack(">I", len(png) + 8) + png
open("icon.icns", "wb").write(b"icns" + struct.pack(">I", len(records) + 8) + records)
PY
