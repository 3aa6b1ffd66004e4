// The pixel layouts: the one vocabulary for rows of pixels, shared by what a decoder returns
// (readers/DecodedImage.h) and by the rows a writer reads from a bitmap (platform/BitmapView.h).
#pragma once

namespace ravlo {

// Names give the channels from the most significant end, as the imaging core names them; the bytes in
// memory are little-endian, so the byte order is the reverse of the name:
//   Index8        1 byte, an index into the image's palette
//   Gray8         1 byte grey;            A8Gray8   2 bytes: grey, alpha
//   Gray16        uint16 grey;            A16Gray16 2 x uint16: grey, alpha
//   R5G6B5, X1R5G5B5, A1R5G5B5, X4R4G4B4, A4R4G4B4: one little-endian uint16, blue in the low bits
//   R8G8B8        3 bytes: blue, green, red
//   X8R8G8B8      4 bytes: blue, green, red, unused;   A8R8G8B8  4 bytes: blue, green, red, alpha
//   B16G16R16     3 x uint16: red, green, blue (in that order in memory; 16 bits per channel)
//   A16B16G16R16  4 x uint16: red, green, blue, alpha
//   R32F / A32B32G32R32F / B32G32R32F: floats grey / red, green, blue, alpha / red, green, blue (0..1)
// uint16 and float samples are stored in the machine's (little-endian) order.
//
// Index8 is the only layout that comes with a palette, of at most 256 entries (Palette.h): a decoded
// image's entries carry an alpha each (PaletteEntryA), a bitmap's are opaque colours (PaletteEntry).
enum class PixelLayout {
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

int BytesPerPixel(PixelLayout layout);
const char* LayoutName(PixelLayout layout);

}  // namespace ravlo
