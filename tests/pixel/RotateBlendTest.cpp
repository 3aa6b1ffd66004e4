#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "pixel/Blend.h"
#include "pixel/Rotate.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

constexpr TColor kFill = MakeColor(1, 2, 3);

// Pixel (x, y) of this bitmap has red x, green y and blue 200, so every source pixel is recognisable.
TBitmap Numbered(int w, int h, PixelFormat pf = PixelFormat::pf24bit) {
  TBitmap b(w, h, PixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, MakeColor(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 200));
  b.SetPixelFormat(pf);
  return b;
}
TColor At(int x, int y) { return MakeColor(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 200); }

// Checks that every pixel of b is source pixel source(x, y), or the fill colour where that is (-1, -1).
template <class F>
void ExpectMapping(const TBitmap& b, int w, int h, F source) {
  ASSERT_EQ(b.Width(), w);
  ASSERT_EQ(b.Height(), h);
  ASSERT_EQ(b.GetPixelFormat(), PixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto [sx, sy] = source(x, y);
      EXPECT_EQ(b.GetPixel(x, y), sx < 0 ? kFill : At(sx, sy)) << x << "," << y;
    }
}

TEST(Rotate, RightAnglesAndWholeTurns) {
  for (double angle : {0.0, 360.0, 720.0, -360.0}) {
    TBitmap b = Numbered(4, 2, PixelFormat::pf32bit);
    RotateBitmap(b, kFill, angle);
    ExpectMapping(b, 4, 2, [](int x, int y) { return std::pair{x, y}; });
  }
  TBitmap b = Numbered(4, 2);
  RotateBitmap(b, kFill, 90);  // the top edge becomes the right edge
  ExpectMapping(b, 2, 4, [](int x, int y) { return std::pair{y, 1 - x}; });
  EXPECT_EQ(b.GetPixel(1, 0), At(0, 0));
  b = Numbered(4, 2);
  RotateBitmap(b, kFill, 270);  // the top edge becomes the left edge
  ExpectMapping(b, 2, 4, [](int x, int y) { return std::pair{3 - y, x}; });
  EXPECT_EQ(b.GetPixel(0, 3), At(0, 0));
  b = Numbered(4, 2);
  RotateBitmap(b, kFill, 180);
  ExpectMapping(b, 4, 2, [](int x, int y) { return std::pair{3 - x, 1 - y}; });
  // Four quarter turns give the original back.
  b = Numbered(7, 3);
  for (int i = 0; i < 4; ++i) RotateBitmap(b, kFill, 90);
  ExpectMapping(b, 7, 3, [](int x, int y) { return std::pair{x, y}; });
}

TEST(Rotate, GeneralPath) {
  // -90 is not a right-angle case: the nearest-neighbour turn loses the left column and fills the top row.
  TBitmap b = Numbered(4, 2);
  RotateBitmap(b, kFill, -90);
  ExpectMapping(b, 2, 4, [](int x, int y) { return y == 0 ? std::pair{-1, -1} : std::pair{4 - y, x}; });

  // 45 degrees: corners (0, 0), (71, 71), (0, 141), (-71, 71).
  b = Numbered(100, 100);
  RotateBitmap(b, kFill, 45);
  ASSERT_EQ(b.Width(), 142);
  ASSERT_EQ(b.Height(), 141);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{141, 0}, std::pair{0, 140}, std::pair{141, 140}})
    EXPECT_EQ(b.GetPixel(x, y), kFill);
  EXPECT_EQ(b.GetPixel(71, 0), At(0, 0));   // the source's top-left corner is the top vertex
  EXPECT_EQ(b.GetPixel(71, 70), At(49, 49));  // round(70 sin 45) on both axes
  int filled = 0;
  for (int y = 0; y < 141; ++y)
    for (int x = 0; x < 142; ++x) filled += b.GetPixel(x, y) == kFill;
  EXPECT_NEAR(filled, 142 * 141 - 100 * 100, 300);

  // A fraction of a degree takes the general path too, even next to a right angle.
  b = Numbered(10, 4);
  RotateBitmap(b, kFill, 90.5);
  EXPECT_EQ(b.Width(), 4);
  EXPECT_EQ(b.Height(), 10);

  for (double angle : {0.0, 45.0, 90.0, 180.0, 33.3}) {
    TBitmap empty;
    RotateBitmap(empty, kFill, angle);
    EXPECT_EQ(empty.Width(), 0);
    EXPECT_EQ(empty.Height(), 0);
  }
}

TEST(Blend, MixesTheImageIntoTheLogo) {
  TBitmap image(6, 4, PixelFormat::pf24bit);
  image.Fill(MakeColor(200, 100, 10));
  const TColor key = MakeColor(0, 255, 0);
  const auto logo_with_key = [&] {
    TBitmap logo(4, 3, PixelFormat::pf24bit);
    logo.Fill(MakeColor(0, 50, 255));
    logo.SetPixel(1, 1, key);
    logo.SetPixel(2, 1, MakeColor(0, 254, 0));  // one step off the key: blended
    return logo;
  };
  struct Case { uint8_t transparency; TColor mixed, unkeyed; };
  // round(image * t/255 + logo * (1 - t/255)); at 128: red 100.39, green 75.10, blue 5.02 + 127.00.
  const Case cases[] = {{0, MakeColor(0, 50, 255), key},
                        {255, MakeColor(200, 100, 10), MakeColor(200, 100, 10)},
                        {128, MakeColor(100, 75, 132), MakeColor(100, 177, 5)}};
  for (const Case& c : cases) {
    TBitmap logo = logo_with_key();
    BlendBitmaps(image, logo, c.transparency, 1, 1, key, true);
    EXPECT_EQ(logo.GetPixel(0, 0), c.mixed) << int(c.transparency);
    EXPECT_EQ(logo.GetPixel(1, 1), key);
    EXPECT_NE(logo.GetPixel(2, 1), c.transparency ? MakeColor(0, 254, 0) : key);
    logo = logo_with_key();
    BlendBitmaps(image, logo, c.transparency, 1, 1, key, false);  // without the key it is blended too
    EXPECT_EQ(logo.GetPixel(1, 1), c.unkeyed) << int(c.transparency);
  }
  // Only the part over the image changes: from x = -5 the columns from 5 on, and nothing wholly outside.
  TBitmap wide(12, 2, PixelFormat::pf24bit);
  wide.Fill(MakeColor(0, 0, 0));
  BlendBitmaps(image, wide, 255, -5, 3, key, false);
  for (int x = 0; x < 12; ++x) {
    EXPECT_EQ(wide.GetPixel(x, 0), x >= 5 && x < 11 ? MakeColor(200, 100, 10) : MakeColor(0, 0, 0)) << x;
    EXPECT_EQ(wide.GetPixel(x, 1), MakeColor(0, 0, 0)) << x;  // below the image
  }
  for (auto [x, y] : {std::pair{6, 0}, std::pair{-12, 0}, std::pair{0, 4}, std::pair{0, -2}}) {
    TBitmap logo(12, 2, PixelFormat::pf8bit);
    logo.Fill(MakeColor(0, 0, 0));
    BlendBitmaps(image, logo, 255, x, y, key, false);
    EXPECT_EQ(logo.GetPixelFormat(), PixelFormat::pf24bit);
    for (int px = 0; px < 12; ++px) EXPECT_EQ(logo.GetPixel(px, 1), MakeColor(0, 0, 0));
  }
}

}  // namespace
}  // namespace ravlo

namespace ravlo {
namespace {

bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
  return true;
}

TEST(Orient, TurnsAreTheRightAngleTurnsAndMirrorsCompose) {
  const TBitmap b = Numbered(5, 3);
  // The quarter and half turns are RotateBitmap's exact ones.
  for (const auto& [orientation, angle] : {std::pair{3, 180.0}, {6, 90.0}, {8, 270.0}}) {
    TBitmap turned = b;
    RotateBitmap(turned, kFill, angle);
    EXPECT_TRUE(SamePixels(OrientBitmap(b, orientation), turned)) << orientation;
  }
  ExpectMapping(OrientBitmap(b, 2), 5, 3, [](int x, int y) { return std::pair{4 - x, y}; });
  ExpectMapping(OrientBitmap(b, 4), 5, 3, [](int x, int y) { return std::pair{x, 2 - y}; });
  ExpectMapping(OrientBitmap(b, 5), 3, 5, [](int x, int y) { return std::pair{y, x}; });
  ExpectMapping(OrientBitmap(b, 7), 3, 5, [](int x, int y) { return std::pair{4 - y, 2 - x}; });
  // A mirror followed by a quarter turn is a transposition; 1 and values outside 1..8 keep the picture.
  EXPECT_TRUE(SamePixels(OrientBitmap(OrientBitmap(b, 4), 6), OrientBitmap(b, 5)));
  EXPECT_TRUE(SamePixels(OrientBitmap(OrientBitmap(b, 2), 6), OrientBitmap(b, 7)));
  for (int o : {0, 1, 9, -3}) EXPECT_TRUE(SamePixels(OrientBitmap(b, o), b)) << o;
}

TEST(Orient, EveryPixelFormatKeepsItsFormatAndPalette) {
  // Odd sizes, so that packed rows end inside a byte and rows have padding.
  for (const PixelFormat pf : {PixelFormat::pf1bit, PixelFormat::pf4bit, PixelFormat::pf8bit, PixelFormat::pf15bit,
                               PixelFormat::pf16bit, PixelFormat::pf24bit, PixelFormat::pf32bit}) {
    const TBitmap b = test::RandomBitmap(13, 7, pf, 7);
    TBitmap wide = b;
    wide.SetPixelFormat(PixelFormat::pf24bit);
    for (int o = 1; o <= 8; ++o) {
      const TBitmap got = OrientBitmap(b, o);
      EXPECT_EQ(got.GetPixelFormat(), pf);
      EXPECT_EQ(got.Colors(), b.Colors());
      // The same as turning the picture widened to 24 bits.
      EXPECT_TRUE(SamePixels(got, OrientBitmap(wide, o))) << BitsPerPixel(pf) << " bits, orientation " << o;
    }
  }
}

}  // namespace
}  // namespace ravlo
