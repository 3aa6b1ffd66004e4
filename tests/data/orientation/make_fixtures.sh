#!/bin/sh
# Regenerates the orientation fixtures of this folder (run from it). upright.png is the picture as it should
# stand: six colours in 3 x 2 pixels. Each other file stores it turned or mirrored the other way, and says how
# to turn it back: the EXIF orientation N (set with the exiv2 tool, or Pillow for the PNG's eXIf chunk), or
# AVIF's irot/imir.
set -e
/usr/bin/python3 - <<'PY'
from PIL import Image
colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255), (255, 0, 255)]
up = Image.new('RGB', (3, 2))
for i, c in enumerate(colours):
    up.putpixel((i % 3, i // 3), c)
up.save('upright.png')
T = Image.Transpose
# The stored picture for each orientation: the inverse of the turn that the orientation asks for.
undo = {1: None, 2: T.FLIP_LEFT_RIGHT, 3: T.ROTATE_180, 4: T.FLIP_TOP_BOTTOM, 5: T.TRANSPOSE,
        6: T.ROTATE_90, 7: T.TRANSVERSE, 8: T.ROTATE_270}
for o, t in undo.items():
    stored = up if t is None else up.transpose(t)
    # JPEG: 8 x 8 blocks of one colour each, so that the lossy coding keeps every block's colour.
    stored.resize((stored.width * 8, stored.height * 8), Image.NEAREST).save(
        'jpeg_%d.jpg' % o, quality=95, subsampling=0)
    stored.save("stored_%d.png" % o)
# PNG with the orientation in an eXIf chunk.
exif = Image.Exif()
exif[0x0112] = 6
up.transpose(undo[6]).save('png_exif_6.png', exif=exif.tobytes())
PY
for o in 1 2 3 4 5 6 7 8; do exiv2 -M"set Exif.Image.Orientation Short $o" jpeg_$o.jpg; done
# WebP: the EXIF chunk copied by cwebp from a PNG whose orientation exiv2 set (a "Raw profile type exif" text).
cp stored_6.png webp_src.png && exiv2 -M"set Exif.Image.Orientation Short 6" webp_src.png
cwebp -quiet -lossless -metadata exif webp_src.png -o webp_exif_6.webp
# AVIF: the EXIF block alone (from a JPEG's APP1, without "Exif\0\0"), and the irot/imir turn without EXIF.
/usr/bin/python3 -c "
d = open('jpeg_6.jpg', 'rb').read(); i = d.find(b'Exif\0\0'); n = d[i - 2] * 256 + d[i - 1]
open('exif_6.bin', 'wb').write(d[i + 6:i - 2 + n])"
avifenc --lossless --exif exif_6.bin stored_6.png avif_exif_6.avif >/dev/null
avifenc --lossless --irot 1 stored_8.png avif_irot_1.avif >/dev/null
avifenc --lossless --irot 1 --imir 0 stored_5.png avif_irot_1_imir_0.avif >/dev/null
# HEIC and JPEG XL from the JPEG with orientation 6: libheif and libjxl decode them as they see fit, and the
# loading step must not turn them again.
heif-enc -q 95 -o heic_exif_6.heic jpeg_6.jpg >/dev/null
cjxl jpeg_6.jpg jxl_exif_6.jxl >/dev/null 2>&1
# Files with every block, for the reader's comparison with the exiv2 tool: JPEG (EXIF with a GPS and an Exif
# sub-IFD, XMP, an ICC profile in APP2), TIFF (the same blocks in the file's own first IFD) and PNG (iCCP, XMP in
# iTXt, the EXIF as exiv2 writes it: a "Raw profile type exif" text).
/usr/bin/python3 - <<'PY'
from PIL import Image, ImageCms
icc = ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes()
up = Image.open('upright.png')
up.save('blocks.jpg', quality=90, icc_profile=icc)
up.save('blocks.tif', icc_profile=icc)
up.save('blocks.png', icc_profile=icc)
PY
for f in blocks.jpg blocks.tif blocks.png; do
  exiv2 -M"set Exif.Image.Orientation Short 3" -M"set Exif.Image.Make Ravlo" -M"set Exif.Photo.ExposureTime 1/250" \
        -M"set Exif.GPSInfo.GPSLatitudeRef N" -M"set Xmp.dc.title lang=x-default Turned" $f
done
rm -f webp_src.png exif_6.bin stored_*.png
