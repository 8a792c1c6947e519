#!/usr/bin/env bash
# Draws the PNG icons from kestrova.svg; run it after changing the SVG and commit the PNGs.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 48 256; do
  rsvg-convert --width "$size" --height "$size" kestrova.svg --output "kestrova-$size.png"
done
