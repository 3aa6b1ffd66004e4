// The icon writer: one 32 x 32 image with its own palette and an AND mask. Pure white becomes transparent
// (stored black, mask bit set); fewer than 15 colours give a 4-bit icon, more an 8-bit one.
#include <array>
#include <vector>

#include "encoders/ByteSink.h"
#include "encoders/Writers.h"

namespace ravlo {

namespace {

constexpr int kSide = 32;
constexpr int kPixels = kSide * kSide;
constexpr TColor kWhite = MakeColor(255, 255, 255);
constexpr TColor kBlack = MakeColor(0, 0, 0);

}  // namespace

FileBytes EncodeIcon(const TBitmap& bitmap) {
  if (bitmap.Height() != kSide || bitmap.Width() != kSide) throw WriterRefusal("Исходный рисунок не 32х32");

  // Colours and mask in scan order: the bottom row first, each row from the left.
  std::array<TColor, kPixels> colours;
  std::array<uint8_t, kPixels / 8> mask{};
  std::vector<uint8_t> bgr(3 * kSide);
  int n = 0;
  for (int y = kSide - 1; y >= 0; --y) {
    bitmap.ReadRowBGR(y, bgr.data());
    for (int x = 0; x < kSide; ++x, ++n) {
      const TColor c = MakeColor(bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]);
      if (c == kWhite) {
        colours[n] = kBlack;
        mask[n / 8] |= static_cast<uint8_t>(0x80 >> (n % 8));
      } else {
        colours[n] = c;
      }
    }
  }

  // The palette in order of first appearance; its free entries stay white.
  std::array<TColor, 256> palette;
  palette.fill(kWhite);
  int used = 0;
  std::array<uint8_t, kPixels> index;
  for (int i = 0; i < kPixels; ++i) {
    int k = 0;
    while (k < 256 && palette[k] != colours[i]) ++k;
    if (k == 256) {
      if (used == 256) throw WriterRefusal("Ваш рисунок имеет более 256 цветов");
      k = used++;
      palette[k] = colours[i];
    }
    index[i] = static_cast<uint8_t>(k);
  }

  const bool four_bit = used < 15;
  const uint32_t entries = four_bit ? 16 : 256;
  const uint32_t bits_size = four_bit ? kPixels / 2 : kPixels;
  const uint32_t image_size = bits_size + kPixels / 8;
  const uint32_t resource_size = 40 + 4 * entries + image_size;

  FileBytes out;
  out.reserve(22 + resource_size);
  PutLE16(out, 0);
  PutLE16(out, 1);  // icon
  PutLE16(out, 1);  // one image
  out.push_back(kSide);
  out.push_back(kSide);
  out.push_back(four_bit ? 16 : 0);
  out.push_back(0);
  PutLE16(out, 0);  // planes
  PutLE16(out, 0);  // bit count
  PutLE32(out, resource_size);
  PutLE32(out, 22);

  PutLE32(out, 40);
  PutLE32(out, kSide);
  PutLE32(out, 2 * kSide);  // colour bits and mask
  PutLE16(out, 1);
  PutLE16(out, four_bit ? 4 : 8);
  PutLE32(out, 0);
  PutLE32(out, image_size);
  PutLE32(out, 0);
  PutLE32(out, 0);
  PutLE32(out, entries);
  PutLE32(out, 0);
  for (uint32_t k = 0; k < entries; ++k) {
    out.push_back(ColorB(palette[k]));
    out.push_back(ColorG(palette[k]));
    out.push_back(ColorR(palette[k]));
    out.push_back(0);
  }
  if (four_bit) {
    for (int i = 0; i < kPixels; i += 2) out.push_back(static_cast<uint8_t>(index[i] << 4 | index[i + 1]));
  } else {
    out.insert(out.end(), index.begin(), index.end());
  }
  out.insert(out.end(), mask.begin(), mask.end());
  return out;
}

}  // namespace ravlo
