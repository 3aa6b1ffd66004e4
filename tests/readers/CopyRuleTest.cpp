/*
 * Checks how CopyToBitmap turns decoded pixels into a bitmap. Make and Floats build one-row images
 * from literal bytes, and the tests then read depth, colour, palette and alpha back from the
 * result. Indexed images are copied twice, before and after one palette entry turns translucent,
 * and incomplete images must throw ImageError.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Error.h"
#include "readers/CopyRule.h"

namespace ravlo {
namespace {

// Allocate sizes the buffer for the layout, so the size check catches a literal with the wrong
// byte count before it replaces that buffer.
DecodedImage Make(Layout l, std::vector<uint8_t> pixels, int w = 1) {
  DecodedImage im;
  im.Allocate(w, 1, l);
  EXPECT_EQ(im.pixels.size(), pixels.size());
  im.pixels = std::move(pixels);
  return im;
}

float F(float v) { return v; }
std::vector<uint8_t> Floats(std::initializer_list<float> f) {
  std::vector<uint8_t> b(f.size() * 4);
  std::memcpy(b.data(), std::data(f), b.size());
  return b;
}

TEST(CopyRule, EachLayoutGetsItsDepth) {
  struct Case { Layout layout; std::vector<uint8_t> px; int bits; TColor colour; };
  // Blue is stored first, so bytes 10, 20, 30 expect red 30, green 20, blue 10. The 16-bit words
  // are little-endian: 0x00, 0xF8 is 0xF800, five full red bits that widen to 255. Float samples
  // start with red; 0.5 rounds to 128 and -3 clamps to 0.
  const Case cases[] = {
      {Layout::R8G8B8, {10, 20, 30}, 24, MakeColor(30, 20, 10)},
      {Layout::X8R8G8B8, {10, 20, 30, 99}, 32, MakeColor(30, 20, 10)},
      {Layout::A8R8G8B8, {10, 20, 30, 128}, 32, MakeColor(30, 20, 10)},
      {Layout::R5G6B5, {0x00, 0xF8}, 16, MakeColor(255, 0, 0)},
      {Layout::X1R5G5B5, {0x1F, 0x00}, 16, MakeColor(0, 0, 255)},
      {Layout::A1R5G5B5, {0x00, 0xFC}, 32, MakeColor(255, 0, 0)},
      {Layout::Gray8, {77}, 8, MakeColor(77, 77, 77)},
      {Layout::Gray16, {0xFF, 0xFF}, 8, MakeColor(255, 255, 255)},
      {Layout::A8Gray8, {50, 7}, 32, MakeColor(50, 50, 50)},
      {Layout::B16G16R16, {0, 0, 0xFF, 0xFF, 0, 0}, 24, MakeColor(0, 255, 0)},
      {Layout::B32G32R32F, Floats({1.0f, F(0.5f), -3.0f}), 32, MakeColor(255, 128, 0)},
  };
  for (const Case& c : cases) {
    TBitmap b = CopyToBitmap(Make(c.layout, c.px));
    EXPECT_EQ(BitsPerPixel(b.GetPixelFormat()), c.bits) << LayoutName(c.layout);
    EXPECT_EQ(b.GetPixel(0, 0), c.colour) << LayoutName(c.layout);
  }
  // The alpha of A8R8G8B8 and converted alpha layouts lands in the fourth byte.
  EXPECT_EQ(CopyToBitmap(Make(Layout::A8Gray8, {50, 7})).ScanLine(0)[3], 7);
}

TEST(CopyRule, IndexedKeepsItsPaletteUnlessAnEntryIsTranslucent) {
  DecodedImage im = Make(Layout::Index8, {3, 4}, 2);
  im.palette[3] = {1, 2, 3, 255};
  im.palette[4] = {9, 8, 7, 255};
  TBitmap b = CopyToBitmap(im);
  EXPECT_EQ(b.GetPixelFormat(), PixelFormat::pf8bit);
  EXPECT_EQ(b.ScanLine(0)[1], 4);
  EXPECT_EQ(b.Colors()[4], (PaletteEntry{9, 8, 7}));
  im.palette[200].a = 0;  // unused, but it makes the palette translucent
  TBitmap c = CopyToBitmap(im);
  EXPECT_EQ(c.GetPixelFormat(), PixelFormat::pf32bit);
  EXPECT_EQ(c.GetPixel(0, 0), MakeColor(1, 2, 3));
}

TEST(CopyRule, IncompleteImagesAreRefused) {
  DecodedImage im;
  EXPECT_THROW(CopyToBitmap(im), ImageError);
  im.Allocate(4, 4, Layout::R8G8B8);
  // A 4 x 4 image at three bytes per pixel needs 48 bytes, so 10 leave it short although its
  // dimensions are valid.
  im.pixels.resize(10);
  EXPECT_THROW(CopyToBitmap(im), ImageError);
}

}  // namespace
}  // namespace ravlo
