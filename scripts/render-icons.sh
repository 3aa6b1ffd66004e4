#!/usr/bin/env bash
# Renders the program's icon (data/icons/ravlo.svg) into the PNG sizes the desktop and the windows use.
# The PNGs are committed; run this after changing the SVG. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
for n in 16 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/${n}x${n}/apps"
  rsvg-convert -w "$n" -h "$n" ravlo.svg -o "hicolor/${n}x${n}/apps/ravlo.png"
done
