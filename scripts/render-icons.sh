#!/usr/bin/env bash
# Draws the PNG sizes of the application icon from packaging/icons/nutrimap.svg. Run it after changing
# the SVG and commit the PNGs with it.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
bash "$src/scripts/install-deps.sh" --package
for size in 16 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" "$src/packaging/icons/nutrimap.svg" \
    --output "$src/packaging/icons/nutrimap-$size.png"
done
