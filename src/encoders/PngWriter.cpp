// The PNG writer: IHDR, PLTE and tRNS for palette images, one IDAT holding the whole zlib stream, IEND.
// True-colour rows are Paeth-filtered, palette rows are stored unfiltered.
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "encoders/ByteSink.h"
#include "encoders/WriterRows.h"
#include "encoders/Writers.h"
#include "platform/Limits.h"

namespace ravlo {

namespace {

constexpr uint8_t kFilterNone = 0, kFilterPaeth = 4;
constexpr int kDefaultLevel = 5;

uint8_t PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  if (pb <= pc) return static_cast<uint8_t>(b);
  return static_cast<uint8_t>(c);
}

void PutChunk(FileBytes& out, const char type[4], const uint8_t* data, size_t size) {
  PutBE32(out, static_cast<uint32_t>(size));
  const size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  PutBE32(out, static_cast<uint32_t>(crc32(0, out.data() + type_at, static_cast<uInt>(size + 4))));
}

// Deflates the whole buffer as one zlib stream (15-bit window, memory level 8, default strategy).
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw, int level) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw ImageError("PNG: cannot start the compressor");
  std::vector<uint8_t> out(deflateBound(&zs, static_cast<uLong>(raw.size())));
  zs.next_in = const_cast<Bytef*>(raw.data());
  zs.next_out = out.data();
  size_t in_left = raw.size(), out_left = out.size();
  int rc = Z_OK;
  // zlib counts in 32-bit units; any buffer that fits them goes through in a single call.
  while (rc == Z_OK) {
    zs.avail_in = static_cast<uInt>(std::min<size_t>(in_left, UINT_MAX));
    zs.avail_out = static_cast<uInt>(std::min<size_t>(out_left, UINT_MAX));
    const uInt in_before = zs.avail_in, out_before = zs.avail_out;
    rc = deflate(&zs, in_left == in_before ? Z_FINISH : Z_NO_FLUSH);
    in_left -= in_before - zs.avail_in;
    out_left -= out_before - zs.avail_out;
  }
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw ImageError("PNG: compression failed");
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

FileBytes EncodePng(const TBitmap& bitmap, int level) {
  if (level < 0 || level > 9) level = kDefaultLevel;
  WriterRows rows(bitmap);
  rows.WidenToEightBitChannels(PixelLayout::R5G6B5);
  rows.WidenToEightBitChannels(PixelLayout::A1R5G5B5);
  const BitmapView& buf = rows.View();
  const bool palette = buf.layout == PixelLayout::Index8;
  const uint8_t colour_type = palette ? 3 : (buf.layout == PixelLayout::A8R8G8B8 ? 6 : 2);
  const int step = BytesPerPixel(buf.layout);
  const size_t row = buf.RowBytes();

  // Filtered image: a filter byte and the filtered row for every row, the previous row of the first one
  // being zeros. Blue and red change places so that the stored order is red, green, blue (alpha); the
  // swap commutes with the filters, which work byte position by byte position.
  std::vector<uint8_t> filtered(CheckByteCount(static_cast<int64_t>(row + 1) * buf.height));
  std::vector<uint8_t> prev(row, 0), cur(row);
  uint8_t* dst = filtered.data();
  for (int y = 0; y < buf.height; ++y) {
    std::memcpy(cur.data(), buf.Row(y), row);
    if (!palette)
      for (size_t i = 0; i < row; i += step) std::swap(cur[i], cur[i + 2]);
    if (palette) {
      *dst++ = kFilterNone;
      std::memcpy(dst, cur.data(), row);
    } else {
      *dst++ = kFilterPaeth;
      for (size_t i = 0; i < row; ++i) {
        const int a = i >= static_cast<size_t>(step) ? cur[i - step] : 0;
        const int c = i >= static_cast<size_t>(step) ? prev[i - step] : 0;
        dst[i] = static_cast<uint8_t>(cur[i] - PaethPredictor(a, prev[i], c));
      }
    }
    dst += row;
    std::swap(prev, cur);
  }
  const std::vector<uint8_t> idat = Deflate(filtered, level);
  if (idat.size() > 0x7FFFFFFF) throw ImageError("PNG: the compressed image is too large for one chunk");

  FileBytes out = {137, 80, 78, 71, 13, 10, 26, 10};
  std::vector<uint8_t> ihdr;
  PutBE32(ihdr, static_cast<uint32_t>(buf.width));
  PutBE32(ihdr, static_cast<uint32_t>(buf.height));
  ihdr.insert(ihdr.end(), {8, colour_type, 0, 0, 0});
  PutChunk(out, "IHDR", ihdr.data(), ihdr.size());
  if (palette) {
    // Always 256 entries: the bitmap's own colours, opaque, then transparent black; the transparency
    // chunk is written only when such entries exist.
    std::vector<uint8_t> plte(3 * 256, 0), trns(256, 0);
    for (size_t i = 0; i < buf.palette.size(); ++i) {
      plte[3 * i] = buf.palette[i].r;
      plte[3 * i + 1] = buf.palette[i].g;
      plte[3 * i + 2] = buf.palette[i].b;
      trns[i] = 255;
    }
    PutChunk(out, "PLTE", plte.data(), plte.size());
    if (buf.palette.size() < 256) PutChunk(out, "tRNS", trns.data(), trns.size());
  }
  PutChunk(out, "IDAT", idat.data(), idat.size());
  PutChunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace ravlo
