/*
 * Encodes small bitmaps as TGA in memory and checks the bytes: an 18-byte header, a 768-byte
 * colour map for indexed images, then raw rows or run-length packets. Pixel data therefore starts
 * at byte 18, or at 786 after a map, and the slices rely on that. The last test writes files and
 * lets outside readers decode them, which would also expose a misunderstanding of the format
 * shared by the encoder and the byte checks.
 */
#include <gtest/gtest.h>

#include "WriterTestKit.h"
#include "encoders/Writers.h"
#include "platform/Limits.h"

namespace ravlo {
namespace {

using test::LE16;

TEST(TgaWriter, HeaderFollowsTheLayout) {
  struct Case {
    PixelFormat pf;
    bool rle;
    uint8_t map_type, image_type, map_entry_bits, depth, descriptor;
  };
  // Formats of up to 8 bits become 8-bit indexes with a map, 15-bit pixels take 16 bits and 16-bit
  // ones are widened to 24. Packing adds 8 to the image type. Descriptor bit 0x20 puts the first
  // row at the top; the low bits count alpha bits, 1 or 8.
  const std::vector<Case> cases = {
      {PixelFormat::pf8bit, false, 1, 1, 24, 8, 0x20},   {PixelFormat::pf8bit, true, 1, 9, 24, 8, 0x20},
      {PixelFormat::pf4bit, true, 1, 9, 24, 8, 0x20},    {PixelFormat::pf1bit, false, 1, 1, 24, 8, 0x20},
      {PixelFormat::pf15bit, false, 0, 2, 0, 16, 0x21},  {PixelFormat::pf15bit, true, 0, 10, 0, 16, 0x21},
      {PixelFormat::pf16bit, false, 0, 2, 0, 24, 0x20},  {PixelFormat::pf24bit, false, 0, 2, 0, 24, 0x20},
      {PixelFormat::pf24bit, true, 0, 10, 0, 24, 0x20},  {PixelFormat::pf32bit, false, 0, 2, 0, 32, 0x28},
      {PixelFormat::pf32bit, true, 0, 10, 0, 32, 0x28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << BitsPerPixel(c.pf) << " bits, rle " << c.rle);
    const TBitmap bmp = test::RandomBitmap(300, 2, c.pf, 3);
    const FileBytes f = EncodeTga(bmp, c.rle);
    ASSERT_GE(f.size(), 18u);
    EXPECT_EQ(f[0], 0);
    EXPECT_EQ(f[1], c.map_type);
    EXPECT_EQ(f[2], c.image_type);
    EXPECT_EQ(LE16(f, 3), 0u);
    EXPECT_EQ(LE16(f, 5), c.map_type ? 256u : 0u);
    EXPECT_EQ(f[7], c.map_entry_bits);
    EXPECT_EQ(LE16(f, 8), 0u);
    EXPECT_EQ(LE16(f, 10), 0u);
    EXPECT_EQ(LE16(f, 12), 300u);
    EXPECT_EQ(LE16(f, 14), 2u);
    EXPECT_EQ(f[16], c.depth);
    EXPECT_EQ(f[17], c.descriptor);
    // A raw 24-bit file has 18 + 300 * 2 * 3 = 1818 bytes, an 8-bit one 786 + 600 = 1386. Packed
    // sizes depend on the pixels, so only raw ones are checked.
    const size_t data_at = 18 + (c.map_type ? 768 : 0);
    if (!c.rle) {
      EXPECT_EQ(f.size(), data_at + 300 * 2 * (c.depth / 8));
    }
  }
}

TEST(TgaWriter, ColourMapIsThePaletteThenBlack) {
  TBitmap bmp(1, 1, PixelFormat::pf8bit);
  bmp.Colors() = {{10, 20, 30}, {40, 50, 60}};
  const FileBytes f = EncodeTga(bmp, false);
  ASSERT_EQ(f.size(), 18u + 768 + 1);
  std::vector<uint8_t> map(768, 0);
  // Entries are stored blue first, so {10, 20, 30} becomes 30, 20, 10; the 254 entries the palette
  // lacks stay zero.
  const uint8_t head[] = {30, 20, 10, 60, 50, 40};
  std::copy(head, head + 6, map.begin());
  EXPECT_EQ(test::Slice(f, 18, 768), map);
}

TEST(TgaWriter, RawRowsFromTheTopWithoutPadding) {
  // 32-bit pixels keep their fourth byte as alpha.
  const TBitmap bmp = test::RandomBitmap(3, 2, PixelFormat::pf32bit, 5);
  const FileBytes f = EncodeTga(bmp, false);
  std::vector<uint8_t> rows(bmp.ScanLine(0), bmp.ScanLine(0) + 12);
  rows.insert(rows.end(), bmp.ScanLine(1), bmp.ScanLine(1) + 12);
  EXPECT_EQ(test::Slice(f, 18, f.size() - 18), rows);
}

std::vector<uint8_t> Packet(uint8_t header, std::vector<uint8_t> pixels) {
  pixels.insert(pixels.begin(), header);
  return pixels;
}

TEST(TgaWriter, RunLengthPacketsOfOneRow) {
  std::vector<uint8_t> different(130);
  for (int i = 0; i < 130; ++i) different[i] = static_cast<uint8_t>(i);
  struct Case {
    const char* name;
    std::vector<uint8_t> row, packets;
  };
  // A packet header holds the pixel count minus one, plus 0x80 for a repeated pixel. 300 equal
  // pixels therefore split into 128 + 128 + 44, and the last header is 0x80 + 43 = 0xAB.
  const std::vector<Case> cases = {
      {"300 equal", std::vector<uint8_t>(300, 0x11), {0xFF, 0x11, 0xFF, 0x11, 0xAB, 0x11}},
      {"5 different", {1, 2, 3, 4, 5}, {4, 1, 2, 3, 4, 5}},
      {"A A B C D D", {7, 7, 8, 9, 10, 10}, {0x81, 7, 1, 8, 9, 0x81, 10}},
      {"one pixel", {42}, {0, 42}},
      {"130 different", different,
       test::Concat({Packet(127, std::vector<uint8_t>(different.begin(), different.begin() + 128)), {1, 128, 129}})},
      {"raw up to the first equal pair", {1, 2, 2, 2, 3}, {0, 1, 0x82, 2, 0, 3}},
  };
  for (const auto& c : cases) {
    const FileBytes f = EncodeTga(test::IndexRow(c.row), true);
    EXPECT_EQ(test::Slice(f, 18 + 768, f.size() - 18 - 768), c.packets) << c.name;
  }
}

TEST(TgaWriter, RunLengthComparesWholePixelsAndStopsAtRowEnds) {
  TBitmap bmp(3, 2, PixelFormat::pf24bit);
  bmp.Fill(MakeColor(1, 2, 3));
  // Differs from its neighbours in the blue byte only. Row 0 becomes a run of two and one literal
  // pixel, row 1 a run of three.
  bmp.SetPixel(2, 0, MakeColor(1, 2, 4));
  const FileBytes f = EncodeTga(bmp, true);
  EXPECT_EQ(test::Slice(f, 18, f.size() - 18),
            test::Concat({{0x81, 3, 2, 1}, {0, 4, 2, 1}, {0x82, 3, 2, 1}}));
}

TEST(TgaWriter, RefusesSizesTheHeaderCannotHold) {
  EXPECT_THROW(EncodeTga(TBitmap(4, 0, PixelFormat::pf24bit), false), ImageError);
  const ImageLimits saved = CurrentLimits();
  // The raised limit lets a 65536-wide bitmap exist, so that the encoder is what refuses it: the
  // 16-bit width field ends at 65535. The saved limits go back before the last check.
  CurrentLimits().max_side = 70000;
  const TBitmap wide(65536, 1, PixelFormat::pf8bit);
  EXPECT_THROW(EncodeTga(wide, true), ImageError);
  CurrentLimits() = saved;
  EXPECT_NO_THROW(EncodeTga(TBitmap(30000, 1, PixelFormat::pf8bit), true));
}

TEST(TgaWriter, ReadersSeeThePixels) {
  TBitmap photo8 = test::PhotoBitmap(67, 41);
  photo8.SetPixelFormat(PixelFormat::pf8bit);
  TBitmap photo15 = test::PhotoBitmap(67, 41);
  photo15.SetPixelFormat(PixelFormat::pf15bit);
  TBitmap flat32 = test::PhotoBitmap(67, 41);
  flat32.SetPixelFormat(PixelFormat::pf32bit);
  const std::vector<std::pair<std::string, TBitmap>> images = {
      {"photo 24", test::PhotoBitmap(67, 41)},
      {"photo 8", photo8},
      {"photo 15", photo15},
      {"photo 32", flat32},
      {"random 24", test::RandomBitmap(31, 9, PixelFormat::pf24bit, 1)},
      {"random 16", test::RandomBitmap(13, 7, PixelFormat::pf16bit, 3)},
      {"random 15", test::RandomBitmap(13, 7, PixelFormat::pf15bit, 4)},
      {"random 8", test::RandomBitmap(301, 5, PixelFormat::pf8bit, 5)},
      {"random 4", test::RandomBitmap(29, 6, PixelFormat::pf4bit, 6)},
      {"random 1", test::RandomBitmap(33, 6, PixelFormat::pf1bit, 7)},
  };
  test::TempDir tmp;
  std::vector<std::filesystem::path> files;
  std::vector<const std::pair<std::string, TBitmap>*> written;
  for (bool rle : {false, true})
    for (size_t i = 0; i < images.size(); ++i) {
      files.push_back(tmp / ("image" + std::to_string(files.size()) + ".tga"));
      test::WriteFile(files.back(), EncodeTga(images[i].second, rle));
      // Keeps written[i] in step with files[i]: raw files come first, then the same images packed.
      // The pointers hold because images is never resized.
      written.push_back(&images[i]);
    }
  const std::vector<test::Raster> pillow = test::DecodeAllWithPillow(files, false);
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& [name, bmp] = *written[i];
    const std::string what = name + (i >= images.size() ? ", RLE" : ", raw");
    test::ExpectPixelsOf(bmp, pillow[i], "Pillow, " + what);
    test::ExpectPixelsOf(bmp, test::DecodeWithNetpbm("tgatoppm", files[i]), "tgatoppm, " + what);
  }
  // Index images.size() + 1 is the second image of the packed half, photo 8.
  test::ExpectPixelsOf(images[1].second, test::DecodeWithImageMagick(files[images.size() + 1]),
                       "ImageMagick, photo 8, RLE");
}

}  // namespace
}  // namespace ravlo
