/*
 * Sharpens a bitmap with integer arithmetic on its 24-bit rows. SharpenBitmap checks its
 * arguments, obtains a 24-bit source separate from the destination, and turns alpha into two 16.16
 * fixed-point weights. Border pixels are copied, and each inner row goes with its upper and lower
 * neighbours to a row function chosen once for the processor. Both row functions share one body,
 * so they give the same bytes.
 */
#include "pixel/Sharpen.h"

#include <cmath>
#include <cstring>

#include "pixel/Rounding.h"
#include "platform/Error.h"

namespace ravlo {

namespace {

// The inner bytes of one row: c * K and the 5-point sum * J, each rounded by adding 0x7FFF (an exact half
// rounds down) and shifted down 16 bits, then subtracted and clamped.
inline void SharpenBytes(const uint8_t* __restrict up, const uint8_t* __restrict row,
                         const uint8_t* __restrict down, uint8_t* __restrict out, int n, uint32_t k,
                         uint32_t j) {
  // Three bytes make a pixel, so i - 3 and i + 3 are the same channel of the left and right
  // neighbours. The pointers must therefore start one pixel inside the row.
  for (int i = 0; i < n; ++i) {
    const uint32_t c = row[i];
    const uint32_t s = c + up[i] + down[i] + row[i - 3] + row[i + 3];
    // With alpha 2, k is 131072 and j is 13107. For c = 100 among neighbours of 90, s is 460 and
    // the terms are 200 and 92, giving 108; in a flat area of 100 they are 200 and 100, so the
    // value stays.
    const int32_t v = static_cast<int32_t>((c * k + 0x7FFF) >> 16) - static_cast<int32_t>((s * j + 0x7FFF) >> 16);
    out[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
}

using RowFunction = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int, uint32_t, uint32_t);

void SharpenRowGeneric(const uint8_t* up, const uint8_t* row, const uint8_t* down, uint8_t* out, int n,
                       uint32_t k, uint32_t j) {
  SharpenBytes(up, row, down, out, n, k, j);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void SharpenRowAvx2(const uint8_t* up, const uint8_t* row, const uint8_t* down,
                                                    uint8_t* out, int n, uint32_t k, uint32_t j) {
  SharpenBytes(up, row, down, out, n, k, j);
}
#endif

RowFunction ChooseRow() {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2")) return SharpenRowAvx2;
#endif
  return SharpenRowGeneric;
}

}  // namespace

void SharpenBitmap(const TBitmap& source, TBitmap& destination, float alpha) {
  if (source.Width() < 3 || source.Height() < 3) throw ImageError("Bitmap must be at least 3x3");
  // Written as a negated range so that a NaN alpha is rejected too.
  if (!(alpha > 1 && alpha < 6)) throw ImageError("Alpha must be >1 and <6");
  TBitmap converted;
  const TBitmap* src = &source;
  // Sharpening in place needs the copy: row y reads row y - 1, which would already hold sharpened
  // values.
  if (source.GetPixelFormat() != PixelFormat::pf24bit || &source == &destination) {
    converted = source;
    converted.SetPixelFormat(PixelFormat::pf24bit);
    src = &converted;
  }
  const float beta = static_cast<float>((static_cast<long double>(alpha) - 1) / 5);
  const auto k = static_cast<uint32_t>(RoundHalfEven(static_cast<long double>(alpha) * 65536));
  const auto j = static_cast<uint32_t>(RoundHalfEven(static_cast<long double>(beta) * 65536));

  const int w = src->Width(), h = src->Height();
  if (destination.Width() != w || destination.Height() != h || destination.GetPixelFormat() != PixelFormat::pf24bit)
    destination = TBitmap(w, h, PixelFormat::pf24bit);  // otherwise every pixel is overwritten below
  const size_t row_bytes = 3 * static_cast<size_t>(w);
  std::memcpy(destination.ScanLine(0), src->ScanLine(0), row_bytes);
  std::memcpy(destination.ScanLine(h - 1), src->ScanLine(h - 1), row_bytes);
  static const RowFunction sharpen_row = ChooseRow();
  for (int y = 1; y < h - 1; ++y) {
    const uint8_t* row = src->ScanLine(y);
    uint8_t* out = destination.ScanLine(y);
    std::memcpy(out, row, 3);
    std::memcpy(out + row_bytes - 3, row + row_bytes - 3, 3);
    // Skipping the first and last pixel keeps the reads at i - 3 and i + 3 inside the row.
    sharpen_row(src->ScanLine(y - 1) + 3, row + 3, src->ScanLine(y + 1) + 3, out + 3, 3 * (w - 2), k, j);
  }
}

}  // namespace ravlo
