// ZSoft PCX decoder, raw or run-length coded. Layouts:
// - 1 bit, 1 plane: Index8 black (0) and white (1);
// - up to 4 bits per pixel in all planes together (1-bit EGA planes, 2-bit CGA, 4-bit packed): Index8 with
//   the header's 16-colour palette (the standard EGA colours for version 3 files, which carry none);
// - 8 bits, 1 plane: Index8 with the 256-colour palette at the end of the file (after the 0x0C marker),
//   Gray8 when the file has none;
// - 8 bits, 3 planes: R8G8B8; 8 bits, 4 planes: A8R8G8B8 (X8R8G8B8 when the fourth plane is all zero).
// Runs may continue from one scan line into the next; a file that ends before the last line fails.
#include <algorithm>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/Decoders.h"
#include "readers/DecoderKit.h"

namespace ravlo {

namespace {

using raster::Le16;
using raster::Need;

constexpr uint8_t kEga[16][3] = {
    {0, 0, 0},       {0, 0, 170},    {0, 170, 0},    {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
    {170, 85, 0},    {170, 170, 170}, {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85},   {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

// Decodes the scan lines one after the other; a run may carry over into the next line.
class LineReader {
 public:
  LineReader(Bytes d, size_t at, bool rle) : d_(d), p_(at), rle_(rle) {}

  void Read(uint8_t* line, size_t n) {
    if (!rle_) {
      Need(d_, p_, n, "PCX pixel data");
      std::copy_n(d_.data() + p_, n, line);
      p_ += n;
      return;
    }
    size_t i = 0;
    while (i < n) {
      if (pending_ == 0) {
        Need(d_, p_, 1, "PCX pixel data");
        const uint8_t c = d_[p_++];
        if ((c & 0xC0) == 0xC0) {
          Need(d_, p_, 1, "PCX pixel data");
          pending_ = c & 0x3F;
          value_ = d_[p_++];
          continue;
        }
        line[i++] = c;
        continue;
      }
      const size_t k = std::min<size_t>(pending_, n - i);
      std::fill_n(line + i, k, value_);
      i += k;
      pending_ -= static_cast<unsigned>(k);
    }
  }
  size_t Position() const { return p_; }

 private:
  Bytes d_;
  size_t p_;
  bool rle_;
  unsigned pending_ = 0;
  uint8_t value_ = 0;
};

}  // namespace

DecodedImage DecodePcx(Bytes d) {
  Need(d, 0, 128, "PCX header");
  if (d[0] != 10) throw ImageError("PCX: not a PCX file");
  const unsigned version = d[1], encoding = d[2], bits = d[3], planes = d[65];
  const int64_t width = int64_t(Le16(d, 8)) - Le16(d, 4) + 1, height = int64_t(Le16(d, 10)) - Le16(d, 6) + 1;
  const size_t bpl = Le16(d, 66);
  if (encoding > 1) throw ImageError("PCX: unknown encoding");
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) throw ImageError("PCX: unsupported bits per pixel");
  if (planes < 1 || planes > 4) throw ImageError("PCX: unsupported plane count");
  const bool indexed = bits * planes <= 8 && (bits < 8 || planes == 1);
  if (!indexed && !(bits == 8 && (planes == 3 || planes == 4)))
    throw ImageError("PCX: unsupported combination of bits and planes");
  CheckImageSize(width, height, 4);
  if (bpl == 0 || bpl * 8 < uint64_t(width) * bits) throw ImageError("PCX: bytes per line too small");

  const size_t line_bytes = bpl * planes;
  const uint64_t total = CheckByteCount(int64_t(line_bytes) * height);
  // Raw data must be all there; a two-byte run gives at most 63 bytes.
  const uint64_t available = d.size() - 128;
  if (total > (encoding ? available * 32 : available)) throw ImageError("PCX: pixel data cut short");

  const int w = static_cast<int>(width), h = static_cast<int>(height);
  DecodedImage im;
  Layout layout = Layout::Index8;
  if (!indexed) layout = planes == 3 ? Layout::R8G8B8 : Layout::A8R8G8B8;
  im.Allocate(w, h, layout);

  std::vector<uint8_t> line(line_bytes);
  LineReader reader(d, 128, encoding == 1);
  const unsigned mask = (1u << bits) - 1;
  for (int y = 0; y < h; ++y) {
    reader.Read(line.data(), line_bytes);
    uint8_t* q = im.Row(y);
    if (indexed) {
      for (int x = 0; x < w; ++x) {
        const size_t bit = size_t(x) * bits;
        unsigned index = 0;
        for (unsigned k = 0; k < planes; ++k) {
          const unsigned v = (line[k * bpl + bit / 8] >> (8 - bits - bit % 8)) & mask;
          index |= v << (k * bits);
        }
        q[x] = static_cast<uint8_t>(index);
      }
    } else {
      const int out = planes == 3 ? 3 : 4;
      for (int x = 0; x < w; ++x) {
        uint8_t* o = q + x * out;
        o[0] = line[2 * bpl + x];
        o[1] = line[bpl + x];
        o[2] = line[x];
        if (out == 4) o[3] = line[3 * bpl + x];
      }
    }
  }

  if (!indexed) {
    raster::DropUnusedAlpha(im);
    return im;
  }
  if (bits * planes == 1) {
    im.palette[1] = {255, 255, 255, 255};
  } else if (bits * planes <= 4) {
    for (int i = 0; i < 16; ++i)
      im.palette[i] = version == 3 ? PaletteEntryA{kEga[i][0], kEga[i][1], kEga[i][2], 255}
                                   : PaletteEntryA{d[16 + 3 * i], d[17 + 3 * i], d[18 + 3 * i], 255};
  } else {
    // The 256-colour palette normally ends the file; some writers add bytes after it.
    size_t at = 0;
    if (d.size() >= 128 + 769 && d[d.size() - 769] == 0x0C) at = d.size() - 768;
    else if (reader.Position() + 769 <= d.size() && d[reader.Position()] == 0x0C) at = reader.Position() + 1;
    if (at == 0) {
      im.layout = Layout::Gray8;
      im.palette.clear();
      return im;
    }
    for (int i = 0; i < 256; ++i) im.palette[i] = {d[at + 3 * i], d[at + 3 * i + 1], d[at + 3 * i + 2], 255};
  }
  return im;
}

}  // namespace ravlo
