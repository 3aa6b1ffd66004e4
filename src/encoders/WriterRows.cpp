/*
 * Gives the file writers pixel rows in layouts they can store. WriterRows holds a view that points
 * either at the caller's bitmap or at its own converted copy, so a bitmap viewed directly must
 * outlive the object. WidenToEightBitChannels may later swap that view for one of a widened copy.
 * ReadRgbPixels works separately: it decides whether a bitmap really has alpha, then fills a
 * packed buffer in red, green, blue order.
 */
#include "encoders/WriterRows.h"

#include <algorithm>
#include <utility>

#include "platform/Error.h"
#include "platform/Limits.h"

namespace ravlo {

namespace {

// Scales a channel so that its largest value becomes exactly 255, dropping the fraction: with 5
// bits, 31 gives 255 and 16 gives 4080 / 31 = 131.
inline uint8_t Widen(unsigned v, unsigned bits) { return static_cast<uint8_t>(v * 255 / ((1u << bits) - 1)); }

}  // namespace

WriterRows::WriterRows(const TBitmap& bitmap) {
  if (bitmap.Empty()) throw ImageError("the image has no pixels to write");
  const PixelFormat pf = bitmap.GetPixelFormat();
  if (pf == PixelFormat::pf1bit || pf == PixelFormat::pf4bit) {
    copy_ = bitmap;
    copy_.SetPixelFormat(PixelFormat::pf8bit);
    view_ = ViewOf(copy_);
  } else {
    view_ = ViewOf(bitmap);
  }
}

void WriterRows::WidenToEightBitChannels(PixelLayout from) {
  // After a widening the view has the new layout, so a second call with the same argument returns
  // here.
  if (view_.layout != from) return;
  if (from != PixelLayout::R5G6B5 && from != PixelLayout::A1R5G5B5) return;
  const bool r5g6b5 = from == PixelLayout::R5G6B5;
  TBitmap wide(view_.width, view_.height, r5g6b5 ? PixelFormat::pf24bit : PixelFormat::pf32bit);
  const int step = r5g6b5 ? 3 : 4;
  for (int y = 0; y < view_.height; ++y) {
    const uint8_t* s = view_.Row(y);
    uint8_t* d = wide.ScanLine(y);
    for (int x = 0; x < view_.width; ++x, s += 2, d += step) {
      // The low byte comes first, and blue sits in the lowest bits: 0x7C00 in A1R5G5B5 is full red
      // with the attribute bit clear.
      const unsigned v = s[0] | (s[1] << 8);
      if (r5g6b5) {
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
  // The view may point into the old copy: it is replaced only once the widened pixels are complete.
  copy_ = std::move(wide);
  view_ = ViewOf(copy_);
}

RgbPixels ReadRgbPixels(const TBitmap& bitmap) {
  if (bitmap.Empty()) throw ImageError("the image has no pixels to write");
  RgbPixels out;
  out.width = bitmap.Width();
  out.height = bitmap.Height();
  if (bitmap.GetPixelFormat() == PixelFormat::pf32bit) {
    // Both flags start true and can only fall. One pixel of alpha 128, or one of 0 and one of 255,
    // clears both, and the scan ends after that row.
    bool all_opaque = true, all_clear = true;
    for (int y = 0; y < out.height && (all_opaque || all_clear); ++y) {
      const uint8_t* s = bitmap.ScanLine(y);
      for (int x = 0; x < out.width; ++x) {
        all_opaque = all_opaque && s[4 * x + 3] == 255;
        all_clear = all_clear && s[4 * x + 3] == 0;
      }
    }
    out.alpha = !all_opaque && !all_clear;
  }
  const int n = out.alpha ? 4 : 3;
  out.bytes.resize(CheckImageSize(out.width, out.height, n));
  for (int y = 0; y < out.height; ++y) {
    uint8_t* d = out.bytes.data() + static_cast<size_t>(y) * out.Stride();
    if (out.alpha) {
      const uint8_t* s = bitmap.ScanLine(y);
      for (int x = 0; x < out.width; ++x, s += 4, d += 4) {
        // Example: a stored colour of 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128. The index
        // 2 - c turns the bitmap's blue-first order into red first.
        const unsigned a = s[3];
        // The inverse of the readers' c * a / 255 (rounded): rounded, and at most 255 for a colour
        // brighter than its alpha allows.
        for (int c = 0; c < 3; ++c)
          d[c] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (s[2 - c] * 255u + a / 2) / a));
        d[3] = static_cast<uint8_t>(a);
      }
    } else {
      // Without alpha the output row is also 3 bytes a pixel, so it serves as the read buffer and
      // red and blue are swapped in place.
      bitmap.ReadRowBGR(y, d);
      for (int x = 0; x < out.width; ++x) std::swap(d[3 * x], d[3 * x + 2]);
    }
  }
  return out;
}

}  // namespace ravlo
