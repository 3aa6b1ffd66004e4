// A read-only view of a bitmap's rows in one of the pixel layouts, with its palette: how the writers that
// store pixels as they are (BMP, TGA, PNG) read a TBitmap. The view borrows the bitmap's pixels; the bitmap
// must outlive it and keep its size and format meanwhile.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/Bitmap.h"
#include "platform/PixelLayout.h"

namespace ravlo {

struct BitmapView {
  int width = 0;
  int height = 0;
  PixelLayout layout = PixelLayout::R8G8B8;
  // Index8 only: the bitmap's own colours, at most 256 (pixels may index past them); empty otherwise.
  std::span<const PaletteEntry> palette;

  // Bytes of one row's pixels, without the bitmap's padding.
  size_t RowBytes() const { return static_cast<size_t>(width) * BytesPerPixel(layout); }
  const uint8_t* Row(int y) const { return bits_ + static_cast<size_t>(y) * stride_; }

 private:
  friend BitmapView ViewOf(const TBitmap& bitmap);
  const uint8_t* bits_ = nullptr;
  size_t stride_ = 0;
};

// The layout in which a bitmap's pixels are read: 8 bits Index8, 15 bits A1R5G5B5 (the top bit, clear in
// the platform's own 15-bit pixels, read as an attribute bit), 16 bits R5G6B5, 24 bits R8G8B8, 32 bits
// A8R8G8B8 (the fourth byte read as alpha). 1- and 4-bit pixels share bytes and have no layout: throws
// ImageError for them.
PixelLayout LayoutOf(PixelFormat pf);

// A view of the bitmap's rows in LayoutOf its pixel format (throws ImageError for 1 and 4 bits).
BitmapView ViewOf(const TBitmap& bitmap);

}  // namespace ravlo
