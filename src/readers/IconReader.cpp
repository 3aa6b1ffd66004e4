// Windows icons (.ico, also cursors): one image of the file drawn onto a white 24-bit bitmap of its size.
// A pixel whose mask bit is set is transparent and stays white, whatever colour the image holds under it
// (real icons keep black there; an XOR of that colour would invert the white into stray colours); the
// others take the image's colour. An image with an alpha channel (32 bits with any alpha set, or PNG) is
// blended over white by its alpha instead.
//
// Which image: icons were shown at 32 x 32 on the original desktop, so a 32 x 32 image is taken where the
// file has one (the one with the most colours among several); otherwise the largest, most colours first.
// Sizes and depths come from each image's own header, not from the directory, which writers often leave
// wrong or empty.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/ByteCursor.h"
#include "readers/CopyRule.h"
#include "readers/Decoders.h"

namespace ravlo {

namespace {

using bytes::Be32;
using bytes::Le16;
using bytes::Le32;

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct Candidate {
  size_t offset = 0, size = 0;  // the image's bytes: from its offset to the end of its resource
  bool png = false;
  int64_t width = 0, height = 0;
  int bits = 0;                 // bits per pixel: the colour count that the choice compares
};

// Reads what the choice needs from the image's own header; nullopt for an entry that cannot be an image.
std::optional<Candidate> Inspect(Bytes d, size_t entry) {
  Candidate c;
  c.offset = Le32(d, entry + 12);
  const uint32_t declared = Le32(d, entry + 8);
  if (c.offset >= d.size()) return std::nullopt;
  // Some writers get the resource size wrong; the image's own header bounds what is read.
  c.size = d.size() - c.offset;
  if (declared >= 40 && declared < c.size) c.size = declared;
  const Bytes im = d.subspan(c.offset);
  const uint8_t* p = im.data();
  if (c.size >= 26 && std::memcmp(p, kPngSignature, 8) == 0 && std::memcmp(p + 12, "IHDR", 4) == 0) {
    c.png = true;
    c.width = Be32(im, 16);
    c.height = Be32(im, 20);
    if (c.width > INT32_MAX || c.height > INT32_MAX) return std::nullopt;
    const int channels[] = {1, 0, 3, 1, 2, 0, 4};
    c.bits = p[24] * (p[25] < 7 ? channels[p[25]] : 0);
    if (p[25] == 3) c.bits = p[24];
    return c;
  }
  if (im.size() < 40 || Le32(im, 0) < 40) return std::nullopt;
  c.size = im.size();
  c.width = static_cast<int32_t>(Le32(im, 4));
  c.height = static_cast<int32_t>(Le32(im, 8)) / 2;  // the colour image and the mask, one above the other
  c.bits = static_cast<int>(Le16(im, 14));
  return c;
}

void DrawOnWhite(TBitmap& out, int x, int y, const uint8_t bgr[3], bool masked) {
  uint8_t* d = out.ScanLine(y) + 3 * x;
  for (int i = 0; i < 3; ++i) d[i] = masked ? 255 : bgr[i];
}

void BlendOnWhite(TBitmap& out, int x, int y, uint8_t b, uint8_t g, uint8_t r, unsigned a) {
  uint8_t* d = out.ScanLine(y) + 3 * x;
  const uint8_t c[3] = {b, g, r};
  for (int i = 0; i < 3; ++i) d[i] = static_cast<uint8_t>((c[i] * a + 255 * (255 - a) + 127) / 255);
}

TBitmap DrawPng(Bytes d, const Candidate& c) {
  const DecodedImage decoded = DecodePng(d.subspan(c.offset, c.size));
  const DecodedImage im = decoded.layout == Layout::A8R8G8B8 ? decoded : ConvertLayout(decoded, Layout::A8R8G8B8);
  CheckImageSize(im.width, im.height, 3);
  TBitmap out(im.width, im.height, PixelFormat::pf24bit);
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      const uint8_t* s = im.Row(y) + 4 * x;
      BlendOnWhite(out, x, y, s[0], s[1], s[2], s[3]);
    }
  return out;
}

TBitmap DrawDib(Bytes d, const Candidate& c) {
  const Bytes im = d.subspan(c.offset, c.size);
  const uint8_t* p = im.data();
  const size_t avail = c.size;
  const uint32_t header = Le32(im, 0);
  const int bits = c.bits;
  if (Le32(im, 16) != 0) throw ImageError("compressed icon images are not supported");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    throw ImageError("icon image of " + std::to_string(bits) + " bits per pixel is not supported");
  CheckImageSize(c.width, c.height, 3);
  const int w = static_cast<int>(c.width), h = static_cast<int>(c.height);

  uint64_t colours = 0;
  if (bits <= 8) {
    colours = Le32(im, 32);
    if (colours == 0) colours = uint64_t(1) << bits;
    if (colours > 256) throw ImageError("icon palette is too large");
  }
  const uint64_t xor_stride = (uint64_t(w) * bits + 31) / 32 * 4, and_stride = (uint64_t(w) + 31) / 32 * 4;
  const uint64_t palette_at = header, xor_at = palette_at + 4 * colours, and_at = xor_at + xor_stride * h;
  if (header > avail || and_at > avail) throw ImageError("icon image is truncated");
  const uint8_t* palette = p + palette_at;
  const uint8_t* xor_rows = p + xor_at;

  // Rows are stored bottom-up.
  auto xor_row = [&](int y) { return xor_rows + (h - 1 - y) * xor_stride; };
  bool alpha = false;
  if (bits == 32)
    for (int y = 0; y < h && !alpha; ++y)
      for (int x = 0; x < w && !alpha; ++x) alpha = xor_row(y)[4 * x + 3] != 0;
  // An image blended by its alpha needs no mask; every other one does.
  const bool has_mask = and_at + and_stride * h <= avail;
  if (!alpha && !has_mask) throw ImageError("icon mask is truncated");

  TBitmap out(w, h, PixelFormat::pf24bit);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = xor_row(y);
    const uint8_t* m = has_mask ? p + and_at + (h - 1 - y) * and_stride : nullptr;
    for (int x = 0; x < w; ++x) {
      if (alpha) {
        BlendOnWhite(out, x, y, s[4 * x], s[4 * x + 1], s[4 * x + 2], s[4 * x + 3]);
        continue;
      }
      uint8_t bgr[3] = {0, 0, 0};
      if (bits <= 8) {
        const unsigned per_byte = 8 / bits, shift = 8 - bits - (x % per_byte) * bits;
        const unsigned index = (s[x / per_byte] >> shift) & ((1u << bits) - 1);
        if (index < colours) std::memcpy(bgr, palette + 4 * index, 3);  // beyond the palette: black
      } else if (bits == 16) {
        const unsigned v = s[2 * x] | s[2 * x + 1] << 8;
        const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        bgr[0] = uint8_t(b << 3 | b >> 2), bgr[1] = uint8_t(g << 3 | g >> 2), bgr[2] = uint8_t(r << 3 | r >> 2);
      } else {
        std::memcpy(bgr, s + x * (bits / 8), 3);
      }
      DrawOnWhite(out, x, y, bgr, (m[x / 8] >> (7 - x % 8)) & 1);
    }
  }
  return out;
}

}  // namespace

TBitmap DecodeIconOnWhite(Bytes data) {
  if (data.size() < 6 || Le16(data, 0) != 0) throw ImageError("not an icon file");
  const unsigned type = Le16(data, 2), count = Le16(data, 4);
  if ((type != 1 && type != 2) || count == 0) throw ImageError("not an icon file");
  if (data.size() < 6 + 16 * uint64_t(count)) throw ImageError("icon directory is truncated");

  std::optional<Candidate> best;
  auto better = [](const Candidate& a, const Candidate& b) {  // is a better than b?
    const bool a32 = a.width == 32 && a.height == 32, b32 = b.width == 32 && b.height == 32;
    if (a32 != b32) return a32;
    if (!a32 && a.width * a.height != b.width * b.height) return a.width * a.height > b.width * b.height;
    return a.bits > b.bits;
  };
  for (unsigned i = 0; i < count; ++i) {
    std::optional<Candidate> c = Inspect(data, 6 + 16 * size_t(i));
    if (!c || c->width <= 0 || c->height <= 0) continue;
    if (!best || better(*c, *best)) best = c;
  }
  if (!best) throw ImageError("icon file holds no readable image");
  return best->png ? DrawPng(data, *best) : DrawDib(data, *best);
}

}  // namespace ravlo
