/*
 * Describes a bitmap's rows without copying them: ViewOf translates the pixel format through
 * LayoutOf, then borrows the pixel pointer, stride and, for 8-bit pixels, the palette.
 */
#include "platform/BitmapView.h"

#include <algorithm>

#include "platform/Error.h"

namespace ravlo {

PixelLayout LayoutOf(PixelFormat pf) {
  switch (pf) {
    case PixelFormat::pf8bit: return PixelLayout::Index8;
    case PixelFormat::pf15bit: return PixelLayout::A1R5G5B5;
    case PixelFormat::pf16bit: return PixelLayout::R5G6B5;
    case PixelFormat::pf24bit: return PixelLayout::R8G8B8;
    case PixelFormat::pf32bit: return PixelLayout::A8R8G8B8;
    // Listed without a default case, so these two leave the switch and reach the throw.
    case PixelFormat::pf1bit:
    case PixelFormat::pf4bit: break;
  }
  throw ImageError("pixels of fewer than 8 bits have no byte layout");
}

BitmapView ViewOf(const TBitmap& bitmap) {
  BitmapView view;
  view.layout = LayoutOf(bitmap.GetPixelFormat());
  view.width = bitmap.Width();
  view.height = bitmap.Height();
  if (view.layout == PixelLayout::Index8) {
    const Palette& colors = bitmap.Colors();
    // The span points into the bitmap's own palette, so resizing that palette invalidates the
    // view's colours.
    view.palette = std::span<const PaletteEntry>(colors.data(), std::min<size_t>(colors.size(), 256));
  }
  view.bits_ = bitmap.Bits();
  view.stride_ = bitmap.Stride();
  return view;
}

}  // namespace ravlo
