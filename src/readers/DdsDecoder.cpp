// DirectDraw Surface: the first surface (top mip level, first face or array slice).
// - Uncompressed RGB, luminance and alpha-only surfaces described by bit masks. The common arrangements
//   keep their own layout (R8G8B8, A8R8G8B8, X8R8G8B8, R5G6B5, A1R5G5B5, X1R5G5B5, A4R4G4B4, X4R4G4B4,
//   Gray8, A8Gray8, Gray16); any other masks of 8 to 32 bits are widened to A8R8G8B8, R8G8B8 or grey.
//   An alpha-only surface (A8) is shown as grey: its coverage is the only picture it holds.
// - Block compression, all -> A8R8G8B8: DXT1 (BC1, with its one-bit alpha), DXT2/DXT3 (BC2), DXT4/DXT5
//   (BC3), the premultiplied DXT2 and DXT4 unpremultiplied; ATI1/BC4 as grey; ATI2/BC5 as red and green;
//   BC7 (its sRGB form as stored); BC6H, whose half floats take 8-bit levels as every float sample does.
// - A few fixed 16-bit and float formats (A16B16G16R16, A32B32G32R32F, R32F), and the common DXGI formats
//   of the extended header. Signed, half-float, video and bump-map surfaces are refused.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/BptcBlocks.h"
#include "readers/ByteCursor.h"
#include "readers/CopyRule.h"
#include "readers/Decoders.h"

namespace ravlo {

namespace {

constexpr uint32_t kAlphaPixels = 0x1, kAlphaOnly = 0x2, kFourCC = 0x4, kRgb = 0x40, kLuminance = 0x20000;

using bytes::Le16;
using bytes::Le32;
constexpr uint32_t FourCC(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

enum class Kind { Bc1, Bc2, Bc3, Bc4, Bc5, Bc6h, Bc7, Masks, Copy };

struct Format {
  Kind kind = Kind::Masks;
  bool premultiplied = false;                  // DXT2, DXT4
  Layout layout = Layout::R8G8B8;              // Kind::Copy: the surface's bytes are this layout as they are
  int bits = 0;                                // Kind::Masks
  uint32_t r = 0, g = 0, b = 0, a = 0;         // Kind::Masks
  bool luminance = false;                      // Kind::Masks: grey from the red mask
  bool signed_floats = false;                  // Kind::Bc6h: the signed form
};

Format Copy(Layout l) { return Format{Kind::Copy, false, l}; }
Format Masks(int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a, bool lum = false) {
  Format f;
  f.bits = bits;
  f.r = r, f.g = g, f.b = b, f.a = a;
  f.luminance = lum;
  return f;
}
Format Block(Kind k, bool premultiplied = false) { return Format{k, premultiplied}; }
Format Bc6h(bool signed_floats) {
  Format f{Kind::Bc6h};
  f.signed_floats = signed_floats;
  return f;
}

Format FromDxgi(uint32_t dxgi) {
  switch (dxgi) {
    case 2: return Copy(Layout::A32B32G32R32F);                         // R32G32B32A32_FLOAT
    case 11: return Copy(Layout::A16B16G16R16);                         // R16G16B16A16_UNORM
    case 24: return Masks(32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000);  // R10G10B10A2_UNORM
    case 27: case 28: case 29: return Masks(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);  // R8G8B8A8
    case 41: return Copy(Layout::R32F);                                 // R32_FLOAT
    case 60: case 61: return Copy(Layout::Gray8);                       // R8
    case 65: return Copy(Layout::Gray8);                                // A8, shown as grey
    case 70: case 71: case 72: return Block(Kind::Bc1);
    case 73: case 74: case 75: return Block(Kind::Bc2);
    case 76: case 77: case 78: return Block(Kind::Bc3);
    case 79: case 80: return Block(Kind::Bc4);
    case 82: case 83: return Block(Kind::Bc5);
    case 94: case 95: return Bc6h(false);                               // BC6H typeless, UF16
    case 96: return Bc6h(true);                                         // BC6H_SF16
    case 97: case 98: case 99: return Block(Kind::Bc7);
    case 85: return Copy(Layout::R5G6B5);                               // B5G6R5_UNORM
    case 86: return Copy(Layout::A1R5G5B5);                             // B5G5R5A1_UNORM
    case 87: case 90: case 91: return Copy(Layout::A8R8G8B8);           // B8G8R8A8
    case 88: case 92: case 93: return Copy(Layout::X8R8G8B8);           // B8G8R8X8
    case 115: return Copy(Layout::A4R4G4B4);                            // B4G4R4A4_UNORM
    default: throw ImageError("DDS DXGI format " + std::to_string(dxgi) + " is not supported");
  }
}

Format FromFourCC(uint32_t cc) {
  if (cc == FourCC("DXT1")) return Block(Kind::Bc1);
  if (cc == FourCC("DXT2")) return Block(Kind::Bc2, true);
  if (cc == FourCC("DXT3")) return Block(Kind::Bc2);
  if (cc == FourCC("DXT4")) return Block(Kind::Bc3, true);
  if (cc == FourCC("DXT5")) return Block(Kind::Bc3);
  if (cc == FourCC("ATI1") || cc == FourCC("BC4U")) return Block(Kind::Bc4);
  if (cc == FourCC("ATI2") || cc == FourCC("BC5U")) return Block(Kind::Bc5);
  switch (cc) {  // the older numeric format codes
    case 36: return Copy(Layout::A16B16G16R16);
    case 114: return Copy(Layout::R32F);
    case 116: return Copy(Layout::A32B32G32R32F);
    default: break;
  }
  std::string name;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>(cc >> (8 * i));
    name += (c >= 32 && c < 127) ? c : '?';
  }
  throw ImageError("DDS compression \"" + name + "\" is not supported");
}

// The pixel format block: flags, then masks of a plain surface.
Format FromMasks(uint32_t flags, int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
    throw ImageError("DDS surface of " + std::to_string(bits) + " bits per pixel is not supported");
  const uint32_t within = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  if (!(flags & (kAlphaPixels | kAlphaOnly))) a = 0;
  r &= within, g &= within, b &= within, a &= within;
  if (flags & kLuminance) {
    // Some writers leave the masks of an 8-bit luminance surface empty or out of range.
    if (bits == 8 && !a) return Copy(Layout::Gray8);
    if (bits == 16 && r == 0xFF && a == 0xFF00) return Copy(Layout::A8Gray8);
    if (bits == 16 && r == 0xFFFF && !a) return Copy(Layout::Gray16);
    if (!r) throw ImageError("DDS luminance surface without a luminance mask");
    return Masks(bits, r, r, r, a, true);
  }
  if (flags & kRgb) {
    if (!r && !g && !b) throw ImageError("DDS surface without colour masks");
    // The common writers put the red and blue masks of the 10:10:10:2 formats the wrong way round, and
    // readers follow them: the masks are read swapped.
    if (bits == 32 && g == 0xFFC00 && ((r == 0x3FF && b == 0x3FF00000) || (r == 0x3FF00000 && b == 0x3FF)))
      std::swap(r, b);
    const bool rgb888 = r == 0xFF0000 && g == 0xFF00 && b == 0xFF;
    if (bits == 24 && rgb888) return Copy(Layout::R8G8B8);
    if (bits == 32 && rgb888 && a == 0xFF000000) return Copy(Layout::A8R8G8B8);
    if (bits == 32 && rgb888 && !a) return Copy(Layout::X8R8G8B8);
    if (bits == 16 && r == 0xF800 && g == 0x7E0 && b == 0x1F && !a) return Copy(Layout::R5G6B5);
    if (bits == 16 && r == 0x7C00 && g == 0x3E0 && b == 0x1F && a == 0x8000) return Copy(Layout::A1R5G5B5);
    if (bits == 16 && r == 0x7C00 && g == 0x3E0 && b == 0x1F && !a) return Copy(Layout::X1R5G5B5);
    if (bits == 16 && r == 0xF00 && g == 0xF0 && b == 0xF && a == 0xF000) return Copy(Layout::A4R4G4B4);
    if (bits == 16 && r == 0xF00 && g == 0xF0 && b == 0xF && !a) return Copy(Layout::X4R4G4B4);
    return Masks(bits, r, g, b, a);
  }
  if (flags & kAlphaOnly) {
    if (bits == 8 && a == 0xFF) return Copy(Layout::Gray8);
    if (!a) throw ImageError("DDS alpha surface without an alpha mask");
    return Masks(bits, a, a, a, 0, true);
  }
  throw ImageError("DDS pixel format is not supported");
}

// One channel of a masked pixel, widened to 8 bits.
struct Channel {
  int shift = 0;
  uint64_t max = 0;
  explicit Channel(uint32_t mask) {
    if (mask) {
      shift = std::countr_zero(mask);
      max = mask >> shift;
    }
  }
  uint8_t Get(uint32_t v, uint8_t absent) const {
    if (!max) return absent;
    const uint64_t x = (v >> shift) & max;
    return static_cast<uint8_t>((x * 255 + max / 2) / max);
  }
};

struct Rgba {
  uint8_t r, g, b, a;
};

Rgba Expand565(unsigned c) {
  const unsigned r = c >> 11, g = (c >> 5) & 63, b = c & 31;
  return {uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2), 255};
}

// The four colours of a BC1 block; three colours and transparent black when c0 <= c1 (BC1 only).
void ColourBlock(Bytes blk, bool bc1, Rgba out[16]) {
  const unsigned c0 = Le16(blk, 0), c1 = Le16(blk, 2);
  Rgba p[4] = {Expand565(c0), Expand565(c1), {}, {}};
  auto mix = [](uint8_t a, uint8_t b, int wa, int wb, int d) { return uint8_t((a * wa + b * wb) / d); };
  if (c0 > c1 || !bc1) {
    p[2] = {mix(p[0].r, p[1].r, 2, 1, 3), mix(p[0].g, p[1].g, 2, 1, 3), mix(p[0].b, p[1].b, 2, 1, 3), 255};
    p[3] = {mix(p[0].r, p[1].r, 1, 2, 3), mix(p[0].g, p[1].g, 1, 2, 3), mix(p[0].b, p[1].b, 1, 2, 3), 255};
  } else {
    p[2] = {mix(p[0].r, p[1].r, 1, 1, 2), mix(p[0].g, p[1].g, 1, 1, 2), mix(p[0].b, p[1].b, 1, 1, 2), 255};
    p[3] = {0, 0, 0, 0};
  }
  const uint32_t idx = Le32(blk, 4);
  for (int i = 0; i < 16; ++i) out[i] = p[(idx >> (2 * i)) & 3];
}

// An interpolated 8-bit block (BC3 alpha, BC4, each half of BC5).
void ValueBlock(Bytes blk, uint8_t out[16]) {
  const unsigned a0 = blk[0], a1 = blk[1];
  unsigned v[8] = {a0, a1};
  if (a0 > a1) {
    for (unsigned i = 1; i < 7; ++i) v[i + 1] = (a0 * (7 - i) + a1 * i) / 7;
  } else {
    for (unsigned i = 1; i < 5; ++i) v[i + 1] = (a0 * (5 - i) + a1 * i) / 5;
    v[6] = 0;
    v[7] = 255;
  }
  uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= uint64_t(blk[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) out[i] = static_cast<uint8_t>(v[(bits >> (3 * i)) & 7]);
}

DecodedImage DecodeBlocks(const Format& f, int w, int h, Bytes surface) {
  DecodedImage out;
  // Every block-compressed surface loads in one layout, whatever channels its blocks carry.
  const Layout layout = Layout::A8R8G8B8;
  out.Allocate(w, h, layout);
  const int bpp = BytesPerPixel(layout);
  const int block_bytes = (f.kind == Kind::Bc1 || f.kind == Kind::Bc4) ? 8 : 16;
  for (int by = 0; by < (h + 3) / 4; ++by) {
    for (int bx = 0; bx < (w + 3) / 4; ++bx, surface = surface.subspan(block_bytes)) {
      const Bytes src = surface.first(block_bytes);
      Rgba px[16];
      uint8_t v0[16], v1[16];
      uint8_t rgba[16][4];
      uint16_t halves[16][3];
      switch (f.kind) {
        case Kind::Bc1: ColourBlock(src, true, px); break;
        case Kind::Bc2:
          ColourBlock(src.subspan(8), false, px);
          for (int i = 0; i < 16; ++i) px[i].a = static_cast<uint8_t>(((src[i / 2] >> (4 * (i % 2))) & 15) * 17);
          break;
        case Kind::Bc3:
          ColourBlock(src.subspan(8), false, px);
          ValueBlock(src, v0);
          for (int i = 0; i < 16; ++i) px[i].a = v0[i];
          break;
        case Kind::Bc4:
          ValueBlock(src, v0);
          for (int i = 0; i < 16; ++i) px[i] = {v0[i], v0[i], v0[i], 255};
          break;
        case Kind::Bc5:
          ValueBlock(src, v0);
          ValueBlock(src.subspan(8), v1);
          for (int i = 0; i < 16; ++i) px[i] = {v0[i], v1[i], 0, 255};
          break;
        case Kind::Bc7:
          DecodeBc7Block(src.data(), rgba);
          for (int i = 0; i < 16; ++i) px[i] = {rgba[i][0], rgba[i][1], rgba[i][2], rgba[i][3]};
          break;
        case Kind::Bc6h:
          DecodeBc6hBlock(src.data(), f.signed_floats, halves);
          for (int i = 0; i < 16; ++i) {
            px[i] = {FloatToLevel(HalfToFloat(halves[i][0])), FloatToLevel(HalfToFloat(halves[i][1])),
                     FloatToLevel(HalfToFloat(halves[i][2])), 255};
          }
          break;
        default: break;
      }
      for (int i = 0; i < 16; ++i) {
        const int x = bx * 4 + i % 4, y = by * 4 + i / 4;
        if (x >= w || y >= h) continue;
        Rgba c = px[i];
        if (f.premultiplied && c.a) {
          auto un = [&](uint8_t v) { return uint8_t(std::min(255u, (v * 255u + c.a / 2u) / c.a)); };
          c = {un(c.r), un(c.g), un(c.b), c.a};
        }
        uint8_t* d = out.Row(y) + x * bpp;
        d[0] = c.b, d[1] = c.g, d[2] = c.r, d[3] = c.a;
      }
    }
  }
  return out;
}

DecodedImage DecodeMasks(const Format& f, int w, int h, const uint8_t* src) {  // src: w x h pixels
  DecodedImage out;
  const Layout layout = f.luminance ? (f.a ? Layout::A8Gray8 : Layout::Gray8) : (f.a ? Layout::A8R8G8B8 : Layout::R8G8B8);
  out.Allocate(w, h, layout);
  const int in_bytes = f.bits / 8, bpp = BytesPerPixel(layout);
  const Channel r(f.r), g(f.g), b(f.b), a(f.a);
  for (int y = 0; y < h; ++y) {
    uint8_t* d = out.Row(y);
    for (int x = 0; x < w; ++x, src += in_bytes, d += bpp) {
      uint32_t v = 0;
      for (int i = 0; i < in_bytes; ++i) v |= uint32_t(src[i]) << (8 * i);
      if (f.luminance) {
        d[0] = r.Get(v, 0);
        if (f.a) d[1] = a.Get(v, 255);
      } else {
        d[0] = b.Get(v, 0), d[1] = g.Get(v, 0), d[2] = r.Get(v, 0);
        if (f.a) d[3] = a.Get(v, 255);
      }
    }
  }
  return out;
}

}  // namespace

DecodedImage DecodeDds(Bytes data) {
  if (data.size() < 128 || std::memcmp(data.data(), "DDS ", 4) != 0) throw ImageError("not a DDS file");
  const uint32_t height = Le32(data, 12), width = Le32(data, 16);
  constexpr size_t pf = 76;  // the pixel format block
  const uint32_t flags = Le32(data, pf + 4), cc = Le32(data, pf + 8), bits = Le32(data, pf + 12);
  size_t offset = 128;

  Format f;
  if (flags & kFourCC) {
    if (cc == FourCC("DX10")) {
      if (data.size() < 148) throw ImageError("DDS extended header is truncated");
      f = FromDxgi(Le32(data, 128));
      offset = 148;
    } else {
      f = FromFourCC(cc);
    }
  } else {
    if (bits > 32) throw ImageError("DDS surface of " + std::to_string(bits) + " bits per pixel is not supported");
    f = FromMasks(flags, static_cast<int>(bits), Le32(data, pf + 16), Le32(data, pf + 20), Le32(data, pf + 24),
                  Le32(data, pf + 28));
  }

  CheckImageSize(width, height, 4);
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  uint64_t bytes;
  if (f.kind == Kind::Copy || f.kind == Kind::Masks) {
    const int bpp = f.kind == Kind::Copy ? BytesPerPixel(f.layout) : f.bits / 8;
    bytes = uint64_t(w) * h * bpp;
  } else {
    const int block_bytes = (f.kind == Kind::Bc1 || f.kind == Kind::Bc4) ? 8 : 16;
    bytes = uint64_t((w + 3) / 4) * ((h + 3) / 4) * block_bytes;
  }
  if (bytes > data.size() - offset) throw ImageError("DDS file is truncated");
  const Bytes surface = data.subspan(offset, bytes);
  const uint8_t* src = surface.data();

  if (f.kind == Kind::Masks) return DecodeMasks(f, w, h, src);
  if (f.kind != Kind::Copy) return DecodeBlocks(f, w, h, surface);
  DecodedImage out;
  out.Allocate(w, h, f.layout);
  std::memcpy(out.pixels.data(), src, out.pixels.size());
  return out;
}

}  // namespace ravlo
