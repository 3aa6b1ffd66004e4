#!/usr/bin/env bash
# Checks a built ravlo package: the files it installs, dependencies computed from the shared libraries and
# none of the test tools among them, and (where lintian is installed) no lintian errors.
# Usage: scripts/check-deb.sh PACKAGE.deb [--no-lintian]
set -euo pipefail
deb=$1
fail() { echo "check-deb: $*" >&2; exit 1; }

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's#^\./#/#')
for f in /usr/bin/ravlo /usr/bin/ravlo-batch \
         /usr/share/applications/org.example.ravlo.desktop \
         /usr/share/metainfo/org.example.ravlo.metainfo.xml \
         /usr/share/mime/packages/ravlo.xml \
         /usr/share/icons/hicolor/scalable/apps/ravlo.svg \
         /usr/share/icons/hicolor/16x16/apps/ravlo.png /usr/share/icons/hicolor/256x256/apps/ravlo.png \
         /usr/share/man/man1/ravlo.1.gz /usr/share/man/man1/ravlo-batch.1.gz \
         /usr/share/bash-completion/completions/ravlo-batch \
         /usr/share/ravlo/Help.html \
         /usr/share/doc/ravlo/copyright /usr/share/doc/ravlo/changelog.Debian.gz; do
  grep -qxF "$f" <<<"$contents" || fail "$f missing from $deb"
done
grep -v '^/usr/' <<<"$contents" | grep -v '^/$' && fail "files outside /usr"

[ "$(dpkg-deb -f "$deb" Package)" = ravlo ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 6.0-1 ] || fail "version"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "architecture"
depends=$(dpkg-deb -f "$deb" Depends)
# Computed from the programs' libraries: the libraries of the codecs and of Qt are there.
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libjpeg62-turbo libpng16-16 libtiff6 \
           libopenjp2-7 libgif7 libmng1 zlib1g; do
  tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -qxF "$lib" || fail "Depends lacks $lib: $depends"
done
# The test tools are no dependencies.
for tool in imagemagick python3-pil libreoffice pngcheck giflib-tools libtiff-tools libopenjp2-tools netpbm \
            googletest libgtest libbenchmark; do
  grep -q "$tool" <<<"$depends" && fail "Depends names the test tool $tool: $depends"
done

if [ "${2:-}" != --no-lintian ] && command -v lintian >/dev/null; then
  out=$(lintian --no-tag-display-limit "$deb" 2>&1 || true)
  if grep -q '^E:' <<<"$out"; then
    echo "$out" >&2
    fail "lintian reports errors"
  fi
fi
echo "check-deb: $deb ok"
