#!/bin/bash
# The whole batch against its codec floor and the peer tools (see batch.py and README.md). Needs a Release
# build of ravlo-batch, libjpeg-turbo's djpeg and cjpeg, libvips and its vipsthumbnail, Pillow, numpy and
# ImageMagick:
#   sudo apt-get install -y libjpeg-turbo-progs libvips-dev libvips-tools python3-pil python3-numpy imagemagick
#   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVLO_TESTS=OFF -DRAVLO_GUI=OFF
#   ninja -C build/rel ravlo-batch
#   bench/batch.sh [--rounds 3] [--ours build/rel/src/cli/ravlo-batch] [--only ravlo-batch,vipsthumbnail]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vips=$(mktemp -d)/vips_batch
cc -O2 -o "$vips" "$here/vips_batch.c" $(pkg-config --cflags --libs vips)
/usr/bin/python3 "$here/batch.py" --vips "$vips" "$@"
rm -rf "$(dirname "$vips")"
