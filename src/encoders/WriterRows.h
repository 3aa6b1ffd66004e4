// The rows that the BMP, TGA and PNG writers read: a view of the bitmap itself, or of a converted copy that
// this object keeps for as long as the view is used.
#pragma once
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

}  // namespace ravlo
