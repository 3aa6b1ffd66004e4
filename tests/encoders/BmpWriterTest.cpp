/*
 * Encodes bitmaps of different pixel formats with EncodeBmp and checks the result in two ways. The
 * earlier tests read the bytes at fixed offsets: headers from 0, masks or palette from 54, indexed
 * pixel data from 1078. The last test writes files and compares what Pillow, Netpbm and
 * ImageMagick decode with the source bitmaps. Sources of 8, 4 and 1 bits are expected as 8-bit
 * run-length coded files.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "WriterTestKit.h"
#include "encoders/Writers.h"

namespace ravlo {
namespace {

using test::LE16;
using test::LE32;

// The pixel offset is the sum of the parts before it: 14 + 40 = 54, plus three 4-byte masks = 66,
// or plus 256 palette entries of 4 bytes = 1078. With 14 + 108 = 122 the masks lie inside the
// larger header.
struct BmpHeaderCase {
  PixelFormat pf;
  int width, height;
  uint32_t info_size, bit_count, compression, pixel_offset;
  std::vector<uint32_t> masks;  // red, green, blue (and alpha) where the file carries them
};

TEST(BmpWriter, HeadersFollowTheLayout) {
  const std::vector<BmpHeaderCase> cases = {
      {PixelFormat::pf24bit, 3, 2, 40, 24, 0, 54, {}},
      {PixelFormat::pf32bit, 2, 2, 40, 32, 0, 54, {}},
      {PixelFormat::pf15bit, 3, 2, 108, 16, 3, 122, {0x7C00, 0x03E0, 0x001F, 0x8000}},
      {PixelFormat::pf16bit, 3, 2, 40, 16, 3, 66, {0xF800, 0x07E0, 0x001F}},
      {PixelFormat::pf8bit, 3, 2, 40, 8, 1, 1078, {}},
      {PixelFormat::pf4bit, 3, 2, 40, 8, 1, 1078, {}},
      {PixelFormat::pf1bit, 3, 2, 40, 8, 1, 1078, {}},
  };
  for (const auto& c : cases) {
    const TBitmap bmp = test::RandomBitmap(c.width, c.height, c.pf, 7);
    const FileBytes f = EncodeBmp(bmp);
    SCOPED_TRACE(BitsPerPixel(c.pf));
    // Stops on a short file, because the header, mask and palette reads below reach up to
    // pixel_offset.
    ASSERT_GE(f.size(), c.pixel_offset);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(LE32(f, 2), f.size());
    EXPECT_EQ(LE32(f, 6), 0u);
    EXPECT_EQ(LE32(f, 10), c.pixel_offset);
    EXPECT_EQ(LE32(f, 14), c.info_size);
    EXPECT_EQ(LE32(f, 18), uint32_t(c.width));
    EXPECT_EQ(LE32(f, 22), uint32_t(c.height));
    EXPECT_EQ(LE16(f, 26), 1u);
    EXPECT_EQ(LE16(f, 28), c.bit_count);
    EXPECT_EQ(LE32(f, 30), c.compression);
    // This must hold for run-length data too, whose size does not follow from width and height.
    EXPECT_EQ(LE32(f, 34), f.size() - c.pixel_offset);
    EXPECT_EQ(LE32(f, 38), 2835u);
    EXPECT_EQ(LE32(f, 42), 2835u);
    EXPECT_EQ(LE32(f, 46), 0u);
    EXPECT_EQ(LE32(f, 50), 0u);
    // Masks start at 54 for both header sizes, either behind the 40-byte header or as fields
    // within the 108-byte one.
    for (size_t i = 0; i < c.masks.size(); ++i) {
      EXPECT_EQ(LE32(f, 54 + 4 * i), c.masks[i]) << i;
    }
    if (c.info_size == 108) {  // colour-space type, end points and gammas
      for (size_t at = 70; at < 122; ++at) {
        EXPECT_EQ(f[at], 0) << at;
      }
    }
    if (c.bit_count == 8) {
      // The bitmap's palette with reserved bytes 255 (1- and 4-bit images arrive widened to the
      // halftone palette).
      const Palette& pal = HalftonePalette();
      for (size_t i = 0; i < 256; ++i) {
        const size_t at = 54 + 4 * i;
        EXPECT_EQ(std::vector<uint8_t>({f[at], f[at + 1], f[at + 2], f[at + 3]}),
                  std::vector<uint8_t>({pal[i].b, pal[i].g, pal[i].r, 255}))
            << i;
      }
    } else if (c.compression == 0) {
      // Bottom row first, rows padded with zeros to 4 bytes.
      const size_t row = size_t(c.width) * c.bit_count / 8, padded = (row + 3) / 4 * 4;
      // Three 24-bit pixels take 9 bytes, padded to 12, so the 3x2 file has 54 + 2 * 12 = 78
      // bytes. The row reads below depend on this size.
      ASSERT_EQ(f.size(), c.pixel_offset + padded * c.height);
      for (int y = 0; y < c.height; ++y) {
        // In the 78-byte file, row 1 starts at 54 and row 0 at 66.
        const size_t at = c.pixel_offset + padded * (c.height - 1 - y);
        EXPECT_TRUE(std::equal(f.begin() + at, f.begin() + at + row, bmp.ScanLine(y))) << y;
        for (size_t k = row; k < padded; ++k) {
          EXPECT_EQ(f[at + k], 0);
        }
      }
    }
  }
}

TEST(BmpWriter, PaletteEntriesBeyondTheBitmapsPaletteAreZero) {
  TBitmap bmp(2, 1, PixelFormat::pf8bit);
  bmp.Colors() = {{10, 20, 30}, {40, 50, 60}};
  const FileBytes f = EncodeBmp(bmp);
  EXPECT_EQ(test::Slice(f, 54, 8), std::vector<uint8_t>({30, 20, 10, 255, 60, 50, 40, 255}));
  // The two used entries end at 62, and the other 254 * 4 = 1016 bytes run up to the pixel data.
  // Their fourth byte is 0 too, not 255.
  const std::vector<uint8_t> rest = test::Slice(f, 62, 1016);
  EXPECT_TRUE(std::all_of(rest.begin(), rest.end(), [](uint8_t b) { return b == 0; }));
}

// Values wrap after 255, so Sequence(300) ends with 0..43. Neighbours still differ at the wrap,
// which keeps the row free of runs.
std::vector<uint8_t> Sequence(int n) {
  std::vector<uint8_t> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i);
  return v;
}

// A non-zero count and an index form a run of up to 255 pixels. A zero followed by 3 or more opens
// a block of literal indices, padded to an even length. After a zero, the values 0, 1 and 2 are
// control codes, so one or two lone pixels have to be written as runs of 1.
TEST(BmpWriter, Rle8CodesEachRow) {
  const std::vector<uint8_t> all_different = Sequence(300);
  struct Case {
    const char* name;
    std::vector<uint8_t> row;
    std::vector<uint8_t> data;  // the pixel data: the row's codes, end of line, end of bitmap
  };
  const std::vector<Case> cases = {
      {"300 equal", std::vector<uint8_t>(300, 7), {255, 7, 45, 7, 0, 0, 0, 1}},
      {"one pixel", {9}, {1, 9, 0, 0, 0, 1}},
      {"two different", {1, 2}, {1, 1, 1, 2, 0, 0, 0, 1}},
      {"a lone pixel before a run", {5, 6, 6}, {1, 5, 2, 6, 0, 0, 0, 1}},
      {"absolute block of 3, padded", {1, 2, 3, 4, 4}, {0, 3, 1, 2, 3, 0, 2, 4, 0, 0, 0, 1}},
      {"absolute block of 4", {1, 2, 3, 4}, {0, 4, 1, 2, 3, 4, 0, 0, 0, 1}},
      {"300 all different",
       all_different,
       test::Concat({{0, 255}, Sequence(255), {0}, {0, 45}, test::Slice(all_different, 255, 45), {0}, {0, 0, 0, 1}})},
      {"256 all different: the leftover pixel is a run of 1",
       Sequence(256),
       test::Concat({{0, 255}, Sequence(255), {0}, {1, 255}, {0, 0, 0, 1}})},
      {"257 all different: two leftovers", test::Concat({Sequence(256), {0}}),
       test::Concat({{0, 255}, Sequence(255), {0}, {1, 255, 1, 0}, {0, 0, 0, 1}})},
  };
  for (const auto& c : cases) {
    // The slice reaches the end of the file, so stray bytes after the end-of-bitmap code fail the
    // comparison.
    const FileBytes f = EncodeBmp(test::IndexRow(c.row));
    EXPECT_EQ(test::Slice(f, 1078, f.size() - 1078), c.data) << c.name;
  }
}

TEST(BmpWriter, Rle8RowsGoBottomUp) {
  TBitmap bmp(2, 2, PixelFormat::pf8bit);
  bmp.ScanLine(0)[0] = bmp.ScanLine(0)[1] = 1;
  bmp.ScanLine(1)[0] = 2;
  bmp.ScanLine(1)[1] = 3;
  const FileBytes f = EncodeBmp(bmp);
  // The bottom row 2, 3 gives 1 2 1 3 and the top row 1, 1 gives 2 1. Each row closes with 0 0
  // before the final 0 1.
  EXPECT_EQ(test::Slice(f, 1078, f.size() - 1078), std::vector<uint8_t>({1, 2, 1, 3, 0, 0, 2, 1, 0, 0, 0, 1}));
}

TEST(BmpWriter, RefusesAnImageWithoutPixels) {
  EXPECT_THROW(EncodeBmp(TBitmap(0, 5, PixelFormat::pf24bit)), ImageError);
}

TEST(BmpWriter, ReadersSeeThePixels) {
  // Odd widths bring row padding into play: 67 pixels of 24 bits take 201 bytes, padded to 204.
  // The 301-pixel row is longer than one run-length code can cover.
  TBitmap photo8 = test::PhotoBitmap(67, 41);
  photo8.SetPixelFormat(PixelFormat::pf8bit);
  TBitmap photo15 = test::PhotoBitmap(67, 41);
  photo15.SetPixelFormat(PixelFormat::pf15bit);
  const std::vector<std::pair<std::string, TBitmap>> images = {
      {"photo 24", test::PhotoBitmap(67, 41)},
      {"photo 8", photo8},
      {"photo 15", photo15},
      {"random 24", test::RandomBitmap(31, 9, PixelFormat::pf24bit, 1)},
      {"random 32", test::RandomBitmap(13, 7, PixelFormat::pf32bit, 2)},
      {"random 16", test::RandomBitmap(13, 7, PixelFormat::pf16bit, 3)},
      {"random 15", test::RandomBitmap(13, 7, PixelFormat::pf15bit, 4)},
      {"random 8", test::RandomBitmap(301, 5, PixelFormat::pf8bit, 5)},
      {"random 4", test::RandomBitmap(29, 6, PixelFormat::pf4bit, 6)},
      {"random 1", test::RandomBitmap(33, 6, PixelFormat::pf1bit, 7)},
  };
  test::TempDir tmp;
  std::vector<std::filesystem::path> files;
  for (size_t i = 0; i < images.size(); ++i) {
    files.push_back(tmp / ("image" + std::to_string(i) + ".bmp"));
    test::WriteFile(files.back(), EncodeBmp(images[i].second));
  }
  // Results are matched to images by index, so files must be filled in the order of images.
  const std::vector<test::Raster> pillow = test::DecodeAllWithPillow(files, false);
  for (size_t i = 0; i < images.size(); ++i) {
    test::ExpectPixelsOf(images[i].second, pillow[i], "Pillow, " + images[i].first);
    // bmptopnm takes no masks from behind a 40-byte header and reads 16-bit pixels as 5-5-5.
    if (images[i].second.GetPixelFormat() != PixelFormat::pf16bit)
      test::ExpectPixelsOf(images[i].second, test::DecodeWithNetpbm("bmptopnm", files[i]),
                           "bmptopnm, " + images[i].first);
    test::ExpectPixelsOf(images[i].second, test::DecodeWithImageMagick(files[i]), "ImageMagick, " + images[i].first);
  }
}

}  // namespace
}  // namespace ravlo
