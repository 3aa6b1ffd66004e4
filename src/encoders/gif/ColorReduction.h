// Colour reduction for the GIF writer: a true-colour bitmap becomes an 8-bit indexed image over one
// of the palette kinds, mapped by that kind's lookup through one of the dither engines.
#pragma once
#include <cstdint>
#include <vector>

#include "encoders/Writers.h"
#include "platform/Bitmap.h"
#include "platform/Palette.h"

namespace ravlo::gif {

struct TIndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // one palette index per pixel, rows top to bottom
  Palette colour_table;         // always 256 entries: the palette's, then black
  int palette_size = 0;         // the palette's own entry count (20, 256, 4, 2, 256, 216 or 256)
};

// The palette of a kind; the optimised one is computed from the source.
Palette BuildPalette(PaletteKind kind, const TBitmap& source);

// Reduces any bitmap (read as 24-bit colours) to the palette kind, row 0 left to right, row 1 right to
// left and so on. Throws TGIFException "Invalid image dimensions" for an empty bitmap.
TIndexedImage ReduceToPalette(const TBitmap& source, PaletteKind kind, DitherAlgorithm algorithm);

}  // namespace ravlo::gif
