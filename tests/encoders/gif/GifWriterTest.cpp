#include <gtest/gtest.h>

#include <random>

#include "GifDecode.h"
#include "encoders/Writers.h"
#include "encoders/gif/ColorReduction.h"
#include "encoders/gif/GifCoders.h"
#include "encoders/gif/GifImage.h"

namespace ravlo::gif {
namespace {

using test::LzwCode;

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// The code stream of WriteImageData's output (minimum code size, sub-blocks, terminator).
std::vector<uint8_t> Unblock(const FileBytes& out, int* m = nullptr) {
  size_t pos = 1;
  std::vector<uint8_t> data;
  while (out.at(pos) != 0) {
    const int n = out[pos];
    data.insert(data.end(), out.begin() + static_cast<long>(pos + 1), out.begin() + static_cast<long>(pos + 1 + n));
    pos += 1 + n;
  }
  EXPECT_EQ(pos + 1, out.size()) << "bytes after the block terminator";
  if (m) *m = out[0];
  return data;
}

test::LzwTrace EncodeAndTrace(const std::vector<uint8_t>& pixels, int colours, int b, GifEncodingMethod method) {
  FileBytes out;
  WriteImageData(out, pixels.data(), pixels.size(), colours, b, method);
  int m = 0;
  std::vector<uint8_t> data = Unblock(out, &m);
  EXPECT_EQ(m, b < 2 ? 2 : b);
  return test::DecodeLzw(data, m);
}

TBitmap White1x1() {
  TBitmap bmp(1, 1, PixelFormat::pf24bit);
  bmp.Fill(MakeColor(255, 255, 255));
  return bmp;
}

// One white pixel in black and white: still a 256-entry table, so m = 8 and codes 256, 1, 257 of 9 bits.
TEST(GifWriter, OnePixelBlackAndWhiteFile) {
  FileBytes expected = Bytes({'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0x77, 0, 0,  // screen
                              0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x87});                 // image descriptor
  const FileBytes table_head = Bytes({0, 0, 0, 255, 255, 255});
  expected.insert(expected.end(), table_head.begin(), table_head.end());
  expected.insert(expected.end(), 254 * 3, 0);
  const FileBytes data = Bytes({8, 4, 0x00, 0x03, 0x04, 0x04, 0, 0x3B});
  expected.insert(expected.end(), data.begin(), data.end());
  for (GifEncodingMethod method : {GifEncodingMethod::LZW, GifEncodingMethod::RLE}) {
    for (DitherAlgorithm dither : {DitherAlgorithm::Nearest, DitherAlgorithm::StevensonArche}) {
      const FileBytes file = EncodeGif(White1x1(), {PaletteKind::BlackAndWhite, dither, method});
      EXPECT_EQ(file, expected) << "method " << int(method) << ", dither " << int(dither);
    }
  }
}

// Bitmaps of 1, 4 and 8 bits keep their palette and indices; the table is padded to 2^b, m is at least 2.
TEST(GifWriter, IndexedBitmapsKeepTheirPalette) {
  struct Case {
    PixelFormat pf;
    Palette palette;
    uint8_t screen_packed, image_packed;
    int m;
  };
  Palette three = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  const Case cases[] = {
      {PixelFormat::pf1bit, BlackWhitePalette(), 0x00, 0x80, 2},
      {PixelFormat::pf4bit, SystemPalette16(), 0x33, 0x83, 4},
      {PixelFormat::pf8bit, HalftonePalette(), 0x77, 0x87, 8},
      {PixelFormat::pf8bit, three, 0x11, 0x81, 2},
  };
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    const int width = 13, height = 3;  // odd widths split bytes of 1- and 4-bit rows
    TBitmap bmp(width, height, c.pf);
    bmp.Colors() = c.palette;
    std::vector<uint8_t> indices;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const auto i = static_cast<uint8_t>(rng() % c.palette.size());
        indices.push_back(i);
        bmp.SetPixel(x, y, MakeColor(c.palette[i].r, c.palette[i].g, c.palette[i].b));
      }
    for (GifEncodingMethod method : {GifEncodingMethod::LZW, GifEncodingMethod::RLE}) {
      const test::ParsedGif gif = test::ParseGif(EncodeGif(bmp, {PaletteKind::Netscape216, DitherAlgorithm::Nearest, method}));
      SCOPED_TRACE(testing::Message() << "palette of " << c.palette.size() << ", method " << int(method));
      EXPECT_EQ(gif.signature, "GIF87a");
      EXPECT_EQ(gif.screen_width, width);
      EXPECT_EQ(gif.screen_height, height);
      EXPECT_EQ(gif.screen_packed, c.screen_packed);
      EXPECT_EQ(gif.image_packed, c.image_packed);
      EXPECT_EQ(gif.min_code_size, c.m);
      Palette padded = c.palette;
      padded.resize(size_t(1) << ((c.image_packed & 7) + 1));
      EXPECT_EQ(gif.table, padded);
      EXPECT_EQ(gif.lzw.pixels, indices);
    }
  }
}

// A uniform image: the codes stand for runs of 1, 2, 3, ...; the width grows after codes 511, 1023 and
// 2047; when the next free code reaches 4095 a 12-bit clear follows and the width returns to 9.
TEST(GifWriter, LzwWidthGrowthAndClearOnAUniformImage) {
  const size_t first_cycle = 1 + (3838 * 3839 / 2 - 1);  // the pixel, then runs 2..3838
  const std::vector<uint8_t> pixels(first_cycle + 1, 7);
  const test::LzwTrace trace = EncodeAndTrace(pixels, 256, 8, GifEncodingMethod::LZW);
  std::vector<LzwCode> expected = {{256, 9}, {7, 9}};
  for (int code = 258; code <= 4094; ++code)
    expected.push_back({code, code <= 511 ? 9 : code <= 1023 ? 10 : code <= 2047 ? 11 : 12});
  expected.insert(expected.end(), {{256, 12}, {7, 9}, {257, 9}});
  ASSERT_EQ(trace.codes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(trace.codes[i].code, expected[i].code) << "code " << i;
    ASSERT_EQ(trace.codes[i].width, expected[i].width) << "code " << i;
  }
  EXPECT_EQ(trace.pixels, pixels);
}

// The run-length coder on a uniform image: clear, the pixel, then base + 0, base + 1, ... (runs of 2, 3,
// ...), 10 bits wide from the 256th code on, the leftover run, and a clear once past its limit.
TEST(GifWriter, RunLengthCodesOnAUniformImage) {
  const std::vector<uint8_t> pixels(300 * 300, 42);
  const test::LzwTrace trace = EncodeAndTrace(pixels, 256, 8, GifEncodingMethod::RLE);
  std::vector<LzwCode> expected = {{256, 9}, {42, 9}};
  for (int j = 2; j <= 423; ++j) expected.push_back({258 + j - 2, j <= 255 ? 9 : 10});  // 423 * 424 / 2 = 89676
  expected.insert(expected.end(), {{258 + 324 - 2, 10}, {256, 10}, {257, 9}});
  ASSERT_EQ(trace.codes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(trace.codes[i].code, expected[i].code) << "code " << i;
    ASSERT_EQ(trace.codes[i].width, expected[i].width) << "code " << i;
  }
  EXPECT_EQ(trace.pixels, pixels);
}

// Pixel sequences that reach every branch of both coders decode to themselves with a strict decoder, for
// tables of 2, 16 and 256 colours.
TEST(GifWriter, CodersRoundTrip) {
  std::mt19937 rng(9);
  for (int b : {1, 4, 8}) {
    const int colours = 1 << b;
    std::vector<std::vector<uint8_t>> inputs;
    std::vector<uint8_t> s;
    for (int i = 0; i < 30000; ++i) s.push_back(uint8_t(rng() % colours));
    inputs.push_back(s);  // noise: the LZW table fills and clears many times
    s.clear();
    while (s.size() < 200000) s.insert(s.end(), 1 + rng() % (rng() % 4 == 0 ? 400 : 12), uint8_t(rng() % std::min(colours, 3)));
    inputs.push_back(s);  // runs of mixed lengths over few values
    s.clear();
    for (int n = 1; n < 700; n += 1 + n / 7) {  // one value's runs again and again, growing
      s.insert(s.end(), n, 1);
      s.push_back(0);
    }
    inputs.push_back(s);
    s.assign(40000, uint8_t(colours - 1));
    s.push_back(0);
    s.insert(s.end(), 40000, uint8_t(colours - 1));
    inputs.push_back(s);
    s = {0, 0};
    inputs.push_back(s);
    for (GifEncodingMethod method : {GifEncodingMethod::LZW, GifEncodingMethod::RLE}) {
      for (size_t k = 0; k < inputs.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "bits " << b << ", method " << int(method) << ", input " << k);
        const test::LzwTrace trace = EncodeAndTrace(inputs[k], colours, b, method);
        ASSERT_EQ(trace.pixels, inputs[k]);
        for (const LzwCode& c : trace.codes) ASSERT_LE(c.width, 12);
      }
    }
  }
}

// A run longer than the runs 1, 2, ..., 3837 that fit between two clears: the coder clears when its
// code budget is spent and starts again from runs of 1.
TEST(GifWriter, RunLengthPastItsCodeBudget) {
  const size_t budget_pixels = 3837 * 3838 / 2;
  std::vector<uint8_t> pixels(budget_pixels + 5000, 3);
  pixels.push_back(4);
  const test::LzwTrace trace = EncodeAndTrace(pixels, 256, 8, GifEncodingMethod::RLE);
  ASSERT_GT(trace.codes.size(), 3840u);
  EXPECT_EQ(trace.codes[3837].code, 258 + 3835);  // the last run, 3837 pixels
  EXPECT_EQ(trace.codes[3838].code, 256);         // the budget's clear, 12 bits wide
  EXPECT_EQ(trace.codes[3838].width, 12);
  EXPECT_EQ(trace.codes[3839].code, 3);           // runs start again from 1
  EXPECT_EQ(trace.codes[3839].width, 9);
  EXPECT_EQ(trace.codes[3840].code, 258);
  EXPECT_EQ(trace.pixels, pixels);
}

// Probing doubles the slot modulo 8009, which visits only 4004 slots; a key whose slots are all taken
// must count as absent rather than probe for ever.
TEST(GifWriter, HashTableWithAFullProbeSequence) {
  std::vector<bool> in_orbit(THashTable::kSize, false);
  for (int h = 1; !in_orbit[h]; h = THashTable::NextProbe(h)) in_orbit[h] = true;
  THashTable table;
  std::vector<uint32_t> keys;
  uint32_t key = 0;
  for (; keys.size() < 4004; ++key) {
    if (!in_orbit[THashTable::Hash(key)]) continue;
    table.Insert(key, static_cast<int>(keys.size() % 4096));
    keys.push_back(key);
  }
  for (size_t i = 0; i < keys.size(); i += 97) EXPECT_EQ(table.Lookup(keys[i]), static_cast<int>(i % 4096));
  while (!in_orbit[THashTable::Hash(key)]) ++key;
  EXPECT_EQ(table.Lookup(key), -1);
  table.Insert(key, 5);  // no room: dropped
  EXPECT_EQ(table.Lookup(key), -1);
  table.Clear();
  EXPECT_EQ(table.Lookup(keys[0]), -1);
}

// Data whose length is a multiple of 255 ends with a full sub-block, followed directly by the terminator.
TEST(GifWriter, DataOfWholeSubBlocks) {
  std::mt19937 rng(1);
  bool found = false;
  for (int width = 200; width < 3000 && !found; ++width) {
    TBitmap bmp(width, 1, PixelFormat::pf8bit);
    for (int x = 0; x < width; ++x) bmp.ScanLine(0)[x] = uint8_t(rng());
    const FileBytes file = EncodeGif(bmp, {});
    const test::ParsedGif gif = test::ParseGif(file);  // strict about the terminator and trailer
    for (size_t i = 0; i + 1 < gif.block_lengths.size(); ++i) ASSERT_EQ(gif.block_lengths[i], 255);
    if (gif.data.size() % 255 != 0) continue;
    found = true;
    EXPECT_EQ(gif.block_lengths.back(), 255);
    EXPECT_EQ(file[file.size() - 2], 0);
    EXPECT_EQ(file[file.size() - 258], 255);
    EXPECT_EQ(std::vector<uint8_t>(gif.lzw.pixels), std::vector<uint8_t>(bmp.ScanLine(0), bmp.ScanLine(0) + width));
  }
  EXPECT_TRUE(found);
}

TEST(GifWriter, Failures) {
  auto message = [](auto&& f) -> std::string {
    try {
      f();
    } catch (const TGIFException& e) {
      const ImageError& as_image_error = e;
      return as_image_error.what();
    }
    return "no failure";
  };
  EXPECT_EQ(message([] {
              TGIFImage image;
              FileBytes out;
              image.SaveToStream(out);
            }),
            "Unsupported GIF version");
  EXPECT_EQ(message([] {
              TBitmap bmp(4, 2, PixelFormat::pf8bit);
              bmp.Colors() = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};  // a 4-entry table, but only 3 colours
              bmp.ScanLine(1)[2] = 3;
              EncodeGif(bmp, {});
            }),
            "Color not in color table");
  EXPECT_EQ(message([] { ReduceToPalette(TBitmap(0, 5, PixelFormat::pf24bit), PaletteKind::Netscape216, DitherAlgorithm::Nearest); }),
            "Invalid image dimensions");
}

// 32-bit pixels lose their fourth byte and 15- and 16-bit pixels widen before the reduction.
TEST(GifWriter, OtherLayoutsAreReducedAsTwentyFourBits) {
  std::mt19937 rng(4);
  TBitmap source(17, 9, PixelFormat::pf24bit);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 17 * 3; ++x) source.ScanLine(y)[x] = uint8_t(rng());
  for (PixelFormat pf : {PixelFormat::pf32bit, PixelFormat::pf16bit, PixelFormat::pf15bit}) {
    TBitmap other = source;
    other.SetPixelFormat(pf);
    if (pf == PixelFormat::pf32bit)
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x) other.ScanLine(y)[4 * x + 3] = uint8_t(rng());
    TBitmap widened = other;
    widened.SetPixelFormat(PixelFormat::pf24bit);
    const GifSettings settings{PaletteKind::OptimizedWithSystem256, DitherAlgorithm::Sierra, GifEncodingMethod::LZW};
    EXPECT_EQ(EncodeGif(other, settings), EncodeGif(widened, settings)) << "format " << int(pf);
  }
}

TEST(GifWriter, AnImageStartsWithTheInitialSettings) {
  const TGIFImage image;
  EXPECT_EQ(image.Settings().palette_kind, PaletteKind::Netscape216);
  EXPECT_EQ(image.Settings().dither, DitherAlgorithm::Nearest);
  EXPECT_EQ(image.Settings().encoding, GifEncodingMethod::LZW);
}

}  // namespace
}  // namespace ravlo::gif
