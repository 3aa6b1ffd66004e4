// Photo CD image packs: the uncompressed Base image (768 x 512) at sector 96, stored as 4:2:0 PhotoYCC in
// groups of two luma rows, one C1 row and one C2 row, turned as the attribute byte of the image pack says.
//
// Colour: the exact inverse of the PhotoYCC encoding, so that reference white (luma 182) is 255 and an
// ordinary photograph keeps its brightness; the over-white highlights that the film holds (up to luma
// 255) are clipped. Chroma is upsampled by averaging neighbouring samples, each sample sitting at the
// top-left pixel of its 2 x 2 block.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/Decoders.h"

namespace ravlo {

namespace {

constexpr int kWidth = 768, kHeight = 512;
constexpr size_t kBaseOffset = 96 * 2048;                    // sector 96
constexpr size_t kGroupBytes = 2 * kWidth + kWidth;          // two luma rows, a C1 and a C2 row of 384
constexpr size_t kBaseBytes = kGroupBytes * (kHeight / 2);
constexpr size_t kAttributeByte = 0xE02;                     // in the image component attributes

// The three colour terms of PhotoYCC, per 8-bit sample: R = Y + C2r, G = Y + C1g + C2g, B = Y + C1b.
struct YccTables {
  double y[256], c2r[256], c1g[256], c2g[256], c1b[256];
  YccTables() {
    for (int i = 0; i < 256; ++i) {
      y[i] = 1.402 * i;
      c2r[i] = 1.880 * (i - 137);
      c1g[i] = -0.4441 * (i - 156);
      c2g[i] = -0.9569 * (i - 137);
      c1b[i] = 2.289 * (i - 156);
    }
  }
};

uint8_t Clip(double v) { return static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

}  // namespace

DecodedImage DecodePcd(Bytes data) {
  if (data.size() < 0x800 + 8 || std::memcmp(data.data() + 0x800, "PCD_", 4) != 0)
    throw ImageError("not a Photo CD image pack");
  if (data.size() < kBaseOffset + kBaseBytes) throw ImageError("Photo CD file is truncated");
  const int orientation = data[kAttributeByte] & 3;
  static const YccTables t;

  // Chroma planes of 384 x 256, upsampled to full size: even positions copy a sample, odd ones average
  // their neighbours; the last column and row repeat the last sample.
  const uint8_t* base = data.data() + kBaseOffset;
  auto luma = [&](int x, int y) { return base[(y / 2) * kGroupBytes + (y % 2) * kWidth + x]; };
  auto c1 = [&](int cx, int cy) { return unsigned(base[cy * kGroupBytes + 2 * kWidth + cx]); };
  auto c2 = [&](int cx, int cy) { return unsigned(base[cy * kGroupBytes + 2 * kWidth + kWidth / 2 + cx]); };
  auto upsample = [](auto plane, int x, int y) -> uint8_t {
    const int cx = x / 2, cy = y / 2;
    const int nx = std::min(cx + 1, kWidth / 2 - 1), ny = std::min(cy + 1, kHeight / 2 - 1);
    const bool odd_x = x % 2, odd_y = y % 2;
    if (!odd_x && !odd_y) return static_cast<uint8_t>(plane(cx, cy));
    if (odd_x && !odd_y) return static_cast<uint8_t>((plane(cx, cy) + plane(nx, cy) + 1) >> 1);
    if (!odd_x) return static_cast<uint8_t>((plane(cx, cy) + plane(cx, ny) + 1) >> 1);
    return static_cast<uint8_t>((plane(cx, cy) + plane(nx, cy) + plane(cx, ny) + plane(nx, ny) + 2) >> 2);
  };

  const bool quarter = orientation == 1 || orientation == 3;
  DecodedImage out;
  out.Allocate(quarter ? kHeight : kWidth, quarter ? kWidth : kHeight, Layout::R8G8B8);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t l = luma(x, y), b_diff = upsample(c1, x, y), r_diff = upsample(c2, x, y);
      // Where the stored pixel (x, y) lands: 1 turns the picture a quarter counter-clockwise, 2 a half,
      // 3 a quarter clockwise.
      int ox = x, oy = y;
      switch (orientation) {
        case 1: ox = y, oy = kWidth - 1 - x; break;
        case 2: ox = kWidth - 1 - x, oy = kHeight - 1 - y; break;
        case 3: ox = kHeight - 1 - y, oy = x; break;
        default: break;
      }
      uint8_t* p = out.Row(oy) + 3 * ox;
      p[0] = Clip(t.y[l] + t.c1b[b_diff]);
      p[1] = Clip(t.y[l] + t.c1g[b_diff] + t.c2g[r_diff]);
      p[2] = Clip(t.y[l] + t.c2r[r_diff]);
    }
  }
  return out;
}

}  // namespace ravlo
