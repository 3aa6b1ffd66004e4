#!/usr/bin/env bash
# The installed tree: cmake --install into a staging folder gives the expected files, the menu entry and the
# AppStream metadata validate, the MIME package loads, the man pages render and explain every option of
# convert, the bash completion completes, and the installed programs run (ravlo-batch converts a file).
# Usage: check_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
usr=$stage/usr

expected="bin/ravlo
bin/ravlo-batch
share/applications/org.example.ravlo.desktop
share/bash-completion/completions/ravlo-batch
share/doc/ravlo/changelog.Debian.gz
share/doc/ravlo/copyright
share/icons/hicolor/128x128/apps/ravlo.png
share/icons/hicolor/16x16/apps/ravlo.png
share/icons/hicolor/22x22/apps/ravlo.png
share/icons/hicolor/24x24/apps/ravlo.png
share/icons/hicolor/256x256/apps/ravlo.png
share/icons/hicolor/32x32/apps/ravlo.png
share/icons/hicolor/48x48/apps/ravlo.png
share/icons/hicolor/64x64/apps/ravlo.png
share/icons/hicolor/scalable/apps/ravlo.svg
share/man/man1/ravlo-batch.1.gz
share/man/man1/ravlo.1.gz
share/metainfo/org.example.ravlo.metainfo.xml
share/mime/packages/ravlo.xml
share/ravlo/Help.html"
# The help's pictures come with it.
actual=$(cd "$usr" && find . -type f | sed 's#^\./##' | grep -v '^share/ravlo/help-images/' | LC_ALL=C sort)
[ "$actual" = "$(LC_ALL=C sort <<<"$expected")" ] || fail "installed files differ:
$(diff <(LC_ALL=C sort <<<"$expected") <(echo "$actual"))"
for img in $(grep -o 'help-images/[^"]*' "$usr/share/ravlo/Help.html" | sort -u); do
  [ -f "$usr/share/ravlo/$img" ] || fail "the help shows $img, which is not installed"
done

# The menu entry and the metadata, as desktops and software centres read them.
desktop-file-validate "$usr/share/applications/org.example.ravlo.desktop"
appstreamcli validate --no-net "$usr/share/metainfo/org.example.ravlo.metainfo.xml" >/dev/null \
  || appstreamcli validate --no-net "$usr/share/metainfo/org.example.ravlo.metainfo.xml"
grep -q '^Exec=ravlo %F$' "$usr/share/applications/org.example.ravlo.desktop" || fail "Exec line"
mkdir -p "$work/mime/packages" && cp "$usr/share/mime/packages/ravlo.xml" "$work/mime/packages/"
errors=$(XDG_DATA_DIRS=$work update-mime-database "$work/mime" 2>&1) || fail "update-mime-database: $errors"
[ -z "$errors" ] || fail "update-mime-database: $errors"
grep -q '^image/x-psp:\*\.psp$' "$work/mime/globs" || fail "no glob for .psp"

# The man pages render without warnings, and convert's every option is explained.
for page in ravlo ravlo-batch; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done
manual=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$usr/share/man/man1/ravlo-batch.1.gz" 2>/dev/null | sed 's/‐//g')
bin=$usr/bin
export ASAN_OPTIONS=detect_leaks=0
for opt in $("$bin/ravlo-batch" convert --help | grep -oE '^  --[a-z-]+' | sort -u); do
  grep -qE "^ +$opt( |$)" <<<"$manual" || fail "man ravlo-batch does not explain $opt"
done
for cmd in probe inspect convert; do grep -qE "^ +$cmd " <<<"$manual" || fail "man ravlo-batch lacks $cmd"; done

# The installed programs run: ravlo answers, ravlo-batch converts a file.
env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "$bin/ravlo" --version | grep -q "6\.0" || fail "ravlo --version"
env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "$bin/ravlo" --help | grep -q "ФАЙЛ|ПАПКА" || fail "ravlo --help"
mkdir "$work/out"
"$bin/ravlo-batch" convert --format bmp --size 4x2 --name keep --out "$work/out" \
  "$src/tests/data/readers/png_half_red.png" >/dev/null
[ "$("$bin/ravlo-batch" probe "$work/out/png_half_red.bmp" | cut -f1)" = bmp ] || fail "no BMP written"

# The completion offers commands, options, names of formats and filters, and the control names.
if [ -f /usr/share/bash-completion/bash_completion ]; then
  complete_line() {  # the words of a command line, the last one being completed
    bash -c '
      source /usr/share/bash-completion/bash_completion
      source "$1"; shift
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
      _ravlo_batch
      printf "%s\n" "${COMPREPLY[@]}"' _ "$usr/share/bash-completion/completions/ravlo-batch" "$@"
  }
  complete_line "$bin/ravlo-batch" con | grep -qx convert || fail "completion: commands"
  complete_line "$bin/ravlo-batch" convert --ov | grep -qx -- --overwrite || fail "completion: options"
  complete_line "$bin/ravlo-batch" convert --format j | grep -qx jp2 || fail "completion: formats"
  complete_line "$bin/ravlo-batch" convert --filter lan | grep -qx lanczos3 || fail "completion: filters"
  complete_line "$bin/ravlo-batch" convert --set RzTrackBarJ | grep -qx 'RzTrackBarJPG=' \
    || fail "completion: control names"
fi
echo "installed tree ok"
