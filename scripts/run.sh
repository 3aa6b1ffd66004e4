#!/usr/bin/env bash
# Installs what Ravlo needs, builds the program (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVLO_TESTS=OFF >/dev/null
ninja -C build/release ravlo ravlo-batch
exec build/release/src/app/ravlo "$@"
