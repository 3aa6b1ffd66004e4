// Typed pixel buffers: the layouts into which the BMP, TGA and PNG writers turn a bitmap before writing,
// and the conversion from the platform bitmap that decides the layout.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

namespace ravlo {

enum class PixelLayout {
  Index8,    // one palette index per pixel, 256-entry palette
  R5G6B5,    // little-endian word: red 15-11, green 10-5, blue 4-0
  A1R5G5B5,  // little-endian word: attribute bit 15, red 14-10, green 9-5, blue 4-0
  R8G8B8,    // blue, green, red
  A8R8G8B8,  // blue, green, red, alpha
};

int BytesPerPixel(PixelLayout layout);
bool HasAlpha(PixelLayout layout);

struct PixelBuffer {
  PixelLayout layout = PixelLayout::R8G8B8;
  int width = 0;
  int height = 0;
  // Rows from top to bottom, width x bytes per pixel each, with no padding.
  std::vector<uint8_t> pixels;
  // Index8 only: 256 entries of blue, green, red and a reserved byte. The bitmap's own entries come first
  // with the reserved byte 255; the remaining entries are all zero.
  std::vector<uint8_t> palette;

  size_t RowBytes() const { return static_cast<size_t>(width) * BytesPerPixel(layout); }
  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * RowBytes(); }
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * RowBytes(); }
};

// Copies the bitmap's scan lines into a buffer whose layout follows the bitmap's pixel format: 8 bits
// Index8, 15 bits A1R5G5B5, 16 bits R5G6B5, 24 bits R8G8B8, 32 bits A8R8G8B8. 1- and 4-bit bitmaps are
// first changed to 8 bits with the halftone palette. Pixel values are copied unchanged. Throws ImageError
// for an image without pixels.
PixelBuffer MakePixelBuffer(const TBitmap& bitmap);

// Widens the 5- and 6-bit channels to 8 bits (v * 255 div (2^n - 1)): R5G6B5 becomes R8G8B8 and A1R5G5B5
// becomes A8R8G8B8 with alpha 255 for a set attribute bit and 0 for a clear one. Other layouts are
// returned unchanged.
PixelBuffer WidenToEightBitChannels(const PixelBuffer& buffer);

}  // namespace ravlo
