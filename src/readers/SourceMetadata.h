// The metadata a photo source carries (EXIF, XMP, ICC and the orientation it declares), read without
// decoding a pixel. Each container is read by the library that knows it best:
//   JPEG, TIFF, PNG (eXIf or the "Raw profile type exif" text, iTXt XMP, iCCP), WebP: libexiv2;
//   AVIF: libavif (its parse also gives the irot/imir turn, which libexiv2 does not see);
//   HEIC/HEIF: libheif, the metadata items of the primary image;
//   JPEG XL: libjxl (Exif and XMP boxes, also brotli-compressed ones; the code stream's own orientation and
//   ICC profile).
// Every reader survives any byte sequence: a damaged block is left out, nothing throws.
#pragma once
#include <string>

#include "platform/Metadata.h"
#include "readers/DecodedImage.h"

namespace ravlo {

using SourceDecoder = DecodedImage (*)(Bytes data);

// The metadata of a file's bytes that `decoder` reads (the decoder the loading step chose); nullptr: the
// format is chosen by content as the probe chooses it. The orientation is pending unless that decoder turns
// the picture itself: libheif applies the file's irot/imir (the EXIF tag of a HEIC only describes them),
// libjxl the code stream's orientation; `orientation` is then still the EXIF tag (for a JPEG XL without EXIF,
// the code stream's). For AVIF the file's irot/imir, where present, stand for the
// orientation (libavif leaves them to its caller; they outrank the EXIF tag); without them the EXIF tag does.
// Formats without metadata (GIF, BMP, ...) give empty blocks, orientation 1, pending.
ImageMetadata ReadSourceMetadata(Bytes data, SourceDecoder decoder = nullptr);

// The same for a file read through libexiv2 without loading it whole (the PNG source's route).
ImageMetadata ReadSourceMetadataOfFile(const std::string& path);

// The orientation an EXIF block (from its TIFF header on) declares: 1..8, 1 when it declares none, an
// out-of-range one, or cannot be read.
int ExifOrientation(const std::string& exif);

// The EXIF orientation (1..8) equal to HEIF's irot (quarter turns anticlockwise) followed by imir
// (`mirror` -1: none; 0: top and bottom exchanged; 1: left and right exchanged).
int OrientationOfHeifTransform(int quarter_turns_anticlockwise, int mirror);

}  // namespace ravlo
