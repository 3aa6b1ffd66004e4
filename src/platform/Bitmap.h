// TBitmap: the platform bitmap. Rows top to bottom, each padded to a multiple of 4 bytes; pixel formats
// of 1, 4 and 8 bits with a palette, 15 bits (5-5-5, top bit 0), 16 bits (5-6-5), 24 bits (blue, green,
// red) and 32 bits (blue, green, red, fourth byte). Indexed pixels are packed with the leftmost pixel in
// the highest bits of a byte; 15- and 16-bit pixels are little-endian words.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/Palette.h"
#include "platform/PixelMemory.h"

namespace ravlo {

enum class PixelFormat { pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

int BitsPerPixel(PixelFormat pf);
bool IsIndexed(PixelFormat pf);
// Bytes in one row of the given width, padded to a multiple of 4.
size_t RowStride(int width, PixelFormat pf);

class TBitmap {
 public:
  TBitmap() = default;  // 0 x 0, 24 bits
  TBitmap(int width, int height, PixelFormat pf);
  // A bitmap whose pixels the caller overwrites at once: they are left as the memory holds them.
  struct Uninitialised {};
  TBitmap(int width, int height, PixelFormat pf, Uninitialised);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  PixelFormat GetPixelFormat() const { return pf_; }
  size_t Stride() const { return stride_; }

  uint8_t* ScanLine(int y) { return data_.data() + static_cast<size_t>(y) * stride_; }
  const uint8_t* ScanLine(int y) const { return data_.data() + static_cast<size_t>(y) * stride_; }
  uint8_t* Bits() { return data_.data(); }
  const uint8_t* Bits() const { return data_.data(); }

  // The palette of an indexed bitmap (2, 16 or 256 entries); empty for the other formats.
  Palette& Colors() { return palette_; }
  const Palette& Colors() const { return palette_; }

  // Changes the pixel format as the platform does: widening expands palettes and bit fields (5 and 6 bit
  // channels by bit replication); reductions take the nearest colour of the black-and-white, 16-colour system
  // or halftone palette without dithering; 15-bit pixels get a zero top bit and 32-bit pixels a zero
  // fourth byte.
  void SetPixelFormat(PixelFormat pf);

  // Changes the size, keeping the top-left content; new area is white.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }

  // The colour of one pixel, and setting it (indexed formats take the nearest palette entry).
  TColor GetPixel(int x, int y) const;
  void SetPixel(int x, int y, TColor c);
  // Fills the whole bitmap with one colour (the fourth byte of 32-bit pixels becomes 0).
  void Fill(TColor c);

  // Reads row y as blue, green, red triples (width x 3 bytes), whatever the format.
  void ReadRowBGR(int y, uint8_t* out) const;
  // Writes row y from blue, green, red triples; indexed formats take the nearest palette entries.
  void WriteRowBGR(int y, const uint8_t* in);

 private:
  void Allocate(int width, int height, PixelFormat pf, bool zero = true);

  int width_ = 0;
  int height_ = 0;
  PixelFormat pf_ = PixelFormat::pf24bit;
  size_t stride_ = 0;
  PixelMemory data_;
  Palette palette_;
};

// The platform's colour-on-colour stretch: destination pixel x takes source pixel ((2x + 1) * sw) div (2 * dw),
// rows likewise; the pixel format and palette are kept (indexed pixels copy indices).
TBitmap StretchNearest(const TBitmap& src, int dest_width, int dest_height);

// The default palette that a new bitmap of an indexed format gets: black and white, the 16 system
// colours or the halftone palette.
const Palette& DefaultPaletteFor(PixelFormat pf);

}  // namespace ravlo
