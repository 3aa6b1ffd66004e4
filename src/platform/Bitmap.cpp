/*
 * Stores pixels in padded rows and converts them between formats through a common blue, green, red
 * row. DecodeRow and EncodeRow hold the knowledge of each packing, and row access, format changes,
 * resizing of sub-byte pixels and filling are built on them. Colours bound for an indexed format
 * pass through a NearestCache tied to the palette of the target. Operations that change size or
 * format build a second bitmap and move it into place at the end, so the old pixels stay readable
 * while the new ones are written.
 */
#include "platform/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/Error.h"
#include "platform/Limits.h"

namespace ravlo {

int BitsPerPixel(PixelFormat pf) {
  switch (pf) {
    case PixelFormat::pf1bit: return 1;
    case PixelFormat::pf4bit: return 4;
    case PixelFormat::pf8bit: return 8;
    // 15-bit pixels still occupy a whole 16-bit word, so strides and byte offsets must count 16.
    case PixelFormat::pf15bit: return 16;
    case PixelFormat::pf16bit: return 16;
    case PixelFormat::pf24bit: return 24;
    case PixelFormat::pf32bit: return 32;
  }
  return 24;
}

bool IsIndexed(PixelFormat pf) {
  return pf == PixelFormat::pf1bit || pf == PixelFormat::pf4bit || pf == PixelFormat::pf8bit;
}

// Rounds the row's bits up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) /
// 32 = 4 words, so 16 bytes. The width is widened first so that the product is not computed in
// int.
size_t RowStride(int width, PixelFormat pf) {
  return ((static_cast<size_t>(width) * BitsPerPixel(pf) + 31) / 32) * 4;
}

const Palette& DefaultPaletteFor(PixelFormat pf) {
  static const Palette none;
  switch (pf) {
    case PixelFormat::pf1bit: return BlackWhitePalette();
    case PixelFormat::pf4bit: return SystemPalette16();
    case PixelFormat::pf8bit: return HalftonePalette();
    default: return none;
  }
}

namespace {

// Repeating the top bits in the low ones makes the range reach both ends: 31 becomes 248 | 7 =
// 255, and 0 stays 0; a plain shift would stop at 248.
inline uint8_t Expand5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
inline uint8_t Expand6(unsigned v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Maps colours to the nearest entries of one palette, remembering each answer.
class NearestCache {
 public:
  // Keeps a reference, so the palette must outlive the cache and stay unchanged, or remembered
  // answers go stale.
  explicit NearestCache(const Palette& p) : palette_(p) {}
  uint8_t operator()(uint8_t r, uint8_t g, uint8_t b) {
    uint32_t key = r | (g << 8) | (uint32_t(b) << 16);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    auto idx = static_cast<uint8_t>(NearestPaletteIndex(palette_, r, g, b));
    cache_.emplace(key, idx);
    return idx;
  }

 private:
  const Palette& palette_;
  std::unordered_map<uint32_t, uint8_t> cache_;
};

// Unpacks the first width pixels of a row into 3 bytes each. The palette is consulted for indexed
// formats only.
void DecodeRow(const uint8_t* row, int width, PixelFormat pf, const Palette& pal, uint8_t* bgr) {
  auto from_index = [&](int x, unsigned idx) {
    // A pixel may hold an index beyond a shortened palette; it then takes the default entry
    // instead of reading past the end.
    PaletteEntry e = idx < pal.size() ? pal[idx] : PaletteEntry{};
    bgr[3 * x] = e.b;
    bgr[3 * x + 1] = e.g;
    bgr[3 * x + 2] = e.r;
  };
  for (int x = 0; x < width; ++x) {
    switch (pf) {
      case PixelFormat::pf1bit: from_index(x, (row[x >> 3] >> (7 - (x & 7))) & 1); break;
      case PixelFormat::pf4bit: from_index(x, (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4)); break;
      case PixelFormat::pf8bit: from_index(x, row[x]); break;
      case PixelFormat::pf15bit: {
        unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        bgr[3 * x] = Expand5(v & 31);
        bgr[3 * x + 1] = Expand5((v >> 5) & 31);
        bgr[3 * x + 2] = Expand5((v >> 10) & 31);
        break;
      }
      case PixelFormat::pf16bit: {
        unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        bgr[3 * x] = Expand5(v & 31);
        bgr[3 * x + 1] = Expand6((v >> 5) & 63);
        bgr[3 * x + 2] = Expand5((v >> 11) & 31);
        break;
      }
      case PixelFormat::pf24bit: std::memcpy(bgr + 3 * x, row + 3 * x, 3); break;
      case PixelFormat::pf32bit: std::memcpy(bgr + 3 * x, row + 4 * x, 3); break;
    }
  }
}

// Packs blue, green, red triples into a row. Indexed formats dereference nearest, so it must be
// set for them; the others accept null. Channels are narrowed by dropping low bits, without
// rounding.
void EncodeRow(const uint8_t* bgr, int width, PixelFormat pf, NearestCache* nearest, uint8_t* row) {
  for (int x = 0; x < width; ++x) {
    uint8_t b = bgr[3 * x], g = bgr[3 * x + 1], r = bgr[3 * x + 2];
    switch (pf) {
      case PixelFormat::pf1bit: {
        uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        // Bits are set or cleared one at a time, leaving the other pixels of the byte and the
        // padding bits as they were.
        if ((*nearest)(r, g, b)) row[x >> 3] |= bit;
        else row[x >> 3] &= static_cast<uint8_t>(~bit);
        break;
      }
      case PixelFormat::pf4bit: {
        uint8_t idx = (*nearest)(r, g, b);
        // Even pixels own the high half of the byte and odd ones the low half. The index is merged
        // unmasked, so it must be below 16.
        if (x & 1) row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0xF0) | idx);
        else row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0x0F) | (idx << 4));
        break;
      }
      case PixelFormat::pf8bit: row[x] = (*nearest)(r, g, b); break;
      case PixelFormat::pf15bit: {
        unsigned v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        row[2 * x] = v & 0xFF;
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
      }
      case PixelFormat::pf16bit: {
        unsigned v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        row[2 * x] = v & 0xFF;
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
      }
      case PixelFormat::pf24bit: std::memcpy(row + 3 * x, bgr + 3 * x, 3); break;
      case PixelFormat::pf32bit:
        std::memcpy(row + 4 * x, bgr + 3 * x, 3);
        row[4 * x + 3] = 0;
        break;
    }
  }
}

}  // namespace

TBitmap::TBitmap(int width, int height, PixelFormat pf) { Allocate(width, height, pf); }

TBitmap::TBitmap(int width, int height, PixelFormat pf, Uninitialised) { Allocate(width, height, pf, false); }

// Sets up size, stride, pixels and default palette. The size checks come before the first member
// is assigned, so a rejected size leaves the bitmap as it was.
void TBitmap::Allocate(int width, int height, PixelFormat pf, bool zero) {
  if (width < 0 || height < 0) throw ImageError("negative bitmap size");
  size_t stride = RowStride(width, pf);
  // A zero width or height is a valid empty bitmap and skips the limits.
  if (width > 0 && height > 0) {
    CheckImageSize(width, height, (BitsPerPixel(pf) + 7) / 8);
    CheckByteCount(static_cast<int64_t>(stride) * height);
  }
  width_ = width;
  height_ = height;
  pf_ = pf;
  stride_ = stride;
  data_ = PixelMemory(stride * static_cast<size_t>(height), zero);
  if (!zero) {
    // The caller writes the pixels; the padding at the end of each row is ours to define.
    const size_t used = (static_cast<size_t>(width) * BitsPerPixel(pf) + 7) / 8;
    if (used < stride)
      for (int y = 0; y < height; ++y) std::memset(ScanLine(y) + used, 0, stride - used);
  }
  palette_ = DefaultPaletteFor(pf);
}

void TBitmap::ReadRowBGR(int y, uint8_t* out) const { DecodeRow(ScanLine(y), width_, pf_, palette_, out); }

void TBitmap::WriteRowBGR(int y, const uint8_t* in) {
  if (IsIndexed(pf_)) {
    // This cache lives for one row only; SetPixelFormat shares one across all rows instead.
    NearestCache nearest(palette_);
    EncodeRow(in, width_, pf_, &nearest, ScanLine(y));
  } else {
    EncodeRow(in, width_, pf_, nullptr, ScanLine(y));
  }
}

// Decodes each row with the old format and palette and encodes it into a new bitmap with that
// format's default palette. If the format is already right it returns early, which also keeps a
// custom palette.
void TBitmap::SetPixelFormat(PixelFormat pf) {
  if (pf == pf_) return;
  TBitmap out(width_, height_, pf);
  std::vector<uint8_t> bgr(static_cast<size_t>(width_) * 3);
  NearestCache nearest(out.palette_);
  for (int y = 0; y < height_; ++y) {
    ReadRowBGR(y, bgr.data());
    EncodeRow(bgr.data(), width_, pf, &nearest, out.ScanLine(y));
  }
  *this = std::move(out);
}

void TBitmap::SetSize(int width, int height) {
  if (width == width_ && height == height_) return;
  TBitmap out(width, height, pf_);
  // The palette must be in place before Fill, which looks up white in it.
  out.palette_ = palette_;
  out.Fill(MakeColor(255, 255, 255));
  const int cw = std::min(width, width_), ch = std::min(height, height_);
  if (cw > 0) {
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * 3);
    for (int y = 0; y < ch; ++y) {
      // The white row of the new bitmap is read, its first cw pixels are replaced and the whole
      // row is written back, so the area to the right stays white.
      if (IsIndexed(pf_) && BitsPerPixel(pf_) < 8) {
        // Sub-byte pixels: go through colours for the kept part, so packing stays right.
        out.ReadRowBGR(y, bgr.data());
        std::vector<uint8_t> src(static_cast<size_t>(width_) * 3);
        ReadRowBGR(y, src.data());
        std::memcpy(bgr.data(), src.data(), static_cast<size_t>(cw) * 3);
        out.WriteRowBGR(y, bgr.data());
      } else {
        std::memcpy(out.ScanLine(y), ScanLine(y), static_cast<size_t>(cw) * BitsPerPixel(pf_) / 8);
      }
    }
  }
  *this = std::move(out);
}

TColor TBitmap::GetPixel(int x, int y) const {
  uint8_t bgr[3];
  // Decode just this pixel through the row decoder of a one-pixel view.
  const uint8_t* row = ScanLine(y);
  switch (pf_) {
    case PixelFormat::pf24bit: return MakeColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case PixelFormat::pf32bit: return MakeColor(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    default: {
      // Decoding starts at the row's left edge, so the cost grows with x; scans of many pixels are
      // cheaper through ReadRowBGR.
      std::vector<uint8_t> line(static_cast<size_t>(x + 1) * 3);
      DecodeRow(row, x + 1, pf_, palette_, line.data());
      std::memcpy(bgr, line.data() + 3 * x, 3);
      return MakeColor(bgr[2], bgr[1], bgr[0]);
    }
  }
}

// The 24- and 32-bit formats are written directly, leaving a fourth byte untouched. Other formats
// decode, change and re-encode the whole row.
void TBitmap::SetPixel(int x, int y, TColor c) {
  uint8_t* row = ScanLine(y);
  if (pf_ == PixelFormat::pf24bit || pf_ == PixelFormat::pf32bit) {
    int bpp = pf_ == PixelFormat::pf24bit ? 3 : 4;
    row[bpp * x] = ColorB(c);
    row[bpp * x + 1] = ColorG(c);
    row[bpp * x + 2] = ColorR(c);
    return;
  }
  std::vector<uint8_t> line(static_cast<size_t>(width_) * 3);
  ReadRowBGR(y, line.data());
  line[3 * x] = ColorB(c);
  line[3 * x + 1] = ColorG(c);
  line[3 * x + 2] = ColorR(c);
  WriteRowBGR(y, line.data());
}

void TBitmap::Fill(TColor c) {
  if (Empty()) return;
  std::vector<uint8_t> line(static_cast<size_t>(width_) * 3);
  for (int x = 0; x < width_; ++x) {
    line[3 * x] = ColorB(c);
    line[3 * x + 1] = ColorG(c);
    line[3 * x + 2] = ColorR(c);
  }
  WriteRowBGR(0, line.data());
  // Row 0 is encoded once and copied with its padding, so the palette search does not run again
  // for each row.
  for (int y = 1; y < height_; ++y) std::memcpy(ScanLine(y), ScanLine(0), stride_);
}

TBitmap StretchNearest(const TBitmap& src, int dw, int dh) {
  TBitmap out(dw, dh, src.GetPixelFormat());
  // The copied indices only keep their colours if the source's palette replaces the default one.
  out.Colors() = src.Colors();
  if (out.Empty() || src.Empty()) return out;
  const int sw = src.Width(), sh = src.Height();
  const int bits = BitsPerPixel(src.GetPixelFormat());
  std::vector<int> xs(dw);
  // Samples at pixel centres: shrinking 4 columns to 2 picks 1 and 3, and doubling 2 to 4 gives 0,
  // 0, 1, 1. The 64-bit products avoid int overflow, and the result stays below sw.
  for (int x = 0; x < dw; ++x) xs[x] = static_cast<int>(((2LL * x + 1) * sw) / (2LL * dw));
  for (int y = 0; y < dh; ++y) {
    const int sy = static_cast<int>(((2LL * y + 1) * sh) / (2LL * dh));
    const uint8_t* s = src.ScanLine(sy);
    uint8_t* d = out.ScanLine(y);
    if (bits >= 8) {
      const int bpp = bits / 8;
      for (int x = 0; x < dw; ++x) std::memcpy(d + bpp * x, s + bpp * xs[x], bpp);
    } else {
      const int per_byte = 8 / bits, mask = (1 << bits) - 1;
      for (int x = 0; x < dw; ++x) {
        int sx = xs[x];
        // The leftmost pixel sits in the highest bits: at 1 bit, sx = 10 is in byte 1, shifted
        // down by 7 - 2 = 5.
        int v = (s[sx / per_byte] >> ((per_byte - 1 - sx % per_byte) * bits)) & mask;
        int shift = (per_byte - 1 - x % per_byte) * bits;
        d[x / per_byte] = static_cast<uint8_t>((d[x / per_byte] & ~(mask << shift)) | (v << shift));
      }
    }
  }
  return out;
}

}  // namespace ravlo
