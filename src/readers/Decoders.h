// One decoder per source format. Each takes the whole file's bytes and returns its first image (first
// frame, page or layer) in the format's natural layout, or throws ImageError. None of them trusts a byte
// of its input: every size is checked (platform/Limits.h) before anything is allocated.
#pragma once
#include <string>

#include "platform/Bitmap.h"
#include "readers/DecodedImage.h"

namespace ravlo {

// Through maintained libraries.
DecodedImage DecodeJpeg(Bytes data);      // libjpeg-turbo: grey, RGB, CMYK, YCCK
DecodedImage DecodePng(Bytes data);       // libpng, natural layout
DecodedImage DecodeGif(Bytes data);       // giflib: first frame composed on the logical screen
DecodedImage DecodeTiff(Bytes data);      // libtiff: first page
DecodedImage DecodeJpeg2000(Bytes data);  // OpenJPEG: JP2 file or bare code stream, by the magic bytes
DecodedImage DecodeMng(Bytes data);       // libmng: first frame of an MNG or JNG file
// The photo formats: R8G8B8, or A8R8G8B8 with the colours over black (see PhotoPixels.h).
DecodedImage DecodeWebp(Bytes data);      // libwebp: lossy, lossless; first frame of an animation
DecodedImage DecodeAvif(Bytes data);      // libavif: 8, 10, 12 bits; first frame of a sequence
DecodedImage DecodeHeif(Bytes data);      // libheif: the primary image, 8 or 10 bits (HEIC and AVIF brands)
DecodedImage DecodeJxl(Bytes data);       // libjxl: code stream or container, 8 to 16 bits and float

// Our own code.
DecodedImage DecodeBmp(Bytes data);       // BMP/DIB: 1-32 bits, RLE4/RLE8, bit fields, OS/2, top-down
DecodedImage DecodeTga(Bytes data);       // types 1, 2, 3, 9, 10, 11
DecodedImage DecodePcx(Bytes data);       // 1, 4, 8 bits and 24-bit three-plane
DecodedImage DecodePnm(Bytes data);       // PBM, PGM, PPM (plain and raw), PAM, PFM
DecodedImage DecodeXpm(Bytes data);       // XPM 3 with X11 colour names
DecodedImage DecodePsd(Bytes data);       // PSD/PDD merged image
DecodedImage DecodeDds(Bytes data);       // uncompressed and DXT1/3/5

// The loading step's own readers.
// PNG with its alpha: A8R8G8B8, alpha 255 where the file has none; a tRNS key colour of a grey or RGB file
// is not applied (see PngDecoder.cpp for indexed files).
DecodedImage DecodePngWithAlpha(Bytes data);
// The PNG source as the loading step and the image logo take it: the file's colour with one alpha byte per
// pixel (255 where the file has none), each colour channel multiplied by alpha / 255 (over black); target
// becomes 32 bits, byte 3 = alpha. Throws ImageError (or the file error) and leaves target as it was.
void LoadPngSource(const std::string& path, TBitmap& target, bool* ended_early = nullptr);
// The PNG logo: the file read into a 32-bit bitmap (fourth byte: the pixel's alpha, 255 where the file
// has none; an indexed file's palette entries get their tRNS alphas). Each colour channel C becomes
// round((1 - a) * T + a * C), a = alpha / 255, T the file's transparent colour: for an indexed file the
// colour of its first palette entry whose tRNS alpha is 0, otherwise black (a grey or RGB file's tRNS colour
// has no pixel with alpha below 255 to act on). Throws ImageError when the file cannot be read; target is
// then untouched.
void LoadPngAsLogo(const std::string& path, TBitmap& target);
// A JPEG file as the copy rule makes it of the decoded image (colour: 24 bits; grey: 8 bits with 256
// greys), the rows decoded straight into the bitmap.
TBitmap DecodeJpegToBitmap(Bytes data);
// An icon drawn with its mask onto a white 24-bit bitmap of its size (see IconReader.cpp for the choice
// of image in a file with several).
TBitmap DecodeIconOnWhite(Bytes data);
// Photo CD: the 768 x 512 base image as R8G8B8, turned by the quarter turn the image pack records.
DecodedImage DecodePcd(Bytes data);
// Paint Shop Pro (version 5 and later): the composite image, else the visible raster layers merged.
DecodedImage DecodePsp(Bytes data);

}  // namespace ravlo
