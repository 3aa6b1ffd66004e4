/*
 * Blends the overlap of the two bitmaps into the logo in place: it clips the logo rectangle to the
 * image, then replaces each channel by the sum of two table entries. The tables are indexed by
 * channel value, so the pixel loop does no multiplication.
 */
#include "pixel/Blend.h"

#include <algorithm>
#include <cmath>

#include "pixel/Rounding.h"

namespace ravlo {

void BlendBitmaps(TBitmap& image, TBitmap& logo, uint8_t transparency, int x, int y, TColor key_colour,
                  bool use_key) {
  // ScanLine rows are read below as three bytes per pixel, so both conversions must come first.
  image.SetPixelFormat(PixelFormat::pf24bit);
  logo.SetPixelFormat(PixelFormat::pf24bit);
  const double h = transparency / 255.0;
  const double k = 1 - h;
  // The products are exact in extended precision; only their sum is rounded before the final rounding.
  long double from_image[256], from_logo[256];
  for (int v = 0; v < 256; ++v) {
    from_image[v] = static_cast<long double>(v) * h;
    from_logo[v] = static_cast<long double>(v) * k;
  }
  // 64-bit sums keep a far-off y or x from overflowing. With y = -3 and a logo 10 rows high over a
  // taller image, rows 0..6 are blended; without overlap, bottom < top and the loop does not run.
  const int64_t top = std::max<int64_t>(0, y), bottom = std::min<int64_t>(image.Height() - 1, int64_t(y) + logo.Height() - 1);
  const int64_t left = std::max<int64_t>(0, x), right = std::min<int64_t>(image.Width() - 1, int64_t(x) + logo.Width() - 1);
  // In the byte order of a 24-bit pixel: blue, green, red.
  const uint8_t key[3] = {ColorB(key_colour), ColorG(key_colour), ColorR(key_colour)};
  for (int64_t r = top; r <= bottom; ++r) {
    const uint8_t* src = image.ScanLine(static_cast<int>(r));
    uint8_t* dst = logo.ScanLine(static_cast<int>(r - y));
    for (int64_t c = left; c <= right; ++c) {
      uint8_t* l = dst + 3 * (c - x);
      if (use_key && l[0] == key[0] && l[1] == key[1] && l[2] == key[2]) continue;
      const uint8_t* s = src + 3 * c;
      for (int ch = 0; ch < 3; ++ch) l[ch] = static_cast<uint8_t>(RoundHalfEven(from_image[s[ch]] + from_logo[l[ch]]));
    }
  }
}

}  // namespace ravlo
