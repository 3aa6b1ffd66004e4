#!/bin/bash
# The peak resident memory of ravlo-batch converting an 8000 x 8000 PNG and BMP to 1024 pixels (see README.md).
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVLO_TESTS=OFF -DRAVLO_GUI=OFF
#   ninja -C build/release ravlo-batch
#   bench/peak_memory.sh [path/to/ravlo-batch]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ours=${1:-$here/../build/release/src/cli/ravlo-batch}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/big_png.py" "$work/big.png" "$work/big.bmp"
ls -l "$work/big.png" "$work/big.bmp"
mkdir "$work/out"
for source in big.png big.bmp; do
  for filter in lanczos3 mitchell; do
    /usr/bin/time -f "$source, $filter, --jobs 1: %M KiB peak resident, %e s" "$ours" convert --size 1024 \
      --filter "$filter" --format jpg --overwrite yes --jobs 1 --out "$work/out" "$work/$source" >/dev/null
  done
  /usr/bin/time -f "$source, lanczos3, default jobs: %M KiB peak resident, %e s" "$ours" convert --size 1024 \
    --filter lanczos3 --format jpg --overwrite yes --out "$work/out" "$work/$source" >/dev/null
done
