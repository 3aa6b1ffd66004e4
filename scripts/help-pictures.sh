#!/usr/bin/env bash
# Takes the pictures of the windows that the help shows (data/help/help-images) and the README's (docs/)
# from the test build's window_shots program, on a virtual display. Run after a window changes; the pictures
# are committed.
set -euo pipefail
cd "$(dirname "$0")/.."
ninja -C build/test window_shots >/dev/null
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s "-screen 0 1280x1024x24" build/test/tests/app/window_shots "$shots" >/dev/null 2>&1 || true
for n in FormGl FormFormat-JPG FormFormat-GIF FormName FormSize FormWarning FormWarningLog Question; do
  cp "$shots/$n.png" data/help/help-images/
done
cp "$shots/FormLogotip-Графический логотип.png" data/help/help-images/FormLogotip-picture.png
cp "$shots/FormLogotip-Текстовый логотип.png" data/help/help-images/FormLogotip-text.png
cp "$shots/FormGl-summary.png" docs/main-window.png
cp "$shots/FormFormat-JPG.png" docs/format-dialog.png
cp "$shots/FormFormat-GIF.png" docs/format-dialog-gif.png
cp "$shots/FormLogotip-logo.png" docs/logo-dialog.png
cp "$shots/FormPreview-logo.png" docs/logo-preview.png
