#include "encoders/WriterRows.h"

#include <utility>

#include "platform/Error.h"

namespace ravlo {

namespace {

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
  if (view_.layout != from) return;
  if (from != PixelLayout::R5G6B5 && from != PixelLayout::A1R5G5B5) return;
  const bool r5g6b5 = from == PixelLayout::R5G6B5;
  TBitmap wide(view_.width, view_.height, r5g6b5 ? PixelFormat::pf24bit : PixelFormat::pf32bit);
  const int step = r5g6b5 ? 3 : 4;
  for (int y = 0; y < view_.height; ++y) {
    const uint8_t* s = view_.Row(y);
    uint8_t* d = wide.ScanLine(y);
    for (int x = 0; x < view_.width; ++x, s += 2, d += step) {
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

}  // namespace ravlo
