/*
 * Maps each pixel layout to its size in bytes and to a printable name. Both switches list the
 * enumerators without a default, so a compiler's switch warning can point out a new layout that is
 * missing here.
 */
#include "platform/PixelLayout.h"

namespace ravlo {

int BytesPerPixel(PixelLayout layout) {
  using L = PixelLayout;
  switch (layout) {
    case L::Index8: case L::Gray8: return 1;
    case L::A8Gray8: case L::Gray16: case L::R5G6B5: case L::X1R5G5B5:
    case L::A1R5G5B5: case L::X4R4G4B4: case L::A4R4G4B4: return 2;
    case L::R8G8B8: return 3;
    case L::A16Gray16: case L::X8R8G8B8: case L::A8R8G8B8: case L::R32F: return 4;
    case L::B16G16R16: return 6;
    case L::A16B16G16R16: return 8;
    case L::B32G32R32F: return 12;
    case L::A32B32G32R32F: return 16;
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer; it gets 4
  // rather than an error.
  return 4;
}

const char* LayoutName(PixelLayout layout) {
  using L = PixelLayout;
  switch (layout) {
    case L::Index8: return "Index8";
    case L::Gray8: return "Gray8";
    case L::A8Gray8: return "A8Gray8";
    case L::Gray16: return "Gray16";
    case L::A16Gray16: return "A16Gray16";
    case L::R5G6B5: return "R5G6B5";
    case L::X1R5G5B5: return "X1R5G5B5";
    case L::A1R5G5B5: return "A1R5G5B5";
    case L::X4R4G4B4: return "X4R4G4B4";
    case L::A4R4G4B4: return "A4R4G4B4";
    case L::R8G8B8: return "R8G8B8";
    case L::X8R8G8B8: return "X8R8G8B8";
    case L::A8R8G8B8: return "A8R8G8B8";
    case L::B16G16R16: return "B16G16R16";
    case L::A16B16G16R16: return "A16B16G16R16";
    case L::R32F: return "R32F";
    case L::B32G32R32F: return "B32G32R32F";
    case L::A32B32G32R32F: return "A32B32G32R32F";
  }
  // As in BytesPerPixel, for a value outside the enumerators: a printable string, not a null
  // pointer.
  return "?";
}

}  // namespace ravlo
