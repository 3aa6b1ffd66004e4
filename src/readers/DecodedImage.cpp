#include "readers/DecodedImage.h"

#include "platform/Limits.h"

namespace ravlo {

int BytesPerPixel(Layout layout) {
  switch (layout) {
    case Layout::Index8: case Layout::Gray8: return 1;
    case Layout::A8Gray8: case Layout::Gray16: case Layout::R5G6B5: case Layout::X1R5G5B5:
    case Layout::A1R5G5B5: case Layout::X4R4G4B4: case Layout::A4R4G4B4: return 2;
    case Layout::R8G8B8: return 3;
    case Layout::A16Gray16: case Layout::X8R8G8B8: case Layout::A8R8G8B8: case Layout::R32F: return 4;
    case Layout::B16G16R16: return 6;
    case Layout::A16B16G16R16: return 8;
    case Layout::B32G32R32F: return 12;
    case Layout::A32B32G32R32F: return 16;
  }
  return 4;
}

const char* LayoutName(Layout layout) {
  switch (layout) {
    case Layout::Index8: return "Index8";
    case Layout::Gray8: return "Gray8";
    case Layout::A8Gray8: return "A8Gray8";
    case Layout::Gray16: return "Gray16";
    case Layout::A16Gray16: return "A16Gray16";
    case Layout::R5G6B5: return "R5G6B5";
    case Layout::X1R5G5B5: return "X1R5G5B5";
    case Layout::A1R5G5B5: return "A1R5G5B5";
    case Layout::X4R4G4B4: return "X4R4G4B4";
    case Layout::A4R4G4B4: return "A4R4G4B4";
    case Layout::R8G8B8: return "R8G8B8";
    case Layout::X8R8G8B8: return "X8R8G8B8";
    case Layout::A8R8G8B8: return "A8R8G8B8";
    case Layout::B16G16R16: return "B16G16R16";
    case Layout::A16B16G16R16: return "A16B16G16R16";
    case Layout::R32F: return "R32F";
    case Layout::B32G32R32F: return "B32G32R32F";
    case Layout::A32B32G32R32F: return "A32B32G32R32F";
  }
  return "?";
}

void DecodedImage::Allocate(int w, int h, Layout l) {
  size_t bytes = CheckImageSize(w, h, BytesPerPixel(l));
  width = w;
  height = h;
  layout = l;
  pixels.assign(bytes, 0);
  if (l == Layout::Index8) palette.assign(256, PaletteEntryA{0, 0, 0, 255});
}

}  // namespace ravlo
