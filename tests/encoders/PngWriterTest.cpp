/*
 * Checks the PNG encoder at three depths: the chunks of the file, the filtered rows inside the
 * compressed data, and the pixels that other programs decode. The chunk tests split the file and
 * compare the joined chunk names with an expected list before they index into the chunks, since
 * the position of IDAT depends on whether PLTE and tRNS come before it. The last test sends
 * bitmaps of several pixel layouts through a structure checker and then through the decoders.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "WriterTestKit.h"
#include "encoders/Writers.h"

namespace ravlo {
namespace {

using test::BE32;

struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};

// Splits a PNG file into its chunks, checking the signature and every CRC.
std::vector<Chunk> Chunks(const FileBytes& f) {
  const std::vector<uint8_t> signature = {137, 80, 78, 71, 13, 10, 26, 10};
  EXPECT_EQ(test::Slice(f, 0, 8), signature);
  std::vector<Chunk> out;
  size_t at = 8;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so the smallest, an
  // empty one such as IEND, takes 12 bytes.
  while (at + 12 <= f.size()) {
    const uint32_t length = BE32(f, at);
    Chunk c{std::string(f.begin() + at + 4, f.begin() + at + 8), test::Slice(f, at + 8, length)};
    // The CRC covers the type and the data but not the length field, hence the start at + 4 and
    // the size length + 4.
    EXPECT_EQ(BE32(f, at + 8 + length), crc32(0, f.data() + at + 4, length + 4)) << c.type;
    out.push_back(std::move(c));
    at += 12 + length;
  }
  EXPECT_EQ(at, f.size());
  return out;
}

// Joining the names with single spaces lets one comparison catch a missing, extra or misplaced
// chunk.
std::string Types(const std::vector<Chunk>& chunks) {
  std::string s;
  for (const auto& c : chunks) s += (s.empty() ? "" : " ") + c.type;
  return s;
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& z, size_t expected_size) {
  // The spare byte exposes streams that are too long: one byte over gives a wrong size, and more
  // than that fails with Z_BUF_ERROR.
  std::vector<uint8_t> out(expected_size + 1);
  uLongf size = out.size();
  EXPECT_EQ(uncompress(out.data(), &size, z.data(), z.size()), Z_OK);
  out.resize(size);
  return out;
}

TEST(PngWriter, OnePixelImageIsPaethFilteredRgb) {
  TBitmap bmp(1, 1, PixelFormat::pf24bit);
  bmp.SetPixel(0, 0, MakeColor(200, 100, 50));
  const auto chunks = Chunks(EncodePng(bmp, 5));
  ASSERT_EQ(Types(chunks), "IHDR IDAT IEND");
  EXPECT_EQ(chunks[0].data, std::vector<uint8_t>({0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0}));
  // Filter byte 4 is Paeth. The only pixel has no neighbour to the left or above, so each
  // prediction is 0 and the colours stay as they are, in RGB order.
  EXPECT_EQ(Inflate(chunks[1].data, 4), std::vector<uint8_t>({4, 200, 100, 50}));
  EXPECT_TRUE(chunks[2].data.empty());
}

TEST(PngWriter, ChunksColourTypeAndRowFilters) {
  TBitmap few_colours(5, 3, PixelFormat::pf8bit);
  few_colours.Colors().resize(16);
  struct Case {
    const char* name;
    TBitmap bitmap;
    std::string chunks;
    uint8_t colour_type, bytes_per_pixel, filter;
  };
  // 15-bit bitmaps get colour type 6, since their attribute bit becomes alpha, while 16-bit ones
  // get type 2. Indexed bitmaps take a whole byte per pixel even at 4 bits or 1 bit, with filter
  // 0.
  const std::vector<Case> cases = {
      {"24 bits", test::RandomBitmap(7, 4, PixelFormat::pf24bit, 1), "IHDR IDAT IEND", 2, 3, 4},
      {"32 bits", test::RandomBitmap(7, 4, PixelFormat::pf32bit, 2), "IHDR IDAT IEND", 6, 4, 4},
      {"16 bits", test::RandomBitmap(7, 4, PixelFormat::pf16bit, 3), "IHDR IDAT IEND", 2, 3, 4},
      {"15 bits", test::RandomBitmap(7, 4, PixelFormat::pf15bit, 4), "IHDR IDAT IEND", 6, 4, 4},
      {"8 bits, 256 colours", test::RandomBitmap(7, 4, PixelFormat::pf8bit, 5), "IHDR PLTE IDAT IEND", 3, 1, 0},
      {"8 bits, 16 colours", few_colours, "IHDR PLTE tRNS IDAT IEND", 3, 1, 0},
      {"4 bits", test::RandomBitmap(7, 4, PixelFormat::pf4bit, 6), "IHDR PLTE IDAT IEND", 3, 1, 0},
      {"1 bit", test::RandomBitmap(7, 4, PixelFormat::pf1bit, 7), "IHDR PLTE IDAT IEND", 3, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto chunks = Chunks(EncodePng(c.bitmap, 6));
    ASSERT_EQ(Types(chunks), c.chunks);
    EXPECT_EQ(chunks[0].data[8], 8);
    EXPECT_EQ(chunks[0].data[9], c.colour_type);
    const int w = c.bitmap.Width(), h = c.bitmap.Height();
    const size_t row = size_t(w) * c.bytes_per_pixel + 1;
    // Every expected list ends in a single IDAT and then IEND, so the last chunk but one holds all
    // the rows, each led by its filter byte: 7 pixels of 3 bytes make 22.
    const std::vector<uint8_t> filtered = Inflate(chunks[chunks.size() - 2].data, row * h);
    ASSERT_EQ(filtered.size(), row * h);
    for (int y = 0; y < h; ++y) EXPECT_EQ(filtered[row * y], c.filter) << "row " << y;
  }
}

TEST(PngWriter, ShortPaletteIsPaddedWithTransparentBlack) {
  TBitmap bmp(2, 1, PixelFormat::pf8bit);
  bmp.Colors() = {{10, 20, 30}, {40, 50, 60}};
  const auto chunks = Chunks(EncodePng(bmp, 5));
  ASSERT_EQ(Types(chunks), "IHDR PLTE tRNS IDAT IEND");
  std::vector<uint8_t> plte(768, 0), trns(256, 0);
  const uint8_t head[] = {10, 20, 30, 40, 50, 60};
  std::copy(head, head + 6, plte.begin());
  trns[0] = trns[1] = 255;
  EXPECT_EQ(chunks[1].data, plte);
  EXPECT_EQ(chunks[2].data, trns);
}

TEST(PngWriter, CompressionLevelReachesDeflate) {
  const TBitmap bmp = test::RandomBitmap(40, 30, PixelFormat::pf24bit, 9);
  const size_t raw = 30 * (40 * 3 + 1);
  // The zlib header's level field: 0 for levels 0 and 1, 1 for 2..5, 2 for 6, 3 for 7..9.
  const std::vector<std::pair<int, uint8_t>> cases = {{0, 0x01}, {3, 0x5E}, {5, 0x5E}, {6, 0x9C}, {9, 0xDA}, {10, 0x5E}};
  for (const auto& [level, flags] : cases) {
    const auto chunks = Chunks(EncodePng(bmp, level));
    const auto& idat = chunks[1].data;
    EXPECT_EQ(idat[0], 0x78) << level;
    // The level field is the top two bits of this byte; the low five make the two header bytes a
    // multiple of 31, as in 0x785E = 31 * 994. Level 10, past zlib's highest, is expected to give
    // the same byte as level 5.
    EXPECT_EQ(idat[1], flags) << level;
    if (level == 0) {
      // Bits 1 and 2 of the first deflate byte are the block type, 0 for stored. Stored blocks add
      // their own headers to the 3630 raw bytes, so the data must come out larger.
      EXPECT_EQ(idat[2] & 0x06, 0) << "stored block";
      EXPECT_GT(idat.size(), raw);
    }
  }
}

// The colours a reader must see for a 15- or 16-bit pixel word: each channel v of n bits becomes
// v * 255 div (2^n - 1); the attribute bit becomes alpha 255 or 0.
std::vector<uint8_t> ExpectedRgba(uint32_t v, bool five_six_five) {
  if (five_six_five) return {uint8_t((v >> 11) * 255 / 31), uint8_t(((v >> 5) & 63) * 255 / 63), uint8_t((v & 31) * 255 / 31), 255};
  // For example, 0x8010 has the attribute bit set and blue 16, which gives 0, 0, 131, 255.
  return {uint8_t(((v >> 10) & 31) * 255 / 31), uint8_t(((v >> 5) & 31) * 255 / 31), uint8_t((v & 31) * 255 / 31),
          uint8_t(v & 0x8000 ? 255 : 0)};
}

TEST(PngWriter, ReadersSeeThePixels) {
  TBitmap photo8 = test::PhotoBitmap(67, 41);
  photo8.SetPixelFormat(PixelFormat::pf8bit);
  const std::vector<std::pair<std::string, TBitmap>> images = {
      {"photo 24", test::PhotoBitmap(67, 41)},
      {"photo 8", photo8},
      {"random 24, large", test::RandomBitmap(300, 200, PixelFormat::pf24bit, 1)},
      {"random 32", test::RandomBitmap(13, 7, PixelFormat::pf32bit, 2)},
      {"random 16", test::RandomBitmap(13, 7, PixelFormat::pf16bit, 3)},
      {"random 15 with attribute bits", test::RandomBitmap(13, 7, PixelFormat::pf15bit, 4, true)},
      {"random 4", test::RandomBitmap(29, 6, PixelFormat::pf4bit, 6)},
      {"random 1", test::RandomBitmap(33, 6, PixelFormat::pf1bit, 7)},
  };
  test::TempDir tmp;
  std::vector<std::filesystem::path> files;
  std::string names;
  for (size_t i = 0; i < images.size(); ++i) {
    files.push_back(tmp / ("image" + std::to_string(i) + ".png"));
    const FileBytes f = EncodePng(images[i].second, static_cast<int>(i % 10));
    // The pixel data is expected in one IDAT even for the 300 x 200 image, which has 180200 bytes
    // before compression.
    EXPECT_EQ(Types(Chunks(f)).find("IDAT IDAT"), std::string::npos);
    test::WriteFile(files.back(), f);
    names.append(" ").append(test::Quote(files.back().string()));
  }
  const test::CommandResult check = test::Run("/usr/bin/pngcheck -q" + names, true);
  EXPECT_EQ(check.exit_code, 0) << check.out;

  const std::vector<test::Raster> pillow = test::DecodeAllWithPillow(files, true);
  for (size_t i = 0; i < images.size(); ++i) {
    const TBitmap& bmp = images[i].second;
    const PixelFormat pf = bmp.GetPixelFormat();
    const test::Raster& got = pillow[i];
    ASSERT_EQ(got.width, bmp.Width());
    ASSERT_EQ(got.height, bmp.Height());
    // These two formats are compared word by word, exact scaling and alpha included, so the
    // general checks further down are skipped for them.
    if (pf == PixelFormat::pf15bit || pf == PixelFormat::pf16bit) {
      for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
          const uint32_t v = bmp.ScanLine(y)[2 * x] | (bmp.ScanLine(y)[2 * x + 1] << 8);
          const uint8_t* p = &got.pixels[4 * (size_t(y) * got.width + x)];
          ASSERT_EQ(std::vector<uint8_t>(p, p + 4), ExpectedRgba(v, pf == PixelFormat::pf16bit))
              << images[i].first << " at " << x << ", " << y;
        }
      continue;
    }
    test::ExpectPixelsOf(bmp, got, "Pillow, " + images[i].first);
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x) {
        // Of the formats that get this far, only 32-bit bitmaps carry alpha, in the fourth byte of
        // a pixel; the others must decode as opaque.
        const uint8_t alpha = pf == PixelFormat::pf32bit ? bmp.ScanLine(y)[4 * x + 3] : 255;
        ASSERT_EQ(got.pixels[4 * (size_t(y) * got.width + x) + 3], alpha) << images[i].first;
      }
  }
  test::ExpectPixelsOf(images[0].second, test::DecodeWithImageMagick(files[0]), "ImageMagick, photo 24");
  test::ExpectPixelsOf(images[1].second, test::DecodeWithImageMagick(files[1]), "ImageMagick, photo 8");
}

}  // namespace
}  // namespace ravlo
