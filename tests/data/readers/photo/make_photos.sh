#!/usr/bin/env bash
# Regenerates the photo-format fixtures of this folder with the libraries' own encoders (webp, libavif-bin,
# libheif-examples, libjxl-tools; netpbm and ImageMagick for the sources) from four 23 x 17 pictures: RGB and RGBA at 8 and 16 bits, the alpha
# opaque on the left, varied in the middle and zero on the right. Run from this folder.
set -euo pipefail
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
python3 - "$tmp" <<'PY'
import sys
W, H, d = 23, 17, sys.argv[1]
def pam(name, ch, maxv, pix):
    hdr = f"P7\nWIDTH {W}\nHEIGHT {H}\nDEPTH {ch}\nMAXVAL {maxv}\nTUPLTYPE {'RGB_ALPHA' if ch == 4 else 'RGB'}\nENDHDR\n"
    body = b''.join(v.to_bytes(2, 'big') if maxv > 255 else bytes([v]) for v in pix)
    open(f"{d}/{name}.pam", "wb").write(hdr.encode() + body)
a8, c8, a16, c16 = [], [], [], []
for y in range(H):
    for x in range(W):
        r, g, b = (x * 11 + y * 3) % 256, (y * 15) % 256, (x * 7 + y * 9 + 40) % 256
        a = 255 if x < 8 else (0 if x > 18 else (x * 37 + y * 5) % 256)
        a8 += [r, g, b, a]; c8 += [r, g, b]
        R, G, B = (x * 2851 + y * 977) % 65536, (y * 3853) % 65536, (x * 1801 + y * 2311 + 9000) % 65536
        A = 65535 if x < 8 else (0 if x > 18 else (x * 9511 + y * 1283) % 65536)
        a16 += [R, G, B, A]; c16 += [R, G, B]
pam("rgba", 4, 255, a8); pam("rgb", 3, 255, c8)
open(f"{d}/grey.pgm", "wb").write(f"P5\n{W} {H}\n255\n".encode() + bytes((x * 9 + y * 5) % 256 for y in range(H) for x in range(W))); pam("rgba16", 4, 65535, a16); pam("rgb16", 3, 65535, c16)
PY
for f in rgba rgb rgba16 rgb16; do pamtopng "$tmp/$f.pam" > "$tmp/$f.png"; done
pnmtopng "$tmp/grey.pgm" > "$tmp/grey.png"
convert -size 23x17 'xc:rgba(200,30,30,1)' "$tmp/red.png"
# djxl cannot write a 16-bit picture with alpha: the test takes the lossless file's alpha from its source.
cp "$tmp/rgba16.pam" jxl_16_alpha_source.pam
t=$tmp
cwebp -quiet -q 80 $t/rgb.png -o webp_lossy.webp
cwebp -quiet -q 70 $t/rgba.png -o webp_lossy_alpha.webp
cwebp -quiet -lossless $t/rgba.png -o webp_lossless_alpha.webp
img2webp -lossless $t/rgba.png -d 100 -lossy $t/red.png -o webp_animated.webp >/dev/null
avifenc -d 8 $t/rgb.png avif_8.avif >/dev/null
avifenc -d 8 -y 444 $t/rgba.png avif_8_alpha.avif >/dev/null
avifenc -d 10 $t/rgba16.png avif_10_alpha.avif >/dev/null
avifenc -d 12 $t/rgb16.png avif_12.avif >/dev/null
avifenc -d 8 -y 400 $t/grey.png avif_grey.avif >/dev/null
heif-enc -q 60 $t/rgb.png -o heic_8.heic >/dev/null
heif-enc -q 60 $t/rgba.png -o heic_8_alpha.heic >/dev/null
heif-enc -q 60 -b 10 $t/rgba16.png -o heic_10_alpha.heic >/dev/null
cjxl $t/rgb.png jxl_8.jxl -d 1 2>/dev/null
cjxl $t/rgba.png jxl_8_alpha_lossless.jxl -d 0 --container=1 2>/dev/null
cjxl $t/rgba16.png jxl_16_alpha.jxl -d 0 2>/dev/null
cjxl $t/rgb16.png jxl_16.jxl -d 1 2>/dev/null
cjxl $t/grey.png jxl_grey.jxl -d 0 2>/dev/null
