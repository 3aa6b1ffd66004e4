#!/usr/bin/env bash
# Installs the Debian packages Ravlo needs to build, run and test. Quiet when all are present. The fonts:
# metric twins of the common faces, and DejaVu (Hebrew, Arabic) and WenQuanYi Micro Hei (CJK) for text in
# scripts a chosen face lacks.
set -euo pipefail
pkgs=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-translations-l10n libgl-dev
  libjpeg62-turbo-dev libtiff-dev libopenjp2-7-dev libpng-dev libgif-dev libmng-dev zlib1g-dev
  libwebp-dev libavif-dev libheif-dev libjxl-dev libexiv2-dev
  googletest libgtest-dev libbenchmark-dev
  fonts-liberation2 fonts-dejavu-core fonts-wqy-microhei xvfb xauth libreoffice-draw-nogui libwmf-bin fonts-urw-base35
  desktop-file-utils appstream bash-completion man-db shared-mime-info dpkg-dev
  imagemagick python3-pil pngcheck giflib-tools libtiff-tools libopenjp2-tools netpbm
  webp libavif-bin libheif-examples libjxl-tools exiv2 libvips-tools
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
