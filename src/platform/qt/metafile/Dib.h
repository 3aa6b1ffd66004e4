// Device-independent bitmaps inside metafile records: the info header and colour table, then the pixels.
#pragma once
#include <QImage>

#include "platform/qt/metafile/Bytes.h"

namespace ravlo::metafile {

// Decodes a DIB whose header (with its colour table) and pixel bits are given apart, as EMF stores them.
// Colour tables of palette indices (pal_colors) are read as greys. The image is ARGB32 holding the
// pixels' own alpha byte for 32-bit DIBs (the blend records use it) and opaque otherwise. Throws
// ImageError on a malformed header, unsupported compression or pixels that need more bytes than given
// (RLE data may stop early: the rest stays black, as the platform leaves it).
QImage DecodeDib(ByteSpan info, ByteSpan bits, bool pal_colors);

// The same for a packed DIB (header, colour table and bits in one run, as WMF stores them).
QImage DecodePackedDib(ByteSpan dib, bool pal_colors);

}  // namespace ravlo::metafile
