#!/usr/bin/env bash
# Builds the Debian package from a build tree into a scratch folder and checks it (contents, computed
# dependencies). Usage: check_package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >/dev/null)
bash "$src/scripts/check-deb.sh" "$(ls "$work"/ravlo_*.deb)" --no-lintian
