// What a decoder returns: the first image of a file in its own natural layout. The loading step's copy
// rule (CopyRule.h) turns it into a TBitmap.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ravlo {

// Pixel layouts. Names give the channels from the most significant end, as the imaging core names them;
// the bytes in memory are little-endian, so the byte order is the reverse of the name:
//   Index8        1 byte, an index into `palette`
//   Gray8         1 byte grey;            A8Gray8   2 bytes: grey, alpha
//   Gray16        uint16 grey;            A16Gray16 2 x uint16: grey, alpha
//   R5G6B5, X1R5G5B5, A1R5G5B5, X4R4G4B4, A4R4G4B4: one little-endian uint16, blue in the low bits
//   R8G8B8        3 bytes: blue, green, red
//   X8R8G8B8      4 bytes: blue, green, red, unused;   A8R8G8B8  4 bytes: blue, green, red, alpha
//   B16G16R16     3 x uint16: red, green, blue (in that order in memory; 16 bits per channel)
//   A16B16G16R16  4 x uint16: red, green, blue, alpha
//   R32F / A32B32G32R32F / B32G32R32F: floats grey / red, green, blue, alpha / red, green, blue (0..1)
// uint16 and float samples are stored in the machine's (little-endian) order.
enum class Layout {
  Index8,
  Gray8,
  A8Gray8,
  Gray16,
  A16Gray16,
  R5G6B5,
  X1R5G5B5,
  A1R5G5B5,
  X4R4G4B4,
  A4R4G4B4,
  R8G8B8,
  X8R8G8B8,
  A8R8G8B8,
  B16G16R16,
  A16B16G16R16,
  R32F,
  B32G32R32F,
  A32B32G32R32F,
};

int BytesPerPixel(Layout layout);
const char* LayoutName(Layout layout);

struct PaletteEntryA {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const PaletteEntryA&, const PaletteEntryA&) = default;
};

struct DecodedImage {
  int width = 0;
  int height = 0;
  Layout layout = Layout::R8G8B8;
  std::vector<uint8_t> pixels;          // rows top to bottom, width x BytesPerPixel bytes each, no padding
  std::vector<PaletteEntryA> palette;   // Index8 only: 256 entries (unused ones black and opaque)

  // Allocates the pixels after the shared size check (throws ImageError for absurd sizes).
  void Allocate(int w, int h, Layout l);
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width * BytesPerPixel(layout); }
  const uint8_t* Row(int y) const {
    return pixels.data() + static_cast<size_t>(y) * width * BytesPerPixel(layout);
  }
};

using Bytes = std::span<const uint8_t>;

}  // namespace ravlo
