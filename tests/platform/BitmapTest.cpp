/*
 * Pins down the memory layout and colour rules of TBitmap and the code around it: row padding,
 * byte views, format conversion, resizing, nearest stretching, the halftone palette, Cp1251 text
 * and pooled pixel memory. Most cases build a tiny bitmap, change it and compare single pixels or
 * raw row bytes with values worked out by hand. The tests share no objects, but the last one works
 * on the process-wide memory pool, so it empties the pool before and after itself.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Bitmap.h"
#include "platform/BitmapView.h"
#include "platform/Cp1251.h"
#include "platform/Error.h"
#include "platform/PixelMemory.h"

namespace ravlo {
namespace {

// The stride is the row's bits rounded up to 32: 33 pixels at 1 bit need 8 bytes, and 5 at 24 bits
// take 15, padded to 16. A 15-bit pixel occupies 16 bits, so 3 of them take 6 bytes, padded to 8.
TEST(Bitmap, RowsArePaddedToFourBytes) {
  struct Case { int width; PixelFormat pf; size_t stride; };
  const Case cases[] = {
      {1, PixelFormat::pf1bit, 4},  {33, PixelFormat::pf1bit, 8}, {9, PixelFormat::pf4bit, 8},
      {5, PixelFormat::pf8bit, 8},  {3, PixelFormat::pf15bit, 8}, {3, PixelFormat::pf16bit, 8},
      {1, PixelFormat::pf24bit, 4}, {5, PixelFormat::pf24bit, 16}, {3, PixelFormat::pf32bit, 12},
  };
  for (const Case& c : cases) {
    TBitmap b(c.width, 2, c.pf);
    EXPECT_EQ(b.Stride(), c.stride) << c.width << " px at " << BitsPerPixel(c.pf) << " bits";
    // Row 1 lies one stride after row 0, so rows run top-down in memory.
    EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), static_cast<ptrdiff_t>(c.stride));
  }
}

TEST(Bitmap, ViewReadsTheRowsInTheirLayout) {
  struct Case { PixelFormat pf; PixelLayout layout; };
  const Case cases[] = {
      {PixelFormat::pf8bit, PixelLayout::Index8},     {PixelFormat::pf15bit, PixelLayout::A1R5G5B5},
      {PixelFormat::pf16bit, PixelLayout::R5G6B5},    {PixelFormat::pf24bit, PixelLayout::R8G8B8},
      {PixelFormat::pf32bit, PixelLayout::A8R8G8B8},
  };
  for (const Case& c : cases) {
    TBitmap b(5, 3, c.pf);
    const BitmapView view = ViewOf(b);
    EXPECT_EQ(view.layout, c.layout) << LayoutName(c.layout);
    // RowBytes leaves the padding out: 15 at 24 bits, where the stride is 16.
    EXPECT_EQ(view.RowBytes(), 5u * BytesPerPixel(c.layout));
    EXPECT_EQ(view.Row(2), b.ScanLine(2));
    EXPECT_EQ(view.palette.size(), c.pf == PixelFormat::pf8bit ? 256u : 0u);
  }
  // A palette longer than 8 bits can index is cut at 256 entries; packed pixels have no byte layout.
  TBitmap long_palette(1, 1, PixelFormat::pf8bit);
  long_palette.Colors().resize(300);
  EXPECT_EQ(ViewOf(long_palette).palette.size(), 256u);
  EXPECT_THROW(ViewOf(TBitmap(4, 4, PixelFormat::pf1bit)), ImageError);
  EXPECT_THROW(ViewOf(TBitmap(4, 4, PixelFormat::pf4bit)), ImageError);
}

// The 15 and 16-bit cases have no palette: channels lose their low bits and are spread back over
// 0..255. Green 128 becomes 16 of 31, read as 132, or 32 of 63, read as 130; blue 7 drops to 0.
TEST(Bitmap, ReductionsTakeTheNearestPaletteColour) {
  struct Case { PixelFormat pf; TColor in; TColor out; };
  const Case cases[] = {
      {PixelFormat::pf1bit, MakeColor(100, 100, 100), MakeColor(0, 0, 0)},
      {PixelFormat::pf1bit, MakeColor(200, 130, 140), MakeColor(255, 255, 255)},
      {PixelFormat::pf4bit, MakeColor(250, 10, 5), MakeColor(255, 0, 0)},
      {PixelFormat::pf4bit, MakeColor(100, 100, 110), MakeColor(128, 128, 128)},
      {PixelFormat::pf8bit, MakeColor(50, 100, 150), MakeColor(51, 102, 153)},
      {PixelFormat::pf8bit, MakeColor(166, 202, 240), MakeColor(166, 202, 240)},
      {PixelFormat::pf15bit, MakeColor(255, 128, 7), MakeColor(255, 132, 0)},
      {PixelFormat::pf16bit, MakeColor(255, 128, 7), MakeColor(255, 130, 0)},
      {PixelFormat::pf32bit, MakeColor(1, 2, 3), MakeColor(1, 2, 3)},
  };
  for (const Case& c : cases) {
    TBitmap b(3, 1, PixelFormat::pf24bit);
    b.Fill(c.in);
    b.SetPixelFormat(c.pf);
    EXPECT_EQ(b.GetPixel(2, 0), c.out) << "bits " << BitsPerPixel(c.pf);
    // Widening back must give the colour GetPixel already reported for the reduced format.
    b.SetPixelFormat(PixelFormat::pf24bit);
    EXPECT_EQ(b.GetPixel(1, 0), c.out);
  }
}

TEST(Bitmap, ThirtyTwoBitsGetAZeroFourthByteAndFifteenBitsAZeroTopBit) {
  TBitmap b(2, 1, PixelFormat::pf24bit);
  b.Fill(MakeColor(255, 255, 255));
  b.SetPixelFormat(PixelFormat::pf32bit);
  EXPECT_EQ(b.ScanLine(0)[3], 0);
  b.SetPixelFormat(PixelFormat::pf15bit);
  // Byte 1 is the high byte of the first little-endian 16-bit pixel, so 0x80 is its unused top
  // bit.
  EXPECT_EQ(b.ScanLine(0)[1] & 0x80, 0);
}

TEST(Bitmap, ResizeKeepsTopLeftAndFillsWhite) {
  for (PixelFormat pf : {PixelFormat::pf1bit, PixelFormat::pf4bit, PixelFormat::pf8bit, PixelFormat::pf24bit}) {
    TBitmap b(2, 2, pf);
    b.Fill(MakeColor(0, 0, 0));
    // At 1 bit the old and new columns share one byte, so the white fill must leave the
    // neighbouring black bits alone.
    b.SetSize(5, 3);
    EXPECT_EQ(b.GetPixel(1, 1), MakeColor(0, 0, 0));
    EXPECT_EQ(b.GetPixel(4, 0), MakeColor(255, 255, 255));
    EXPECT_EQ(b.GetPixel(0, 2), MakeColor(255, 255, 255));
  }
  TBitmap e;  // the loading step's empty start
  // The height must be remembered while the width is still 0 and there are no pixels to hold.
  e.SetHeight(4);
  e.SetWidth(3);
  EXPECT_EQ(e.GetPixel(2, 3), MakeColor(255, 255, 255));
}

TEST(Bitmap, NearestStretchPicksCentres) {
  TBitmap src(4, 1, PixelFormat::pf8bit);
  for (int x = 0; x < 4; ++x) src.ScanLine(0)[x] = static_cast<uint8_t>(x + 10);
  TBitmap up = StretchNearest(src, 8, 2);
  const uint8_t want_up[] = {10, 10, 11, 11, 12, 12, 13, 13};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(up.ScanLine(1)[x], want_up[x]);
  TBitmap down = StretchNearest(src, 3, 1);  // (2x+1)*4 div 6: 0, 2, 3
  EXPECT_EQ(down.ScanLine(0)[0], 10);
  EXPECT_EQ(down.ScanLine(0)[1], 12);
  EXPECT_EQ(down.ScanLine(0)[2], 13);
  // Nine packed pixels spill into a second byte, and pixel 7 is the last bit of the first.
  TBitmap bits(9, 1, PixelFormat::pf1bit);
  bits.SetPixel(7, 0, MakeColor(255, 255, 255));  // (2*2+1)*9 div 6 = 7
  EXPECT_EQ(StretchNearest(bits, 3, 1).GetPixel(2, 0), MakeColor(255, 255, 255));
}

TEST(Palette, HalftoneHasSystemColoursAtBothEndsAndTheCube) {
  const Palette& h = HalftonePalette();
  ASSERT_EQ(h.size(), 256u);
  EXPECT_EQ(h[9], (PaletteEntry{166, 202, 240}));
  EXPECT_EQ(h[10], (PaletteEntry{0, 0, 0}));
  // The cube starts at index 10 with steps of 51 per channel, red weighing 36, green 6 and blue 1:
  // 10 + 180 + 12 + 1 = 203.
  EXPECT_EQ(h[10 + 36 * 5 + 6 * 2 + 1], (PaletteEntry{255, 102, 51}));
  EXPECT_EQ(h[246], (PaletteEntry{255, 251, 240}));
  EXPECT_EQ(h[255], (PaletteEntry{255, 255, 255}));
  EXPECT_EQ(NearestPaletteIndex(h, 0, 0, 0), 0);  // lowest index on ties
}

TEST(Bitmap, AbsurdSizesAreRefused) {
  // This would need 10.8 billion bytes, more than a 32-bit size can hold.
  EXPECT_THROW(TBitmap(60000, 60000, PixelFormat::pf24bit), ImageError);
  EXPECT_THROW(TBitmap(-1, 5, PixelFormat::pf24bit), ImageError);
}

TEST(Cp1251, RoundTripsCyrillicAndRefusesWhatItCannotHold) {
  std::string cp;
  ASSERT_TRUE(Utf8ToCp1251("Тест Ёё", cp));
  // The cast matters where char is signed, since 0xD2 would otherwise compare as a negative
  // number.
  EXPECT_EQ(static_cast<uint8_t>(cp[0]), 0xD2);
  EXPECT_EQ(static_cast<uint8_t>(cp[5]), 0xA8);
  EXPECT_EQ(static_cast<uint8_t>(cp[6]), 0xB8);
  EXPECT_EQ(Cp1251ToUtf8(cp), "Тест Ёё");
  EXPECT_FALSE(Utf8ToCp1251("漢", cp));
}

// Large blocks come back from the pool for the next file: a block asked for zeroed is zero although the
// block it reuses was written; one left uninitialised keeps its row padding defined.
TEST(PixelMemory, ReusedBlocksAreZeroedWhenAskedAndBitmapPaddingIsDefined) {
  ReleasePooledMemory();
  // The odd 5 bytes make the size no multiple of the pooled block size, so the tail is covered
  // too.
  const size_t size = 3 * kPooledBlockBytes + 5;
  for (int round = 0; round < 3; ++round) {
    {
      // The inner scope ends before the next request, which gives the written block back for
      // reuse.
      PixelMemory dirty(size, false);
      std::memset(dirty.data(), 0xA5, dirty.size());
    }
    PixelMemory clean(size);
    ASSERT_EQ(clean.size(), size);
    // A step just under 4096 touches each 4096-byte stretch at a shifting offset; the last byte is
    // checked separately.
    for (size_t i = 0; i < size; i += 4093) ASSERT_EQ(clean.data()[i], 0) << i;
    EXPECT_EQ(clean.data()[size - 1], 0);
    PixelMemory copy = clean;
    EXPECT_EQ(std::memcmp(copy.data(), clean.data(), size), 0);
  }
  {
    TBitmap dirty(1001, 1000, PixelFormat::pf24bit);
    std::memset(dirty.Bits(), 0xA5, dirty.Stride() * 1000);
  }
  TBitmap fresh(1001, 1000, PixelFormat::pf24bit, TBitmap::Uninitialised{});
  // A row holds 1001 * 3 = 3003 bytes in a stride of 3004, so byte 3003 is the only padding; the
  // pixels themselves are unspecified here and not read.
  for (int y = 0; y < 1000; ++y) EXPECT_EQ(fresh.ScanLine(y)[3003], 0) << y;
  ReleasePooledMemory();
}

}  // namespace
}  // namespace ravlo
