#!/usr/bin/env bash
# Builds the Debian package ravlo_6.0-1_amd64.deb in the project folder (Release build in build/package),
# then checks its contents and dependencies. Install it with: apt-get install ./ravlo_6.0-1_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVLO_TESTS=OFF >/dev/null
ninja -C build/package
rm -f build/package/ravlo_*.deb
(cd build/package && cpack -G DEB >/dev/null)
deb=$(ls build/package/ravlo_*.deb)
cp "$deb" .
bash scripts/check-deb.sh "./$(basename "$deb")"
echo "Built ./$(basename "$deb")"
