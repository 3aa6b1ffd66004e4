// BMP/DIB decoder. Header kinds: OS/2 1.x (12 bytes), OS/2 2.x (16..64 bytes), Windows 3 (40), the
// 52- and 56-byte variants, V4 (108) and V5 (124). Pixels: 1, 2, 4 and 8 bits with a palette (Index8),
// 16 and 32 bits with the default or given bit fields, 24 bits, RLE4, RLE8 and the OS/2 RLE24.
//
// Choices for damaged or unusual files:
// - Pixels that an RLE stream never writes (skipped by a delta or left by an early end of line or of
//   the bitmap) get palette index 0 (black for RLE24), as they would in a freshly cleared bitmap.
// - RLE runs past the end of a row are clipped; rows past the last one are ignored.
// - A palette is read up to the declared number of colours, at most 256, and never past the pixel
//   offset; indices beyond it show black.
// - Embedded JPEG or PNG images, OS/2 Huffman coding and 64-bit pixels are refused.
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/Decoders.h"
#include "readers/DecoderKit.h"
#include "readers/RowSource.h"

namespace ravlo {

namespace {

using raster::Le16;
using raster::Le32;
using raster::Need;

// Code 4 is JPEG in Windows headers and RLE24 in OS/2 ones; it is taken as RLE24 for 24-bit images.
enum Compression : uint32_t {
  kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5, kAlphaBitFields = 6
};

// One colour channel given by a bit mask, scaled to 0..255 with rounding.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t max = 0;

  explicit Channel(uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  uint8_t Get(uint32_t v) const {
    if (max == 0) return 0;
    const uint64_t x = (v & mask) >> shift;
    return static_cast<uint8_t>((x * 255 + max / 2) / max);
  }
};

struct Header {
  int64_t width = 0, height = 0;
  bool top_down = false;
  int bpp = 0;
  uint32_t compression = kRgb;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  size_t data_start = 0;
};

Layout MaskedLayout(int bpp, const uint32_t* m, bool* direct) {
  *direct = true;
  if (bpp == 16) {
    if (m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F) {
      if (m[3] == 0) return Layout::X1R5G5B5;
      if (m[3] == 0x8000) return Layout::A1R5G5B5;
    }
    if (m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F && m[3] == 0) return Layout::R5G6B5;
    if (m[0] == 0x0F00 && m[1] == 0x00F0 && m[2] == 0x000F) {
      if (m[3] == 0) return Layout::X4R4G4B4;
      if (m[3] == 0xF000) return Layout::A4R4G4B4;
    }
  } else if (m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF) {
    if (m[3] == 0) return Layout::X8R8G8B8;
    if (m[3] == 0xFF000000u) return Layout::A8R8G8B8;
  }
  *direct = false;
  return m[3] != 0 ? Layout::A8R8G8B8 : Layout::R8G8B8;
}

void DecodeRle(Bytes d, const Header& h, DecodedImage& im) {
  const int64_t w = h.width, rows = h.height;
  const bool rgb = h.compression == kJpeg;  // the OS/2 RLE24 reuses code 4
  size_t p = h.data_start;
  int64_t x = 0, row = 0;  // row counts from the bottom
  auto put = [&](const uint8_t* value) {
    if (x < w && row < rows) {
      uint8_t* q = im.Row(static_cast<int>(rows - 1 - row));
      if (rgb) std::memcpy(q + x * 3, value, 3);
      else q[x] = *value;
    }
    ++x;
  };
  for (;;) {
    if (row >= rows) return;
    if (p + 2 > d.size()) {
      if (row == rows - 1 && x >= w) return;  // last row complete, only the end marker is missing
      throw ImageError("BMP: RLE data cut short");
    }
    const unsigned count = d[p], code = d[p + 1];
    p += 2;
    if (count > 0) {  // a run of one value (RLE4: two alternating values)
      uint8_t value[3] = {static_cast<uint8_t>(code), 0, 0};
      if (rgb) {
        Need(d, p, 2, "BMP RLE24 run");
        value[1] = d[p];
        value[2] = d[p + 1];
        p += 2;
      }
      if (x >= w) {
        x += count;
        continue;
      }
      for (unsigned i = 0; i < count; ++i) {
        if (h.compression == kRle4) value[0] = static_cast<uint8_t>(i % 2 == 0 ? code >> 4 : code & 15);
        put(value);
      }
    } else if (code == 0) {  // end of line
      x = 0;
      ++row;
    } else if (code == 1) {  // end of bitmap
      return;
    } else if (code == 2) {  // delta
      Need(d, p, 2, "BMP RLE delta");
      x += d[p];
      row += d[p + 1];
      p += 2;
    } else {  // absolute run of `code` pixels, padded to a 16-bit boundary
      const size_t bytes = rgb ? code * 3u : h.compression == kRle4 ? (code + 1u) / 2 : code;
      Need(d, p, bytes, "BMP RLE absolute run");
      for (unsigned i = 0; i < code; ++i) {
        uint8_t value[3];
        if (rgb) {
          std::memcpy(value, &d[p + 3 * i], 3);
        } else if (h.compression == kRle4) {
          const uint8_t b = d[p + i / 2];
          value[0] = static_cast<uint8_t>(i % 2 == 0 ? b >> 4 : b & 15);
        } else {
          value[0] = d[p + i];
        }
        put(value);
      }
      p += bytes + (bytes & 1);
    }
  }
}

// File row `fr` (counted from the start of the pixel data) of an uncompressed image into q, in the layout.
void PlainRow(Bytes d, const Header& h, Layout layout, int64_t fr, uint8_t* q) {
  const int64_t w = h.width, bpp = h.bpp;
  const int64_t stride = (w * bpp + 31) / 32 * 4;
  bool direct = true;
  if (bpp == 16 || bpp == 32) MaskedLayout(static_cast<int>(bpp), h.masks, &direct);
  const int out_bpp = BytesPerPixel(layout);
  const uint8_t* s = d.data() + h.data_start + fr * stride;
  if (bpp <= 8) {
    const int per_byte = static_cast<int>(8 / bpp);
    const unsigned mask = (1u << bpp) - 1;
    for (int64_t x = 0; x < w; ++x) {
      const int shift = static_cast<int>(8 - bpp * (x % per_byte + 1));
      q[x] = static_cast<uint8_t>((s[x / per_byte] >> shift) & mask);
    }
  } else if (direct) {
    std::memcpy(q, s, static_cast<size_t>(w * out_bpp));
  } else {
    const Channel r(h.masks[0]), g(h.masks[1]), b(h.masks[2]), a(h.masks[3]);
    const size_t at = h.data_start + static_cast<size_t>(fr * stride);
    for (int64_t x = 0; x < w; ++x) {
      const uint32_t v = bpp == 16 ? Le16(d, at + 2 * x) : Le32(d, at + 4 * x);
      uint8_t* o = q + x * out_bpp;
      o[0] = b.Get(v);
      o[1] = g.Get(v);
      o[2] = r.Get(v);
      if (out_bpp == 4) o[3] = a.Get(v);
    }
  }
}

void DecodePlain(Bytes d, const Header& h, DecodedImage& im) {
  const int64_t rows = h.height, stride = (h.width * h.bpp + 31) / 32 * 4;
  // The last row may lack its padding.
  Need(d, h.data_start, stride * (rows - 1) + (h.width * h.bpp + 7) / 8, "BMP pixel data");
  for (int64_t fr = 0; fr < rows; ++fr)
    PlainRow(d, h, im.layout, fr, im.Row(static_cast<int>(h.top_down ? fr : rows - 1 - fr)));
}

// What the headers say: the pixels' form, where they lie, the layout and the palette; every check that
// comes before the image is allocated.
struct Plan {
  Header h;
  Layout layout = Layout::R8G8B8;
  bool rle = false;
  std::vector<PaletteEntryA> palette;  // the colours the file gives (Index8)
};

// Enough of a file's start for its headers and palette.
constexpr size_t kHeadBytes = 2048;

// `d`: the file's first bytes (all of them, or at least kHeadBytes); `size`: the file's size.
Plan ReadPlan(Bytes d, uint64_t size) {
  auto need = [size](uint64_t at, uint64_t count, const char* what) {
    if (at > size || count > size - at) throw ImageError(std::string(what) + ": file cut short");
  };
  need(0, 18, "BMP header");
  if (d[0] != 'B' || d[1] != 'M') throw ImageError("BMP: no BM signature");
  const uint32_t off_bits = Le32(d, 10);
  const uint32_t hsize = Le32(d, 14);
  enum { Os2v1, Os2v2, Windows } kind;
  if (hsize == 12) kind = Os2v1;
  else if (hsize == 40 || hsize == 52 || hsize == 56 || hsize == 108 || hsize == 124) kind = Windows;
  else if (hsize >= 16 && hsize <= 64) kind = Os2v2;
  else throw ImageError("BMP: unknown header size " + std::to_string(hsize));
  need(14, hsize, "BMP info header");

  Header h;
  uint32_t planes, clr_used = 0;
  if (kind == Os2v1) {
    h.width = Le16(d, 18);
    h.height = Le16(d, 20);
    planes = Le16(d, 22);
    h.bpp = static_cast<int>(Le16(d, 24));
  } else {
    h.width = static_cast<int32_t>(Le32(d, 18));
    h.height = static_cast<int32_t>(Le32(d, 22));
    planes = Le16(d, 26);
    h.bpp = static_cast<int>(Le16(d, 28));
    if (hsize >= 20) h.compression = Le32(d, 30);
    if (hsize >= 36) clr_used = Le32(d, 46);
  }
  if (planes != 1) throw ImageError("BMP: plane count must be 1");
  if (h.width <= 0 || h.height == 0) throw ImageError("BMP: empty or negative width");
  h.top_down = h.height < 0;
  if (h.top_down) h.height = -h.height;

  const int bpp = h.bpp;
  const bool os2 = kind != Windows;
  switch (h.compression) {
    case kRgb:
      if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        throw ImageError("BMP: unsupported bits per pixel " + std::to_string(bpp));
      break;
    case kRle8:
    case kRle4:
      if (bpp != (h.compression == kRle8 ? 8 : 4)) throw ImageError("BMP: RLE with the wrong pixel size");
      break;
    case kBitFields:
      if (os2) throw ImageError("BMP: OS/2 Huffman coding is not supported");
      [[fallthrough]];
    case kAlphaBitFields:
      if (bpp != 16 && bpp != 32) throw ImageError("BMP: bit fields need 16 or 32 bits per pixel");
      break;
    case kJpeg:
      if (bpp != 24) throw ImageError("BMP: embedded JPEG images are not supported");
      break;  // OS/2 RLE24
    case kPng: throw ImageError("BMP: embedded PNG images are not supported");
    default: throw ImageError("BMP: unknown compression " + std::to_string(h.compression));
  }
  const bool rle = h.compression == kRle8 || h.compression == kRle4 || h.compression == kJpeg;
  if (rle && h.top_down) throw ImageError("BMP: RLE images cannot be stored top-down");

  size_t pal_start = 14 + hsize;
  if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
    const int n = h.compression == kAlphaBitFields ? 4 : 3;
    if (hsize >= 52) {
      for (int i = 0; i < 3; ++i) h.masks[i] = Le32(d, 54 + 4 * i);
      if (hsize >= 56) h.masks[3] = Le32(d, 66);
    } else {
      need(pal_start, 4 * n, "BMP bit field masks");
      for (int i = 0; i < n; ++i) h.masks[i] = Le32(d, pal_start + 4 * i);
      pal_start += 4 * n;
    }
  } else if (bpp == 16) {
    h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
  } else if (bpp == 32) {
    h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
  }

  Layout layout;
  bool direct = true;
  if (bpp <= 8) layout = Layout::Index8;
  else if (h.compression == kJpeg || bpp == 24) layout = Layout::R8G8B8;
  else layout = MaskedLayout(bpp, h.masks, &direct);

  // The palette of an indexed image; it never reaches into the pixel data.
  const size_t entry = kind == Os2v1 ? 3 : 4;
  uint64_t colours = 0;
  if (bpp <= 8) {
    colours = (kind == Os2v1 || clr_used == 0) ? (1u << bpp) : clr_used;
    if (colours > 256) colours = 256;
    if (off_bits > pal_start) colours = std::min<uint64_t>(colours, (off_bits - pal_start) / entry);
    colours = std::min<uint64_t>(colours, (size - std::min<uint64_t>(size, pal_start)) / entry);
  }
  const size_t pal_end = pal_start + colours * entry;
  h.data_start = off_bits >= pal_end ? off_bits : pal_end;
  if (h.data_start >= size) throw ImageError("BMP: no pixel data");

  // Before allocating: the file must hold the rows (raw) or at least some RLE data.
  if (!rle) {
    const int64_t stride = (h.width * bpp + 31) / 32 * 4;
    CheckImageSize(h.width, h.height, 4);
    need(h.data_start, stride * (h.height - 1) + (h.width * bpp + 7) / 8, "BMP pixel data");
  }
  Plan plan{h, layout, rle, {}};
  for (uint64_t i = 0; i < colours; ++i) {
    const uint8_t* c = &d[pal_start + i * entry];
    plan.palette.push_back({c[2], c[1], c[0], 255});
  }
  return plan;
}

}  // namespace

DecodedImage DecodeBmp(Bytes d) {
  const Plan plan = ReadPlan(d, d.size());
  const Header& h = plan.h;
  DecodedImage im;
  im.Allocate(static_cast<int>(h.width), static_cast<int>(h.height), plan.layout);
  std::copy(plan.palette.begin(), plan.palette.end(), im.palette.begin());
  if (plan.rle) DecodeRle(d, h, im);
  else DecodePlain(d, h, im);
  if (!raster::DropUnusedAlpha(im) && im.layout == Layout::X8R8G8B8)
    for (size_t i = 3; i < im.pixels.size(); i += 4) im.pixels[i] = 0;  // the unused byte may hold anything
  return im;
}

}  // namespace ravlo

namespace ravlo {

namespace {

// An uncompressed image's rows, top to bottom, each read where the file keeps it.
class BmpRowSource : public LayoutRowSource {
 public:
  BmpRowSource(std::shared_ptr<const SourceBytes> source, Plan plan, std::vector<PaletteEntryA> palette)
      : LayoutRowSource(static_cast<int>(plan.h.width), static_cast<int>(plan.h.height), plan.layout,
                        std::move(palette)),
        source_(std::move(source)), plan_(std::move(plan)),
        stride_(static_cast<uint64_t>((plan_.h.width * plan_.h.bpp + 31) / 32 * 4)), row_(stride_) {
    row_header_ = plan_.h;
    row_header_.data_start = 0;
  }
  bool EndedEarly() const override { return false; }

 protected:
  int ReadLayoutRows(uint8_t* const* rows, int count) override {
    const int64_t height = plan_.h.height;
    for (int r = 0; r < count; ++r, ++y_) {
      const uint64_t at = plan_.h.data_start + stride_ * static_cast<uint64_t>(plan_.h.top_down ? y_ : height - 1 - y_);
      // The last row may lack its padding.
      const size_t bytes = static_cast<size_t>(std::min<uint64_t>(stride_, source_->Size() - std::min(at, source_->Size())));
      if (!source_->ReadAt(at, row_.data(), bytes)) throw ImageError("BMP pixel data: file cut short");
      PlainRow(Bytes(row_.data(), bytes), row_header_, plan_.layout, 0, rows[r]);
      if (plan_.layout == Layout::X8R8G8B8)
        for (int x = 0; x < Width(); ++x) rows[r][4 * x + 3] = 0;
    }
    return count;
  }

 private:
  std::shared_ptr<const SourceBytes> source_;
  Plan plan_;
  Header row_header_;  // the plan's, with the pixels starting at the row read
  uint64_t stride_;
  std::vector<uint8_t> row_;
  int64_t y_ = 0;
};

}  // namespace

std::unique_ptr<RowSource> OpenBmpRows(std::shared_ptr<const SourceBytes> source) {
  try {
    const std::vector<uint8_t> head = source->Head(kHeadBytes);
    Plan plan = ReadPlan(head, source->Size());
    // RLE data is drawn bottom-up with jumps; a 16-bit alpha that carries nothing would change the copy.
    if (plan.rle || plan.layout == Layout::A1R5G5B5 || plan.layout == Layout::A4R4G4B4) return nullptr;
    std::vector<PaletteEntryA> palette;
    if (plan.layout == Layout::Index8) {
      palette.assign(256, PaletteEntryA{0, 0, 0, 255});
      std::copy(plan.palette.begin(), plan.palette.end(), palette.begin());
    }
    return std::make_unique<BmpRowSource>(std::move(source), std::move(plan), std::move(palette));
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace ravlo
