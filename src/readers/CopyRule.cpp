/*
 * Turns a decoded image of any listed layout into a bitmap of 8, 16, 24 or 32 bits per pixel.
 * CopyToBitmap checks the image, picks the depth from its layout, and either copies the rows as
 * they are or first sends them through ConvertLayout. That conversion goes pixel by pixel: PixelAt
 * widens a source pixel to four 8-bit channels and StorePixel packs them into the target.
 * FloatToLevel and AlphaOverBlack hold no state and also serve callers outside this path.
 */
#include "readers/CopyRule.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Error.h"

namespace ravlo {

namespace {

struct Rgba {
  uint8_t r, g, b, a;
};

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Adding half the divisor rounds to the nearest level: 32768 gives 8388607 / 65535 = 128. The
// largest product still fits in 32 bits.
uint8_t From16(unsigned v) { return static_cast<uint8_t>((v * 255 + 32767) / 65535); }
uint8_t FromFloat(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return FloatToLevel(f);
}
// Takes the field of the given width at shift and rescales it so that its maximum becomes 255. A
// 5-bit 16 gives (16 * 255 + 15) / 31 = 132.
uint8_t Bits(unsigned v, int shift, int bits) {
  unsigned m = (1u << bits) - 1, x = (v >> shift) & m;
  return static_cast<uint8_t>((x * 255 + m / 2) / m);
}

// The 8-bit colour layouts are stored blue first, hence p[2] for red, while the 16-bit and float
// ones are stored red first. Layouts without alpha read as opaque, and a layout with no case gives
// opaque black.
Rgba PixelAt(const DecodedImage& im, const uint8_t* p) {
  switch (im.layout) {
    case Layout::Index8: {
      const PaletteEntryA& e = im.palette[*p];
      return {e.r, e.g, e.b, e.a};
    }
    case Layout::Gray8: return {p[0], p[0], p[0], 255};
    case Layout::A8Gray8: return {p[0], p[0], p[0], p[1]};
    case Layout::Gray16: { uint8_t v = From16(U16(p)); return {v, v, v, 255}; }
    case Layout::A16Gray16: { uint8_t v = From16(U16(p)); return {v, v, v, From16(U16(p + 2))}; }
    case Layout::R5G6B5: { unsigned v = U16(p); return {Bits(v, 11, 5), Bits(v, 5, 6), Bits(v, 0, 5), 255}; }
    case Layout::X1R5G5B5: { unsigned v = U16(p); return {Bits(v, 10, 5), Bits(v, 5, 5), Bits(v, 0, 5), 255}; }
    case Layout::A1R5G5B5: {
      unsigned v = U16(p);
      return {Bits(v, 10, 5), Bits(v, 5, 5), Bits(v, 0, 5), static_cast<uint8_t>((v >> 15) ? 255 : 0)};
    }
    case Layout::X4R4G4B4: { unsigned v = U16(p); return {Bits(v, 8, 4), Bits(v, 4, 4), Bits(v, 0, 4), 255}; }
    case Layout::A4R4G4B4: {
      unsigned v = U16(p);
      return {Bits(v, 8, 4), Bits(v, 4, 4), Bits(v, 0, 4), Bits(v, 12, 4)};
    }
    case Layout::R8G8B8: return {p[2], p[1], p[0], 255};
    case Layout::X8R8G8B8: return {p[2], p[1], p[0], 255};
    case Layout::A8R8G8B8: return {p[2], p[1], p[0], p[3]};
    case Layout::B16G16R16: return {From16(U16(p)), From16(U16(p + 2)), From16(U16(p + 4)), 255};
    case Layout::A16B16G16R16:
      return {From16(U16(p)), From16(U16(p + 2)), From16(U16(p + 4)), From16(U16(p + 6))};
    case Layout::R32F: { uint8_t v = FromFloat(p); return {v, v, v, 255}; }
    case Layout::B32G32R32F: return {FromFloat(p), FromFloat(p + 4), FromFloat(p + 8), 255};
    case Layout::A32B32G32R32F: return {FromFloat(p), FromFloat(p + 4), FromFloat(p + 8), FromFloat(p + 12)};
  }
  return {0, 0, 0, 255};
}

// Accepts four targets and throws for the rest. Index8 keeps red alone, so it suits only sources
// whose three channels are equal.
void StorePixel(Layout to, const Rgba& c, uint8_t* q) {
  switch (to) {
    case Layout::A8R8G8B8: q[0] = c.b; q[1] = c.g; q[2] = c.r; q[3] = c.a; break;
    case Layout::R8G8B8: q[0] = c.b; q[1] = c.g; q[2] = c.r; break;
    case Layout::Index8: q[0] = c.r; break;  // grey: the grey palette's index is the level
    // Dropping the low bits restores a widened 5-bit value exactly: 16 became 132, and 132 >> 3 is
    // 16 again.
    case Layout::R5G6B5: {
      unsigned v = ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3);
      q[0] = v & 0xFF;
      q[1] = static_cast<uint8_t>(v >> 8);
      break;
    }
    default: throw ImageError("unsupported layout conversion");
  }
}

bool IsGrey(Layout l) { return l == Layout::Gray8 || l == Layout::Gray16; }
bool IsFloat(Layout l) { return l == Layout::R32F || l == Layout::B32G32R32F || l == Layout::A32B32G32R32F; }
// For Index8 the whole palette counts, so a translucent entry that no pixel uses still makes the
// image one with alpha.
bool HasAlpha(const DecodedImage& im) {
  switch (im.layout) {
    case Layout::A8Gray8: case Layout::A16Gray16: case Layout::A1R5G5B5: case Layout::A4R4G4B4:
    case Layout::A8R8G8B8: case Layout::A16B16G16R16: case Layout::A32B32G32R32F: return true;
    case Layout::Index8:
      return std::any_of(im.palette.begin(), im.palette.end(), [](const PaletteEntryA& e) { return e.a != 255; });
    default: return false;
  }
}

}  // namespace

// Both ends are settled before the scaling, so infinities never reach lround. A half rounds up:
// 0.5 gives 127.5, then 128.
uint8_t FloatToLevel(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

// Does not check the source: its pixels must cover width x height, and an Index8 palette must hold
// each index used. CopyToBitmap verifies both first.
DecodedImage ConvertLayout(const DecodedImage& image, Layout to) {
  DecodedImage out;
  out.Allocate(image.width, image.height, to);
  if (to == Layout::Index8)
    for (int i = 0; i < 256; ++i) out.palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 255};
  const int sb = BytesPerPixel(image.layout), db = BytesPerPixel(to);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* s = image.Row(y);
    uint8_t* d = out.Row(y);
    for (int x = 0; x < image.width; ++x) StorePixel(to, PixelAt(image, s + x * sb), d + x * db);
  }
  return out;
}

TBitmap CopyToBitmap(const DecodedImage& image) {
  // Widening to size_t before multiplying keeps the product from overflowing int on large images.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<size_t>(image.width) * image.height * BytesPerPixel(image.layout))
    throw ImageError("decoded image is empty or incomplete");
  // A pixel byte can be any index from 0 to 255, and the palette copy below reads 256 entries.
  if (image.layout == Layout::Index8 && image.palette.size() != 256)
    throw ImageError("indexed image without a 256-entry palette");

  // Points at whichever image supplies the rows; converted is declared at this level so that it
  // outlives the switch.
  const DecodedImage* src = &image;
  DecodedImage converted;
  PixelFormat pf;
  switch (image.layout) {
    case Layout::R5G6B5: pf = PixelFormat::pf16bit; break;
    case Layout::R8G8B8: pf = PixelFormat::pf24bit; break;
    case Layout::A8R8G8B8: case Layout::X8R8G8B8: pf = PixelFormat::pf32bit; break;
    // The order matters: A16Gray16 must meet the alpha test and R32F the float test before the
    // remaining layouts are sorted, since IsGrey lists neither.
    default:
      if (image.layout == Layout::Index8 && !HasAlpha(image)) {
        pf = PixelFormat::pf8bit;
      } else if (IsFloat(image.layout) || HasAlpha(image)) {
        converted = ConvertLayout(image, Layout::A8R8G8B8);
        src = &converted;
        pf = PixelFormat::pf32bit;
      } else if (IsGrey(image.layout)) {
        converted = ConvertLayout(image, Layout::Index8);
        src = &converted;
        pf = PixelFormat::pf8bit;
      } else if (image.layout == Layout::X1R5G5B5 || image.layout == Layout::X4R4G4B4) {
        converted = ConvertLayout(image, Layout::R5G6B5);
        src = &converted;
        pf = PixelFormat::pf16bit;
      } else {
        converted = ConvertLayout(image, Layout::R8G8B8);
        src = &converted;
        pf = PixelFormat::pf24bit;
      }
  }

  TBitmap bmp(src->width, src->height, pf);
  if (pf == PixelFormat::pf8bit) {
    Palette& pal = bmp.Colors();
    pal.resize(256);
    for (int i = 0; i < 256; ++i) pal[i] = {src->palette[i].r, src->palette[i].g, src->palette[i].b};
  }
  // Measured on src, because a conversion changes the bytes per pixel.
  const size_t row_bytes = static_cast<size_t>(src->width) * BytesPerPixel(src->layout);
  for (int y = 0; y < src->height; ++y) std::memcpy(bmp.ScanLine(y), src->Row(y), row_bytes);
  return bmp;
}

// Alpha is read before anything is written and each pixel touches only its own four bytes, which
// lets the conversion run in place. Channel 200 at alpha 128 gives 25727 / 255 = 100.
void AlphaOverBlack(const uint8_t* from, uint8_t* to, size_t pixels) {
  for (size_t i = 0; i < 4 * pixels; i += 4) {
    const unsigned a = from[i + 3];
    // 255 is odd, so no exact halves occur and adding 127 before the division rounds (equal to the rounded
    // real quotient for every channel and alpha).
    for (int c = 0; c < 3; ++c) to[i + c] = static_cast<uint8_t>((from[i + c] * a + 127) / 255);
    to[i + 3] = static_cast<uint8_t>(a);
  }
}

}  // namespace ravlo
