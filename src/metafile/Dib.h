// Device-independent bitmaps inside metafile records: the info header and colour table, then the pixels.
#pragma once
#include <QImage>

#include "metafile/Bytes.h"

namespace ravlo::metafile {

// Decodes a DIB whose header (with its colour table) and pixel bits are given apart, as EMF stores them.
// Colour tables of palette indices (pal_colors) are read as greys. The image is ARGB32 holding the
// pixels' own alpha byte for 32-bit DIBs (the blend records use it) and opaque otherwise. Throws
// ImageError on a malformed header, unsupported compression or pixels that need more bytes than given
// (RLE data may stop early: the rest stays black, as the platform leaves it).
// A run-length DIB larger than `most` (where given) is decoded reduced to it, each pixel of the image
// standing for a block of the DIB's: a few bytes of runs can describe a vast bitmap, and a blit shows no
// more pixels than its destination has. `full` receives the DIB's own size.
QImage DecodeDib(ByteSpan info, ByteSpan bits, bool pal_colors, QSize most = QSize(), QSize* full = nullptr);

// The same for a packed DIB (header, colour table and bits in one run, as WMF stores them).
QImage DecodePackedDib(ByteSpan dib, bool pal_colors, QSize most = QSize(), QSize* full = nullptr);

// A source rectangle in the DIB's own pixels, for its image decoded at `image` pixels.
QRectF ScaledSource(QRectF source, QSize full, QSize image);

}  // namespace ravlo::metafile
