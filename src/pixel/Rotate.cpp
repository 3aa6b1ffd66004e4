#include "pixel/Rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pixel/Rounding.h"
#include "platform/Error.h"

namespace ravlo {

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kRadiansPerDegree = 0.017453292519943295769L;

void QuarterTurn(TBitmap& bitmap, const TBitmap& src, bool clockwise) {
  const int w = src.Width(), h = src.Height();
  bitmap = TBitmap(h, w, PixelFormat::pf24bit);
  std::vector<const uint8_t*> rows(h);
  for (int y = 0; y < h; ++y) rows[y] = src.ScanLine(y);
  for (int y = 0; y < w; ++y) {
    uint8_t* out = bitmap.ScanLine(y);
    if (clockwise) {  // new (x, y) = source (y, h - 1 - x)
      for (int x = 0; x < h; ++x) std::memcpy(out + 3 * x, rows[h - 1 - x] + 3 * y, 3);
    } else {  // new (x, y) = source (w - 1 - y, x)
      const size_t col = 3 * static_cast<size_t>(w - 1 - y);
      for (int x = 0; x < h; ++x) std::memcpy(out + 3 * x, rows[x] + col, 3);
    }
  }
}

void HalfTurn(TBitmap& bitmap, const TBitmap& src) {
  const int w = src.Width(), h = src.Height();
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = src.ScanLine(h - 1 - y);
    uint8_t* out = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x) std::memcpy(out + 3 * x, in + 3 * (w - 1 - x), 3);
  }
}

// Rounds to the nearest integer, halves to even; false when the value is not within [lo, hi).
// |v| stays below 2^33 here: coordinates of bitmaps within the size limits.
inline bool RoundInto(long double v, int lo, int hi, int& out) {
  const int64_t r = RoundHalfEven(v);
  if (r < lo || r >= hi) return false;
  out = static_cast<int>(r);
  return true;
}

void GeneralTurn(TBitmap& bitmap, const TBitmap& src, TColor fill, double angle) {
  const int w = src.Width(), h = src.Height();
  // The corners (note w and h, not w - 1 and h - 1) turned forwards.
  const long double a = static_cast<long double>(angle) * kRadiansPerDegree;
  const double cos_a = static_cast<double>(std::cos(a)), sin_a = static_cast<double>(std::sin(a));
  const long double corners[4][2] = {{0, 0}, {static_cast<long double>(w), 0},
                                     {static_cast<long double>(w), static_cast<long double>(h)},
                                     {0, static_cast<long double>(h)}};
  long double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (int i = 0; i < 4; ++i) {
    const long double x = std::rint(corners[i][0] * cos_a - corners[i][1] * sin_a);
    const long double y = std::rint(corners[i][0] * sin_a + corners[i][1] * cos_a);
    if (i == 0 || x < min_x) min_x = x;
    if (i == 0 || x > max_x) max_x = x;
    if (i == 0 || y < min_y) min_y = y;
    if (i == 0 || y > max_y) max_y = y;
  }
  if (std::max({-min_x, max_x, -min_y, max_y}) > (1 << 30)) throw ImageError("turned bitmap too large");
  const int nw = static_cast<int>(IntegralToInt(max_x - min_x)), nh = static_cast<int>(IntegralToInt(max_y - min_y));
  const int ox = static_cast<int>(IntegralToInt(min_x)), oy = static_cast<int>(IntegralToInt(min_y));
  TBitmap out(nw, nh, PixelFormat::pf24bit);
  out.Fill(fill);

  // The inverse mapping: -angle * pi, then divided by 180.
  const long double b = -static_cast<long double>(angle) * kPi / 180;
  const double c = static_cast<double>(std::cos(b)), s = static_cast<double>(std::sin(b));
  // Each product is rounded to extended precision the same way wherever it is formed, so the column
  // terms are taken once per column and the row terms once per row.
  std::vector<long double> xc(nw), xs(nw);
  for (int x = 0; x < nw; ++x) {
    const long double X = static_cast<long double>(x) + ox;
    xc[x] = X * c;
    xs[x] = X * s;
  }
  for (int y = 0; y < nh; ++y) {
    const long double Y = static_cast<long double>(y) + oy;
    const long double ys = Y * s, yc = Y * c;
    uint8_t* row = out.ScanLine(y);
    for (int x = 0; x < nw; ++x) {
      int sx, sy;
      if (RoundInto(xc[x] - ys, 0, w, sx) && RoundInto(xs[x] + yc, 0, h, sy))
        std::memcpy(row + 3 * x, src.ScanLine(sy) + 3 * static_cast<size_t>(sx), 3);
    }
  }
  bitmap = std::move(out);
}

}  // namespace

namespace {

// Copies pixels of `n` bytes along a row of the upright picture: `step` bytes apart in the source.
template <int n>
void CopyRow(uint8_t* out, const uint8_t* in, ptrdiff_t step, int count) {
  for (int x = 0; x < count; ++x) std::memcpy(out + static_cast<ptrdiff_t>(x) * n, in + x * step, n);
}

}  // namespace

TBitmap OrientBitmap(const TBitmap& src, int orientation) {
  if (orientation < 2 || orientation > 8) return src;
  const int w = src.Width(), h = src.Height();
  const bool swap = orientation >= 5;
  const int nw = swap ? h : w, nh = swap ? w : h;
  TBitmap out(nw, nh, src.GetPixelFormat(), TBitmap::Uninitialised{});
  out.Colors() = src.Colors();
  // Upright pixel (x, y) is source pixel (ax x + bx y + cx, ay x + by y + cy).
  struct Map {
    int ax, bx, cx, ay, by, cy;
  };
  const Map maps[9] = {{},
                       {1, 0, 0, 0, 1, 0},
                       {-1, 0, w - 1, 0, 1, 0},
                       {-1, 0, w - 1, 0, -1, h - 1},
                       {1, 0, 0, 0, -1, h - 1},
                       {0, 1, 0, 1, 0, 0},
                       {0, 1, 0, -1, 0, h - 1},
                       {0, -1, w - 1, -1, 0, h - 1},
                       {0, -1, w - 1, 1, 0, 0}};
  const Map& m = maps[orientation];
  const int bits = BitsPerPixel(src.GetPixelFormat());
  const ptrdiff_t stride = static_cast<ptrdiff_t>(src.Stride());
  for (int y = 0; y < nh; ++y) {
    uint8_t* row = out.ScanLine(y);
    std::memset(row, 0, out.Stride());
    const int sx0 = m.bx * y + m.cx, sy0 = m.by * y + m.cy;  // the source of the row's first pixel
    if (bits >= 8) {
      const int n = bits / 8;
      const uint8_t* in = src.Bits() + sy0 * stride + static_cast<ptrdiff_t>(sx0) * n;
      const ptrdiff_t step = m.ay * stride + static_cast<ptrdiff_t>(m.ax) * n;
      switch (n) {
        case 1: CopyRow<1>(row, in, step, nw); break;
        case 2: CopyRow<2>(row, in, step, nw); break;
        case 3: CopyRow<3>(row, in, step, nw); break;
        default: CopyRow<4>(row, in, step, nw); break;
      }
    } else {  // 1 or 4 bits, the leftmost pixel in the highest bits
      const int per_byte = 8 / bits, mask = (1 << bits) - 1;
      for (int x = 0; x < nw; ++x) {
        const int sx = sx0 + m.ax * x, sy = sy0 + m.ay * x;
        const uint8_t* in = src.ScanLine(sy);
        const int value = (in[sx / per_byte] >> ((per_byte - 1 - sx % per_byte) * bits)) & mask;
        row[x / per_byte] |= static_cast<uint8_t>(value << ((per_byte - 1 - x % per_byte) * bits));
      }
    }
  }
  return out;
}

void RotateBitmap(TBitmap& bitmap, TColor fill_colour, double angle) {
  if (!std::isfinite(angle)) throw ImageError("the angle is not a number");
  bitmap.SetPixelFormat(PixelFormat::pf24bit);
  const bool whole = angle == std::trunc(angle) && std::fabs(angle) <= 1e9;
  const int n = whole ? static_cast<int>(angle) : 1;
  if (n == 0 || n == 360 || n == 720 || n == -360) return;
  const TBitmap src = bitmap;
  if (n == 90 || n == 270) QuarterTurn(bitmap, src, n == 90);
  else if (n == 180) HalfTurn(bitmap, src);
  else GeneralTurn(bitmap, src, fill_colour, angle);
}

}  // namespace ravlo
