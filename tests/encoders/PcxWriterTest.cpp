/*
 * Checks the PCX encoder from two sides: exact bytes for small bitmaps that can be worked out by
 * hand, and whole pictures read back by outside programs. The byte tests cut a file into a
 * 128-byte header, the coded plane lines, and a 769-byte tail of the marker 0x0C and 256 palette
 * colours. The mode passed with the bitmap picks the layout: bit planes for 1 and 2, palette
 * indexes for 3, three colour planes for 4.
 */
#include <gtest/gtest.h>

#include "WriterTestKit.h"
#include "encoders/Writers.h"
#include "platform/Limits.h"

namespace ravlo {
namespace {

using test::LE16;

TEST(PcxWriter, ThreePixelRowInThreePlanes) {
  TBitmap bmp(3, 1, PixelFormat::pf24bit);
  bmp.SetPixel(0, 0, MakeColor(255, 0, 0));
  bmp.SetPixel(1, 0, MakeColor(255, 0, 0));
  bmp.SetPixel(2, 0, MakeColor(0, 0, 255));
  const FileBytes f = EncodePcx(bmp, 4);
  ASSERT_EQ(f.size(), 128u + 9 + 769);
  std::vector<uint8_t> header(128, 0);
  // The corner fields hold the last coordinates, so width 3 gives 2 at offset 8 and height 1 gives
  // 0 at offset 10; offsets 12 and 14 hold the full sizes.
  const uint8_t head[] = {10, 5, 1, 8, 0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 1, 0};
  std::copy(head, head + 16, header.begin());
  header[65] = 3;  // planes
  header[66] = 3;  // bytes per line
  header[68] = 1;  // palette type
  EXPECT_EQ(test::Slice(f, 0, 128), header);
  // The red plane FF FF 00 becomes C2 FF 00, the green 00 00 00 becomes C3 00, the blue 00 00 FF
  // becomes C2 00 C1 FF. The last FF needs the count C1, because a bare byte from 0xC0 up would be
  // read as a count.
  EXPECT_EQ(test::Slice(f, 128, 9), std::vector<uint8_t>({0xC2, 0xFF, 0x00, 0xC3, 0x00, 0xC2, 0x00, 0xC1, 0xFF}));
  std::vector<uint8_t> tail(769, 0);
  tail[0] = 0x0C;
  EXPECT_EQ(test::Slice(f, 137, 769), tail);
}

TEST(PcxWriter, HeaderSizesFollowTheModeAndKeepOddWidths) {
  struct Case {
    PixelFormat pf;
    int mode, width, height;
    uint8_t bits, planes;
    uint32_t bytes_per_line;
  };
  // Bytes per line counts one plane: 9 pixels at one bit take 2 bytes, 17 take 3, and a width of 5
  // at 8 bits stays 5 instead of being rounded up to even.
  const std::vector<Case> cases = {
      {PixelFormat::pf24bit, 4, 5, 2, 8, 3, 5},   {PixelFormat::pf24bit, 4, 640, 480, 8, 3, 640},
      {PixelFormat::pf8bit, 3, 5, 2, 8, 1, 5},    {PixelFormat::pf4bit, 2, 9, 2, 1, 4, 2},
      {PixelFormat::pf1bit, 1, 17, 3, 1, 1, 3},   {PixelFormat::pf32bit, 4, 7, 1, 8, 3, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", width " << c.width);
    const FileBytes f = EncodePcx(TBitmap(c.width, c.height, c.pf), c.mode);
    EXPECT_EQ(f[3], c.bits);
    EXPECT_EQ(LE16(f, 8), uint32_t(c.width - 1));
    EXPECT_EQ(LE16(f, 10), uint32_t(c.height - 1));
    EXPECT_EQ(LE16(f, 12), uint32_t(c.width));
    EXPECT_EQ(LE16(f, 14), uint32_t(c.height));
    EXPECT_EQ(f[65], c.planes);
    EXPECT_EQ(LE16(f, 66), c.bytes_per_line);
    EXPECT_EQ(f[f.size() - 769], 0x0C);
  }
}

TEST(PcxWriter, PlaneLineRuns) {
  struct Case {
    const char* name;
    std::vector<uint8_t> line, coded;
  };
  // A count byte is 0xC0 plus at most 63, so 100 splits into 63 and 37 (0xFF, 0xE5), and 64 into
  // 63 and one left over, written bare since 0x21 is below 0xC0.
  const std::vector<Case> cases = {
      {"run of 100", std::vector<uint8_t>(100, 0x21), {0xFF, 0x21, 0xE5, 0x21}},
      {"run of 64 leaves a single byte", std::vector<uint8_t>(64, 0x21), {0xFF, 0x21, 0x21}},
      {"single bytes below and from 0xC0", {0xBF, 0xC0, 0xFF, 0x00}, {0xBF, 0xC1, 0xC0, 0xC1, 0xFF, 0x00}},
      {"pair of 0xC5", {0xC5, 0xC5}, {0xC2, 0xC5}},
  };
  // Mode 3 stores the palette indexes of an 8-bit row as its only plane line.
  for (const auto& c : cases) {
    const FileBytes f = EncodePcx(test::IndexRow(c.line), 3);
    EXPECT_EQ(test::Slice(f, 128, f.size() - 128 - 769), c.coded) << c.name;
  }
}

TEST(PcxWriter, RunsStopAtTheEndOfEachPlaneLine) {
  TBitmap bmp(2, 2, PixelFormat::pf24bit);
  bmp.Fill(MakeColor(7, 7, 7));
  const FileBytes f = EncodePcx(bmp, 4);
  // All twelve bytes are equal and would fit one run, 0xCC 7; six separate pairs show that the
  // coder starts afresh for each plane of each row.
  EXPECT_EQ(test::Slice(f, 128, f.size() - 128 - 769), test::Concat({{0xC2, 7, 0xC2, 7, 0xC2, 7}, {0xC2, 7, 0xC2, 7, 0xC2, 7}}));
}

TEST(PcxWriter, BitPlanesPackEightPixelsLeftmostHighest) {
  // Ten 4-bit pixels with indexes 0..9; plane k holds bit k of each index, the bits past the width are 0.
  TBitmap bmp(10, 1, PixelFormat::pf4bit);
  // Two pixels share a byte, the left one in the high half: x = 2 stores 0x23.
  for (int x = 0; x < 10; x += 2) bmp.ScanLine(0)[x / 2] = static_cast<uint8_t>(x << 4 | (x + 1));
  const FileBytes f = EncodePcx(bmp, 2);
  // bit 0: 0101010101 -> 0x55 0x40; bit 1: 0011001100 -> 0x33 0x00; bit 2: 0000111100 -> 0x0F 0x00;
  // bit 3: 0000000011 -> 0x00 0xC0.
  EXPECT_EQ(test::Slice(f, 128, f.size() - 128 - 769),
            std::vector<uint8_t>({0x55, 0x40, 0x33, 0x00, 0x0F, 0x00, 0x00, 0xC1, 0xC0}));
  // The palette is kept with 6 bits a channel: 128 -> 32 -> 129, 192 -> 48 -> 194.
  EXPECT_EQ(test::Slice(f, 16, 6), std::vector<uint8_t>({0, 0, 0, 129, 0, 0}));
  EXPECT_EQ(test::Slice(f, 16 + 3 * 7, 3), std::vector<uint8_t>({194, 194, 194}));
  EXPECT_EQ(test::Slice(f, f.size() - 768 + 3 * 7, 3), std::vector<uint8_t>({194, 194, 194}));
}

TEST(PcxWriter, Refusals) {
  EXPECT_THROW(EncodePcx(TBitmap(0, 3, PixelFormat::pf24bit), 4), ImageError);
  EXPECT_THROW(EncodePcx(TBitmap(3, 3, PixelFormat::pf24bit), 5), ImageError);
  EXPECT_THROW(EncodePcx(TBitmap(3, 3, PixelFormat::pf24bit), 3), ImageError) << "indexes without a palette";
  const ImageLimits saved = CurrentLimits();
  // Raised above 65536 so that the general side limit is not what refuses the bitmap. The last
  // row, 65535, would still fit its 16-bit field, but the height itself does not.
  CurrentLimits().max_side = 70000;
  const TBitmap tall(1, 65536, PixelFormat::pf8bit);
  EXPECT_THROW(EncodePcx(tall, 4), ImageError);
  // EXPECT_THROW carries on after a failed check, so the limits are put back for later tests
  // either way.
  CurrentLimits() = saved;
}

// What a reader shows for a bitmap written in the given mode: palette colours pass through 6 bits, and in
// mode 4 an indexed pixel's planes hold its 6-bit values times 4.
TBitmap Expected(const TBitmap& bmp, int mode) {
  if (!IsIndexed(bmp.GetPixelFormat())) return bmp;
  TBitmap out = bmp;
  for (auto& e : out.Colors()) {
    // A palette value of 255 becomes 63, then 252 in mode 4 or 255 in the others; 128 becomes 32,
    // then 128 or 129.
    auto six = [&](uint8_t v) { return static_cast<uint8_t>(mode == 4 ? (v >> 2) * 4 : (v >> 2) * 255 / 63); };
    e = {six(e.r), six(e.g), six(e.b)};
  }
  return out;
}

TEST(PcxWriter, ReadersSeeThePixels) {
  struct Image {
    std::string name;
    TBitmap bitmap;
    int mode;
  };
  TBitmap photo8 = test::PhotoBitmap(67, 41);
  photo8.SetPixelFormat(PixelFormat::pf8bit);
  // Widths 29 and 33 are not multiples of 8, so the last byte of each bit-plane line is only
  // partly filled.
  const std::vector<Image> images = {
      {"photo 24", test::PhotoBitmap(67, 41), 4},
      {"random 24", test::RandomBitmap(31, 9, PixelFormat::pf24bit, 1), 4},
      {"random 15", test::RandomBitmap(13, 7, PixelFormat::pf15bit, 2), 4},
      {"random 32", test::RandomBitmap(13, 7, PixelFormat::pf32bit, 3), 4},
      {"photo 8, mode 4", photo8, 4},
      {"photo 8, mode 3", photo8, 3},
      {"random 4, mode 2", test::RandomBitmap(29, 6, PixelFormat::pf4bit, 4), 2},
      {"random 1, mode 1", test::RandomBitmap(33, 6, PixelFormat::pf1bit, 5), 1},
  };
  test::TempDir tmp;
  std::vector<std::filesystem::path> files;
  for (size_t i = 0; i < images.size(); ++i) {
    files.push_back(tmp / ("image" + std::to_string(i) + ".pcx"));
    test::WriteFile(files.back(), EncodePcx(images[i].bitmap, images[i].mode));
  }
  const std::vector<test::Raster> pillow = test::DecodeAllWithPillow(files, false);
  for (size_t i = 0; i < images.size(); ++i) {
    const TBitmap want = Expected(images[i].bitmap, images[i].mode);
    test::ExpectPixelsOf(want, pillow[i], "Pillow, " + images[i].name);
    test::ExpectPixelsOf(want, test::DecodeWithNetpbm("pcxtoppm", files[i]), "pcxtoppm, " + images[i].name);
  }
  test::ExpectPixelsOf(images[0].bitmap, test::DecodeWithImageMagick(files[0]), "ImageMagick, photo 24");
}

}  // namespace
}  // namespace ravlo
