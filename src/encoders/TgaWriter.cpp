// The Targa writer: an 18-byte header, a 256-entry colour map for palette images, then the rows from the
// top, raw or run-length coded row by row. No image ID, footer, extension or developer area.
#include <cstring>

#include "encoders/ByteSink.h"
#include "encoders/WriterRows.h"
#include "encoders/Writers.h"

namespace ravlo {

namespace {

bool SamePixel(const uint8_t* a, const uint8_t* b, int size) { return std::memcmp(a, b, size) == 0; }

// One row as raw packets (header count - 1, then the pixels) up to the first pair of equal neighbours,
// and run packets (header 0x80 + count - 1, then the pixel) over equal pixels; both hold at most 128.
void EncodeRow(const uint8_t* row, int width, int size, FileBytes& out) {
  int c = 0;
  while (c < width) {
    int raw = 0;
    while (c + raw < width && raw < 128 &&
           !(c + raw + 1 < width && SamePixel(row + (c + raw) * size, row + (c + raw + 1) * size, size)))
      ++raw;
    if (raw > 0) {
      out.push_back(static_cast<uint8_t>(raw - 1));
      out.insert(out.end(), row + c * size, row + (c + raw) * size);
      c += raw;
    } else {
      int run = 1;
      while (c + run < width && run < 128 && SamePixel(row + c * size, row + (c + run) * size, size)) ++run;
      out.push_back(static_cast<uint8_t>(0x80 + run - 1));
      out.insert(out.end(), row + c * size, row + (c + 1) * size);
      c += run;
    }
  }
}

}  // namespace

FileBytes EncodeTga(const TBitmap& bitmap, bool rle) {
  // Targa keeps 16-bit 5-6-5 pixels only as 24-bit colour.
  WriterRows rows(bitmap);
  rows.WidenToEightBitChannels(PixelLayout::R5G6B5);
  const BitmapView& buf = rows.View();
  if (buf.width > 0xFFFF || buf.height > 0xFFFF)
    throw ImageError("the image is too large for a TGA file (at most 65535 pixels a side)");
  const int size = BytesPerPixel(buf.layout);
  const bool mapped = buf.layout == PixelLayout::Index8;

  uint8_t descriptor = 0x20;  // rows from the top
  if (buf.layout == PixelLayout::A8R8G8B8) descriptor = 0x28;
  if (buf.layout == PixelLayout::A1R5G5B5) descriptor = 0x21;

  FileBytes out;
  out.push_back(0);                                  // no image ID
  out.push_back(mapped ? 1 : 0);                     // colour map type
  out.push_back(static_cast<uint8_t>((mapped ? 1 : 2) + (rle ? 8 : 0)));
  PutLE16(out, 0);                                   // first map entry
  PutLE16(out, mapped ? 256 : 0);                    // map length
  out.push_back(mapped ? 24 : 0);                    // map entry size
  PutLE16(out, 0);
  PutLE16(out, 0);
  PutLE16(out, static_cast<uint32_t>(buf.width));
  PutLE16(out, static_cast<uint32_t>(buf.height));
  out.push_back(static_cast<uint8_t>(8 * size));
  out.push_back(descriptor);
  if (mapped) {
    for (const PaletteEntry& e : buf.palette) out.insert(out.end(), {e.b, e.g, e.r});
    out.insert(out.end(), 3 * (256 - buf.palette.size()), 0);  // the rest of the map is black
  }

  const size_t row = buf.RowBytes(), raw = row * static_cast<size_t>(buf.height);
  if (!rle) {
    out.reserve(out.size() + raw);
    for (int y = 0; y < buf.height; ++y) out.insert(out.end(), buf.Row(y), buf.Row(y) + row);
  } else {
    // The coded rows are gathered in one buffer; it grows where the data needs more than the usual
    // one and a half times the raw size.
    out.reserve(out.size() + raw + raw / 2 + 1);
    for (int y = 0; y < buf.height; ++y) EncodeRow(buf.Row(y), buf.width, size, out);
  }
  return out;
}

}  // namespace ravlo
