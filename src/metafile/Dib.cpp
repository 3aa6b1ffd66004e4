/*
 * Turns the bitmaps carried by metafile records into 32-bit images. The header is first reduced to
 * one form, whatever its size, and checked; the colour table is then read at its full length, and
 * the pixels are decoded either as runs or row by row. A packed bitmap takes the same path once
 * the start of its pixels has been worked out from the header. Run-length data may be decoded at a
 * reduced size, and source rectangles then have to be scaled to match.
 */
#include "metafile/Dib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "platform/Limits.h"

namespace ravlo::metafile {
namespace {

enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6 };

// One form for the short and the long headers; the defaults hold for the fields a short header
// lacks.
struct DibHeader {
  uint32_t header_size = 0;
  int32_t width = 0;
  int32_t height = 0;  // negative: rows top to bottom
  uint16_t bit_count = 0;
  uint32_t compression = kBiRgb;
  uint32_t colours_used = 0;
  size_t table_offset = 0;  // from the start of the header
  size_t table_entries = 0;
  size_t table_entry_size = 4;
  std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
};

DibHeader ReadHeader(ByteSpan info, bool pal_colors) {
  DibHeader h;
  h.header_size = info.U32(0);
  // Its sizes are unsigned, so such a bitmap is stored bottom row first, and its colours take
  // three bytes instead of four.
  if (h.header_size == 12) {  // the core header of 16-bit field sizes
    h.width = info.U16(4);
    h.height = info.U16(6);
    h.bit_count = info.U16(10);
    h.table_entry_size = 3;
  } else if (h.header_size >= 40) {
    h.width = info.I32(4);
    h.height = info.I32(8);
    h.bit_count = info.U16(14);
    h.compression = info.U32(16);
    h.colours_used = info.U32(32);
  } else {
    throw ImageError("metafile bitmap has an unknown header");
  }
  h.table_offset = h.header_size;
  // Palette indices are 16 bits wide whatever the header's size, so this must come after the
  // header has set its own entry size.
  if (pal_colors) h.table_entry_size = 2;
  switch (h.bit_count) {
    case 1: case 4: case 8: {
      const size_t full = size_t(1) << h.bit_count;
      // Zero means a full table: 4 bits with no count given has 16 entries. A count above the full
      // size is cut to it.
      h.table_entries = (h.colours_used == 0 || h.colours_used > full) ? full : h.colours_used;
      break;
    }
    case 16: case 24: case 32:
      // No pixel looks these colours up, but the entries still take room, and a packed bitmap's
      // pixels start after them.
      h.table_entries = h.header_size >= 40 && h.colours_used <= 256 ? h.colours_used : 0;
      break;
    default:
      throw ImageError("metafile bitmap has an unsupported bit count");
  }
  // The masks for files that give none: five bits a channel here, eight bits a channel below.
  if (h.bit_count == 16) h.masks = {0x7C00, 0x03E0, 0x001F, 0};
  if (h.bit_count == 24 || h.bit_count == 32) h.masks = {0xFF0000, 0xFF00, 0xFF, 0};
  if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
    if (h.bit_count != 16 && h.bit_count != 32) throw ImageError("metafile bitmap: bit fields need 16 or 32 bits");
    const size_t n = h.compression == kBiAlphaBitfields ? 4 : 3;
    // The masks sit inside a V4/V5 header, or follow a 40-byte one ahead of any colour table.
    const size_t at = 40;
    for (size_t i = 0; i < n; ++i) h.masks[i] = info.U32(at + 4 * i);
    if (h.header_size == 40) h.table_offset += 4 * n;
    h.table_entries = 0;
  } else if (h.compression == kBiRle8 && h.bit_count != 8) {
    throw ImageError("metafile bitmap: RLE8 needs 8 bits");
  } else if (h.compression == kBiRle4 && h.bit_count != 4) {
    throw ImageError("metafile bitmap: RLE4 needs 4 bits");
  } else if (h.compression != kBiRgb && h.compression != kBiRle8 && h.compression != kBiRle4) {
    throw ImageError("metafile bitmap has an unsupported compression");
  }
  // INT32_MIN is refused because its row count, 2147483648, does not fit in an int32_t.
  if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) throw ImageError("metafile bitmap has no pixels");
  return h;
}

// The table is as long as the bit count allows, not as long as the file says, so no pixel value
// can index past it. With 4 bits and 3 stored colours, entries 3 to 15 stay black.
std::vector<QRgb> ReadTable(ByteSpan info, const DibHeader& h, bool pal_colors) {
  std::vector<QRgb> table(h.bit_count <= 8 ? size_t(1) << h.bit_count : 0, qRgb(0, 0, 0));
  const size_t n = std::min(h.table_entries, table.size());
  info.Need(h.table_offset, h.table_entries, h.table_entry_size);
  for (size_t i = 0; i < n; ++i) {
    const size_t o = h.table_offset + i * h.table_entry_size;
    if (pal_colors) {
      const int g = info.U16(o) & 0xFF;
      table[i] = qRgb(g, g, g);
    } else {
      // Entries are stored blue first.
      table[i] = qRgb(info.U8(o + 2), info.U8(o + 1), info.U8(o));
    }
  }
  return table;
}

// Stretches a masked field to 0..255. For mask 0x7C00 the shift is 10 and max is 31, so a field of
// 16 gives 16 * 255 / 31 = 131 and a field of 31 gives 255.
int Channel(uint32_t v, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const uint32_t max = mask >> shift;
  return static_cast<int>(((v & mask) >> shift) * 255u / max);
}

// The runs into img, which holds rows x h.width pixels or fewer (each then standing for a block).
void DecodeRle(ByteSpan bits, const DibHeader& h, const std::vector<QRgb>& table, QImage& img, int rows) {
  const bool four = h.compression == kBiRle4;
  int x = 0, y = 0;  // y counts from the bottom row
  size_t p = 0;
  const int64_t out_w = img.width(), out_h = img.height();
  // Positions are kept in the bitmap's own pixels and scaled only when written: in a 1000-wide
  // bitmap reduced to 100, x = 999 lands in column 99. Pixels beyond the width or the top row are
  // dropped, though x still advances.
  auto put = [&](int index) {
    if (x < h.width && y < rows)
      img.setPixel(static_cast<int>(x * out_w / h.width), static_cast<int>((rows - 1 - y) * out_h / rows),
                   table[static_cast<size_t>(index)]);
    ++x;
  };
  while (p + 1 < bits.size() && y < rows) {
    const uint8_t count = bits.U8(p), value = bits.U8(p + 1);
    p += 2;
    if (count > 0) {
      // A 4-bit run alternates the two halves of its byte, high half first: count 5 with value
      // 0x12 gives 1, 2, 1, 2, 1.
      for (int i = 0; i < count && x < h.width; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) { x = 0; ++y; continue; }  // end of line
    if (value == 1) break;                     // end of bitmap
    // The move is to the right and upwards, since y counts from the bottom; the pixels jumped over
    // keep the black fill.
    if (value == 2) {                          // delta
      x += bits.U8(p);
      y += bits.U8(p + 1);
      p += 2;
      continue;
    }
    // Five 4-bit pixels take 3 bytes, and p then moves on by 4.
    const size_t bytes = four ? (value + 1u) / 2 : value;
    bits.Need(p, bytes);
    for (int i = 0; i < value; ++i) {
      const uint8_t b = bits.U8(p + (four ? static_cast<size_t>(i) / 2 : static_cast<size_t>(i)));
      put(four ? ((i & 1) ? b & 15 : b >> 4) : b);
    }
    p += (bytes + 1) & ~size_t(1);  // absolute runs are padded to a word
  }
}

}  // namespace

QImage DecodeDib(ByteSpan info, ByteSpan bits, bool pal_colors, QSize most, QSize* full) {
  const DibHeader h = ReadHeader(info, pal_colors);
  const int64_t rows = h.height < 0 ? -int64_t(h.height) : h.height;
  if (rows > INT32_MAX) throw ImageError("metafile bitmap has too many rows");
  if (full) *full = QSize(h.width, static_cast<int>(rows));
  const std::vector<QRgb> table = ReadTable(info, h, pal_colors);
  const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which makes a stride of 16.
  const size_t stride = ((static_cast<size_t>(h.width) * h.bit_count + 31) / 32) * 4;
  // Plain pixels are all in the file, so only runs can make a bitmap larger than its bytes.
  if (!rle) bits.Need(0, static_cast<size_t>(rows), stride);
  const int out_w = rle && most.isValid() ? std::clamp(most.width(), 1, int(h.width)) : int(h.width);
  const int out_h = rle && most.isValid() ? std::clamp<int>(most.height(), 1, int(rows)) : int(rows);
  // Checked before the image is allocated, at the reduced size when there is one.
  CheckImageSize(out_w, out_h, 4);
  QImage img(out_w, out_h, QImage::Format_ARGB32);
  if (img.isNull()) throw ImageError("metafile bitmap: out of memory");
  img.fill(qRgb(0, 0, 0));
  if (rle) {
    DecodeRle(bits, h, table, img, static_cast<int>(rows));
    return img;
  }
  const bool has_alpha = h.masks[3] != 0;
  for (int64_t r = 0; r < rows; ++r) {
    const uint8_t* s = bits.data() + static_cast<size_t>(r) * stride;
    const int y = static_cast<int>(h.height < 0 ? r : rows - 1 - r);
    QRgb* d = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < h.width; ++x) {
      switch (h.bit_count) {
        // The leftmost pixel is the highest bit of its byte.
        case 1: d[x] = table[(s[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: d[x] = table[(x & 1) ? s[x >> 1] & 15 : s[x >> 1] >> 4]; break;
        case 8: d[x] = table[s[x]]; break;
        case 16: {
          const uint32_t v = s[2 * x] | (s[2 * x + 1] << 8);
          d[x] = qRgb(Channel(v, h.masks[0]), Channel(v, h.masks[1]), Channel(v, h.masks[2]));
          break;
        }
        case 24: d[x] = qRgb(s[3 * x + 2], s[3 * x + 1], s[3 * x]); break;
        case 32: {
          const uint32_t v = s[4 * x] | (s[4 * x + 1] << 8) | (s[4 * x + 2] << 16) | (uint32_t(s[4 * x + 3]) << 24);
          // Without an alpha mask, a plain bitmap hands on its fourth byte unchanged, while one
          // with bit fields is opaque.
          const int a = has_alpha ? Channel(v, h.masks[3]) : (h.compression == kBiRgb ? s[4 * x + 3] : 255);
          d[x] = qRgba(Channel(v, h.masks[0]), Channel(v, h.masks[1]), Channel(v, h.masks[2]), a);
          break;
        }
      }
    }
  }
  return img;
}

QImage DecodePackedDib(ByteSpan dib, bool pal_colors, QSize most, QSize* full) {
  const DibHeader h = ReadHeader(dib, pal_colors);
  const size_t bits_at = h.table_offset + h.table_entries * h.table_entry_size;
  // Makes sure the pixels start inside the data, so the subtraction below cannot wrap around.
  dib.Need(bits_at, 0);
  return DecodeDib(dib, dib.Sub(bits_at, dib.size() - bits_at), pal_colors, most, full);
}

// With a full size of 1000 x 500 decoded at 100 x 50, the rectangle (200, 100, 400, 200) becomes
// (20, 10, 40, 20). A full size that was never set counts as empty and leaves the rectangle alone.
QRectF ScaledSource(QRectF source, QSize full, QSize image) {
  if (full == image || full.isEmpty()) return source;
  const double sx = double(image.width()) / full.width(), sy = double(image.height()) / full.height();
  return QRectF(source.x() * sx, source.y() * sy, source.width() * sx, source.height() * sy);
}

}  // namespace ravlo::metafile
