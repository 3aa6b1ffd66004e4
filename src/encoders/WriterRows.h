// The rows that the BMP, TGA and PNG writers read: a view of the bitmap itself, or of a converted copy that
// this object keeps for as long as the view is used.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/BitmapView.h"

namespace ravlo {

class WriterRows {
 public:
  // Views the bitmap's rows; 1- and 4-bit bitmaps are first changed to 8 bits as the platform changes
  // them. Throws ImageError for an image without pixels.
  explicit WriterRows(const TBitmap& bitmap);
  WriterRows(const WriterRows&) = delete;
  WriterRows& operator=(const WriterRows&) = delete;

  // When the rows are in the 16-bit layout `from` (R5G6B5 or A1R5G5B5), views instead a copy whose 5- and
  // 6-bit channels are widened to 8 bits (v * 255 div (2^n - 1)): R5G6B5 becomes R8G8B8, and A1R5G5B5
  // becomes A8R8G8B8 with alpha 255 for a set attribute bit and 0 for a clear one. Rows in any other
  // layout stay as they are.
  void WidenToEightBitChannels(PixelLayout from);

  const BitmapView& View() const { return view_; }

 private:
  TBitmap copy_;
  BitmapView view_;
};

// The pixels as the writers over the photo libraries (WebP, AVIF) take them: red, green, blue (and alpha)
// bytes, rows without padding. A 32-bit bitmap whose fourth bytes are neither all 255 nor all 0 has alpha:
// its colours, kept over black in the bitmap (as the loading step makes them), are divided by alpha, since
// both formats store them unassociated (a pixel of alpha 0 becomes black); the readers multiply them again,
// so a lossless round trip gives the same pixels. Any other bitmap is opaque RGB: the colours it shows (a
// fourth byte that is 0 everywhere, as the platform's conversions to 32 bits leave it, is no alpha).
// Throws ImageError for an image without pixels or too large for memory.
struct RgbPixels {
  int width = 0;
  int height = 0;
  bool alpha = false;  // 4 bytes a pixel, else 3
  std::vector<uint8_t> bytes;
  int Stride() const { return width * (alpha ? 4 : 3); }
};
RgbPixels ReadRgbPixels(const TBitmap& bitmap);

}  // namespace ravlo
