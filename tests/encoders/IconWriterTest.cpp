/*
 * Runs 32x32 bitmaps through EncodeIcon and checks the bytes, the refusals and the pixels that
 * Pillow and winicontopam read back. The expected file is a 22-byte directory, a 40-byte header, a
 * palette at 62, colour indices and a 128-byte mask. Indices and mask start at 126 and 638 in a
 * 4-bit file, at 1086 and 2110 in an 8-bit one. Pure white pixels are stored as black and marked
 * in the mask.
 */
#include <gtest/gtest.h>

#include "WriterTestKit.h"
#include "encoders/Writers.h"

namespace ravlo {
namespace {

using test::LE16;
using test::LE32;

TBitmap Filled(TColor c, PixelFormat pf = PixelFormat::pf24bit) {
  TBitmap bmp(32, 32, pf);
  bmp.Fill(c);
  return bmp;
}

std::vector<uint8_t> Entry(uint8_t r, uint8_t g, uint8_t b) { return {b, g, r, 0}; }

// Palette entry i of an icon file (the palette starts at 62).
std::vector<uint8_t> EntryOf(const FileBytes& f, size_t i) { return test::Slice(f, 62 + 4 * i, 4); }

// The sizes are 62 + 64 + 512 + 128 = 766 for 4 bits and 62 + 1024 + 1024 + 128 = 2238 for 8 bits.
// The field reads below need the size asserted first.
void ExpectHeader(const FileBytes& f, bool four_bit) {
  ASSERT_EQ(f.size(), four_bit ? 766u : 2238u);
  const std::vector<uint32_t> dir = {LE16(f, 0), LE16(f, 2), LE16(f, 4), f[6], f[7], f[8], f[9],
                                     LE16(f, 10), LE16(f, 12), LE32(f, 14), LE32(f, 18)};
  // The colour count is a single byte, so 256 is written as 0. The data sizes 744 and 2216 are the
  // file size less the 22 directory bytes.
  EXPECT_EQ(dir, (std::vector<uint32_t>{0, 1, 1, 32, 32, four_bit ? 16u : 0u, 0, 0, 0, four_bit ? 744u : 2216u, 22}));
  const std::vector<uint32_t> info = {LE32(f, 22), LE32(f, 26), LE32(f, 30), LE16(f, 34), LE16(f, 36),
                                      LE32(f, 38), LE32(f, 42), LE32(f, 46), LE32(f, 50), LE32(f, 54), LE32(f, 58)};
  // The height is 64 because colour and mask rows are counted together; the image size likewise
  // covers both, as in 512 + 128 = 640.
  EXPECT_EQ(info, (std::vector<uint32_t>{40, 32, 64, 1, four_bit ? 4u : 8u, 0, four_bit ? 640u : 1152u, 0, 0,
                                         four_bit ? 16u : 256u, 0}));
}

// An empty vector passes too, so callers rely on ExpectHeader having checked the file size.
bool AllBytes(const std::vector<uint8_t>& v, uint8_t value) {
  return std::all_of(v.begin(), v.end(), [&](uint8_t b) { return b == value; });
}

TEST(IconWriter, OneColourAndAllWhiteImages) {
  struct Case {
    const char* name;
    TColor colour;
    std::vector<uint8_t> first_entry;
    uint8_t mask_byte;
  };
  // A set mask bit keeps the background, and the stored colour is then XORed onto it, so a
  // transparent pixel must be black to leave it unchanged. One level off white, as in 255, 255,
  // 254, is already opaque.
  const std::vector<Case> cases = {
      {"one colour", MakeColor(10, 20, 30), Entry(10, 20, 30), 0x00},
      {"all white: transparent, stored black", MakeColor(255, 255, 255), Entry(0, 0, 0), 0xFF},
      {"near white stays opaque", MakeColor(255, 255, 254), Entry(255, 255, 254), 0x00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileBytes f = EncodeIcon(Filled(c.colour));
    ExpectHeader(f, true);
    EXPECT_EQ(EntryOf(f, 0), c.first_entry);
    for (size_t i = 1; i < 16; ++i) EXPECT_EQ(EntryOf(f, i), Entry(255, 255, 255)) << i;
    EXPECT_TRUE(AllBytes(test::Slice(f, 126, 512), 0)) << "every pixel has index 0";
    EXPECT_TRUE(AllBytes(test::Slice(f, 638, 128), c.mask_byte));
  }
}

TEST(IconWriter, TenColoursGiveAFourBitIconInScanOrder) {
  // An 8-bit ("256 colours") image of ten halftone colours, laid out so that the bottom row meets them
  // in the order 0..9.
  const uint8_t picks[10] = {1, 2, 3, 4, 5, 6, 40, 80, 120, 160};
  TBitmap bmp(32, 32, PixelFormat::pf8bit);
  // On the bottom row, y = 31, this is x % 10, so the first ten pixels meet 0..9. Each row above
  // starts one colour further on.
  auto pick = [](int x, int y) { return (x + 31 - y) % 10; };
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) bmp.ScanLine(y)[x] = picks[pick(x, y)];
  const FileBytes f = EncodeIcon(bmp);
  ExpectHeader(f, true);
  const Palette& halftone = HalftonePalette();
  for (size_t i = 0; i < 10; ++i) {
    const ravlo::PaletteEntry& e = halftone[picks[i]];
    EXPECT_EQ(EntryOf(f, i), Entry(e.r, e.g, e.b)) << i;
  }
  for (size_t i = 10; i < 16; ++i) EXPECT_EQ(EntryOf(f, i), Entry(255, 255, 255)) << i;
  std::vector<uint8_t> bits;
  // The left pixel takes the high four bits, so the bottom row begins 0x01, 0x23. Its 16 bytes
  // need no padding.
  for (int y = 31; y >= 0; --y)
    for (int x = 0; x < 32; x += 2) bits.push_back(static_cast<uint8_t>(pick(x, y) << 4 | pick(x + 1, y)));
  EXPECT_EQ(test::Slice(f, 126, 512), bits);
}

TEST(IconWriter, SixteenSystemColoursWithWhiteGiveAnEightBitIcon) {
  TBitmap bmp(32, 32, PixelFormat::pf4bit);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; x += 2) bmp.ScanLine(y)[x / 2] = static_cast<uint8_t>((x / 2 % 16) << 4 | (x / 2 % 16));
  const FileBytes f = EncodeIcon(bmp);
  // White counts towards the depth: 16 distinct colours are expected to give 8 bits, although just
  // 15 palette entries are filled.
  ExpectHeader(f, false);
  // White (entry 15 of the system palette) is left out; the 15 others come in scan order.
  const Palette& system = SystemPalette16();
  for (size_t i = 0; i < 15; ++i) EXPECT_EQ(EntryOf(f, i), Entry(system[i].r, system[i].g, system[i].b)) << i;
  for (size_t i = 15; i < 256; ++i) EXPECT_EQ(EntryOf(f, i), Entry(255, 255, 255)) << i;
  // Each row: pixel pairs 0..15 by colour; the white pair at x = 30, 31 is index 0 (black) and masked.
  std::vector<uint8_t> row(32);
  for (int x = 0; x < 32; ++x) row[x] = static_cast<uint8_t>(x / 2 == 15 ? 0 : x / 2);
  for (int r = 0; r < 32; ++r) EXPECT_EQ(test::Slice(f, 1086 + 32 * r, 32), row) << r;
  // Pixels 30 and 31 are the two lowest bits of the row's fourth byte.
  for (int r = 0; r < 32; ++r) EXPECT_EQ(test::Slice(f, 2110 + 4 * r, 4), std::vector<uint8_t>({0, 0, 0, 0x03})) << r;
}

TEST(IconWriter, MaskRowsGoBottomUpWithTheLeftPixelInTheTopBit) {
  TBitmap bmp = Filled(MakeColor(0, 0, 0));
  bmp.SetPixel(0, 31, MakeColor(255, 255, 255));  // bottom row, first pixel
  bmp.SetPixel(9, 30, MakeColor(255, 255, 255));  // second row from the bottom, tenth pixel
  const FileBytes f = EncodeIcon(bmp);
  std::vector<uint8_t> mask(128, 0);
  // Mask rows take 4 bytes. Pixel 9 of the second row falls in byte 4 + 9 / 8 = 5, at bit 0x80 >>
  // 1 = 0x40.
  mask[0] = 0x80;
  mask[5] = 0x40;
  EXPECT_EQ(test::Slice(f, 638, 128), mask);
}

TEST(IconWriter, RefusesWrongSizesAndTooManyColours) {
  TBitmap many(32, 32, PixelFormat::pf24bit);
  for (int i = 0; i < 1024; ++i) many.SetPixel(i % 32, i / 32, MakeColor(uint8_t(i), uint8_t(i >> 8), 7));
  TBitmap just_256 = many;
  // Repeating the first 256 colours over the remaining pixels leaves exactly 256, the largest
  // count that is still accepted.
  for (int i = 256; i < 1024; ++i) just_256.SetPixel(i % 32, i / 32, MakeColor(uint8_t(i % 256), 0, 7));
  EXPECT_EQ(EncodeIcon(just_256).size(), 2238u);
  const std::vector<std::pair<TBitmap, std::string>> cases = {
      {TBitmap(33, 32, PixelFormat::pf8bit), "Исходный рисунок не 32х32"},
      {TBitmap(32, 31, PixelFormat::pf24bit), "Исходный рисунок не 32х32"},
      {TBitmap(), "Исходный рисунок не 32х32"},
      {many, "Ваш рисунок имеет более 256 цветов"},
  };
  // The message is compared in full, so its wording is part of the contract. An exception of
  // another type escapes the handler and fails the test.
  for (const auto& [bmp, message] : cases) {
    try {
      EncodeIcon(bmp);
      ADD_FAILURE() << "no refusal: " << message;
    } catch (const WriterRefusal& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

TEST(IconWriter, ReadersSeeThePixelsAndTheMask) {
  TBitmap photo8 = test::PhotoBitmap(32, 32);
  photo8.SetPixelFormat(PixelFormat::pf8bit);
  TBitmap photo4 = test::PhotoBitmap(32, 32);
  photo4.SetPixelFormat(PixelFormat::pf4bit);
  TBitmap ten = photo8;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ten.ScanLine(y)[x] = static_cast<uint8_t>(((x * y) % 10) * 20);
  // Both factors are odd, so positions repeat after 32 steps and 32 distinct pixels turn white.
  // With them, ten has at most 11 colours and still fits 4 bits. This must come before images
  // copies the bitmaps.
  for (TBitmap* bmp : {&photo8, &ten})
    for (int i = 0; i < 40; ++i) bmp->SetPixel((i * 7) % 32, (i * 13) % 32, MakeColor(255, 255, 255));
  struct Image {
    std::string name;
    TBitmap bitmap;
    size_t file_size;  // the depth the writer must have chosen
  };
  const std::vector<Image> images = {{"photo 256", photo8, 2238}, {"photo 16", photo4, 766}, {"ten", ten, 766}};
  test::TempDir tmp;
  std::vector<std::filesystem::path> files;
  for (size_t i = 0; i < images.size(); ++i) {
    files.push_back(tmp / ("icon" + std::to_string(i) + ".ico"));
    const FileBytes f = EncodeIcon(images[i].bitmap);
    EXPECT_EQ(f.size(), images[i].file_size) << images[i].name;
    test::WriteFile(files.back(), f);
  }
  const std::vector<test::Raster> pillow = test::DecodeAllWithPillow(files, true);
  for (size_t i = 0; i < images.size(); ++i) {
    const TBitmap& bmp = images[i].bitmap;
    for (const auto& [reader, got] : {std::pair<std::string, test::Raster>{"Pillow", pillow[i]},
                                      {"winicontopam", test::DecodeWithNetpbm("winicontopam", files[i])}}) {
      SCOPED_TRACE(reader + ", " + images[i].name);
      ASSERT_EQ(got.width, 32);
      ASSERT_EQ(got.height, 32);
      ASSERT_EQ(got.channels, 4);
      int mismatches = 0;
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          const TColor c = bmp.GetPixel(x, y);
          const bool white = c == MakeColor(255, 255, 255);
          const uint8_t* p = &got.pixels[4 * (32 * y + x)];
          // White comes back as four zeros, stored black with alpha 0 from the mask; other pixels
          // must match exactly with alpha 255.
          const std::vector<uint8_t> want = white ? std::vector<uint8_t>{0, 0, 0, 0}
                                                  : std::vector<uint8_t>{ColorR(c), ColorG(c), ColorB(c), 255};
          if (std::vector<uint8_t>(p, p + 4) != want) ++mismatches;
        }
      // Counting gives one failure per reader and image instead of up to 1024.
      EXPECT_EQ(mismatches, 0);
    }
  }
}

}  // namespace
}  // namespace ravlo
