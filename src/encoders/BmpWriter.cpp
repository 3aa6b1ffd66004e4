// The BMP writer: a bottom-up Windows bitmap. 8-bit images are always run-length coded (RLE8) with a
// 256-entry palette; 15-bit images get the 108-byte header with their masks and the attribute-bit mask;
// 16-bit images the 40-byte header followed by their masks; 24- and 32-bit images are stored as they are.
#include <cstring>

#include "encoders/ByteSink.h"
#include "encoders/WriterRows.h"
#include "encoders/Writers.h"

namespace ravlo {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kRgb = 0, kRle8 = 1, kBitFields = 3;
constexpr uint32_t kPelsPerMeter = 2835;  // 72 dots per inch

struct Masks {
  uint32_t red, green, blue, alpha;
};

Masks MasksOf(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::R5G6B5: return {0xF800, 0x07E0, 0x001F, 0};
    case PixelLayout::A1R5G5B5: return {0x7C00, 0x03E0, 0x001F, 0x8000};
    default: return {0xFF0000, 0x00FF00, 0x0000FF, 0};
  }
}

// One row in RLE8: runs of equal pixels (up to 255), absolute blocks of at least 3 pixels that differ
// from their successors (up to 255, padded to an even length), then the end-of-line code.
void EncodeRle8Row(const uint8_t* p, int w, std::vector<uint8_t>& out) {
  int c = 0;
  while (c < w) {
    int r = 1;
    while (c + r < w && r < 255 && p[c + r] == p[c]) ++r;
    int literal = 0;
    if (r == 1) {
      // The last pixel of the row has no successor and counts as differing.
      while (c + literal < w && literal < 255 && (c + literal + 1 >= w || p[c + literal + 1] != p[c + literal]))
        ++literal;
    }
    if (literal < 3) {
      out.push_back(static_cast<uint8_t>(r));
      out.push_back(p[c]);
      c += r;
    } else {
      out.push_back(0);
      out.push_back(static_cast<uint8_t>(literal));
      out.insert(out.end(), p + c, p + c + literal);
      if (literal & 1) out.push_back(0);
      c += literal;
    }
  }
  out.push_back(0);
  out.push_back(0);
}

}  // namespace

FileBytes EncodeBmp(const TBitmap& bitmap) {
  const WriterRows rows(bitmap);
  const BitmapView& buf = rows.View();
  const int bpp = BytesPerPixel(buf.layout);
  // Only the 15-bit layout carries an attribute (alpha) bit, which takes the larger header.
  const uint32_t info_size = buf.layout == PixelLayout::A1R5G5B5 ? kV4HeaderSize : kInfoHeaderSize;
  uint32_t compression = kRgb;
  if (bpp == 1) compression = kRle8;
  else if (bpp == 2) compression = kBitFields;  // both 16-bit layouts carry masks
  const Masks masks = MasksOf(buf.layout);

  FileBytes out;
  // File header, completed once the sizes are known.
  PutLE16(out, 19778);  // "BM"
  PutLE32(out, 0);      // file size
  PutLE16(out, 0);
  PutLE16(out, 0);
  PutLE32(out, 0);  // offset of the pixel data

  const size_t info_at = kFileHeaderSize;  // out holds exactly the file header here
  PutLE32(out, info_size);
  PutLE32(out, static_cast<uint32_t>(buf.width));
  PutLE32(out, static_cast<uint32_t>(buf.height));  // positive: rows stored bottom-up
  PutLE16(out, 1);
  PutLE16(out, static_cast<uint32_t>(8 * bpp));
  PutLE32(out, compression);
  PutLE32(out, 0);  // image size, completed at the end
  PutLE32(out, kPelsPerMeter);
  PutLE32(out, kPelsPerMeter);
  PutLE32(out, 0);
  PutLE32(out, 0);
  if (info_size == kV4HeaderSize) {
    PutLE32(out, masks.red);
    PutLE32(out, masks.green);
    PutLE32(out, masks.blue);
    PutLE32(out, masks.alpha);
    out.resize(info_at + kV4HeaderSize, 0);  // colour-space type 0, end points and gammas zero
  } else if (compression == kBitFields) {
    PutLE32(out, masks.red);
    PutLE32(out, masks.green);
    PutLE32(out, masks.blue);
  }
  if (buf.layout == PixelLayout::Index8) {
    // 256 entries of blue, green, red and a reserved byte: the bitmap's own colours with the reserved
    // byte 255, then zeros.
    for (const PaletteEntry& e : buf.palette) out.insert(out.end(), {e.b, e.g, e.r, 255});
    out.insert(out.end(), 4 * (256 - buf.palette.size()), 0);
  }

  const size_t bits_at = out.size();
  if (compression == kRle8) {
    for (int y = buf.height - 1; y >= 0; --y) EncodeRle8Row(buf.Row(y), buf.width, out);
    out.push_back(0);
    out.push_back(1);
  } else {
    const size_t row = buf.RowBytes();
    const size_t padded = ((static_cast<size_t>(buf.width) * 8 * bpp + 31) / 32) * 4;
    out.reserve(bits_at + padded * static_cast<size_t>(buf.height));
    for (int y = buf.height - 1; y >= 0; --y) {
      const uint8_t* r = buf.Row(y);
      out.insert(out.end(), r, r + row);
      out.insert(out.end(), padded - row, 0);
    }
  }
  if (out.size() > UINT32_MAX) throw ImageError("the image is too large for a BMP file");

  SetLE32(out, 2, static_cast<uint32_t>(out.size()));
  SetLE32(out, 10, static_cast<uint32_t>(bits_at));
  SetLE32(out, info_at + 20, static_cast<uint32_t>(out.size() - bits_at));
  return out;
}

}  // namespace ravlo
