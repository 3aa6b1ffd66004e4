/*
 * Turns a platform bitmap into a tightly packed pixel buffer, and widens 16-bit pixels to 8-bit
 * channels on request. MakePixelBuffer brings 1- and 4-bit bitmaps to one byte per pixel, then
 * CopyScanLines picks the layout and copies rows and palette. WidenToEightBitChannels is a
 * separate step on a finished buffer and leaves its input untouched. Row sizes follow from layout
 * and width, so both are set before any pixel storage is sized or addressed.
 */
#include "encoders/PixelBuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/Error.h"
#include "platform/Limits.h"

namespace ravlo {

int BytesPerPixel(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Index8: return 1;
    case PixelLayout::R5G6B5: return 2;
    case PixelLayout::A1R5G5B5: return 2;
    case PixelLayout::R8G8B8: return 3;
    case PixelLayout::A8R8G8B8: return 4;
  }
  return 3;
}

bool HasAlpha(PixelLayout layout) {
  return layout == PixelLayout::A1R5G5B5 || layout == PixelLayout::A8R8G8B8;
}

namespace {

// The 1- and 4-bit cases name the layout reached after widening; their packed rows cannot be
// copied as Index8 directly.
PixelLayout LayoutOf(PixelFormat pf) {
  switch (pf) {
    case PixelFormat::pf1bit:
    case PixelFormat::pf4bit:
    case PixelFormat::pf8bit: return PixelLayout::Index8;
    case PixelFormat::pf15bit: return PixelLayout::A1R5G5B5;
    case PixelFormat::pf16bit: return PixelLayout::R5G6B5;
    case PixelFormat::pf24bit: return PixelLayout::R8G8B8;
    case PixelFormat::pf32bit: return PixelLayout::A8R8G8B8;
  }
  return PixelLayout::R8G8B8;
}

PixelBuffer CopyScanLines(const TBitmap& bitmap) {
  PixelBuffer out;
  out.layout = LayoutOf(bitmap.GetPixelFormat());
  out.width = bitmap.Width();
  out.height = bitmap.Height();
  out.pixels.resize(out.RowBytes() * static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y) std::memcpy(out.Row(y), bitmap.ScanLine(y), out.RowBytes());
  if (out.layout == PixelLayout::Index8) {
    out.palette.assign(256 * 4, 0);
    const Palette& colors = bitmap.Colors();
    // The cap keeps the writes inside the 1024-byte table.
    const size_t n = std::min<size_t>(colors.size(), 256);
    for (size_t i = 0; i < n; ++i) {
      out.palette[4 * i] = colors[i].b;
      out.palette[4 * i + 1] = colors[i].g;
      out.palette[4 * i + 2] = colors[i].r;
      out.palette[4 * i + 3] = 255;
    }
  }
  return out;
}

// Multiplying before the integer division maps the full range and rounds down: 5-bit 31 gives 255,
// and 16 gives 4080 / 31 = 131.
inline uint8_t Widen(unsigned v, unsigned bits) { return static_cast<uint8_t>(v * 255 / ((1u << bits) - 1)); }

}  // namespace

PixelBuffer MakePixelBuffer(const TBitmap& bitmap) {
  if (bitmap.Empty()) throw ImageError("the image has no pixels to write");
  const PixelFormat pf = bitmap.GetPixelFormat();
  if (pf == PixelFormat::pf1bit || pf == PixelFormat::pf4bit) {
    // Works on a copy because the source is const. Without this step a 10-pixel 1-bit row, 2 bytes
    // of pixels, would be read as 10 bytes.
    TBitmap widened = bitmap;
    widened.SetPixelFormat(PixelFormat::pf8bit);
    return CopyScanLines(widened);
  }
  return CopyScanLines(bitmap);
}

PixelBuffer WidenToEightBitChannels(const PixelBuffer& in) {
  if (in.layout != PixelLayout::R5G6B5 && in.layout != PixelLayout::A1R5G5B5) return in;
  PixelBuffer out;
  out.layout = in.layout == PixelLayout::R5G6B5 ? PixelLayout::R8G8B8 : PixelLayout::A8R8G8B8;
  out.width = in.width;
  out.height = in.height;
  // The result takes 3 or 4 bytes for every 2 of the input, so its size is checked anew before
  // allocating.
  CheckByteCount(static_cast<int64_t>(out.RowBytes()) * out.height);
  out.pixels.resize(out.RowBytes() * static_cast<size_t>(out.height));
  const int step = BytesPerPixel(out.layout);
  for (int y = 0; y < in.height; ++y) {
    const uint8_t* s = in.Row(y);
    uint8_t* d = out.Row(y);
    for (int x = 0; x < in.width; ++x, s += 2, d += step) {
      // The low byte comes first: bytes 0x00, 0xF8 give 0xF800, which in R5G6B5 is red 31 and is
      // written as 0, 0, 255.
      const unsigned v = s[0] | (s[1] << 8);
      if (in.layout == PixelLayout::R5G6B5) {
        d[0] = Widen(v & 31, 5);
        d[1] = Widen((v >> 5) & 63, 6);
        d[2] = Widen(v >> 11, 5);
      } else {
        d[0] = Widen(v & 31, 5);
        d[1] = Widen((v >> 5) & 31, 5);
        d[2] = Widen((v >> 10) & 31, 5);
        d[3] = (v & 0x8000) ? 255 : 0;
      }
    }
  }
  return out;
}

}  // namespace ravlo
