// The logo: preparation of picture and text logos, and their placement on the image and on the strips.
#include <gtest/gtest.h>

#include "encoders/Writers.h"
#include "logo/Logo.h"
#include "platform/Limits.h"
#include "platform/qt/TextDraw.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

using test::Solid;
using test::TempDir;
using test::WriteFile;

constexpr TColor kGrey = MakeColor(0x40, 0x40, 0x40);
constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kBlue = MakeColor(0, 0, 255);
constexpr TColor kGreen = MakeColor(0, 255, 0);
constexpr TColor kWhite = MakeColor(255, 255, 255);

// A red picture logo with blue corners: the bottom-left one is its key, and after a quarter turn another
// corner is the bottom-left pixel that keyed drawing leaves out.
PreparedLogo RedLogo(int w, int h) {
  PreparedLogo logo;
  logo.bitmap = Solid(w, h, kRed);
  for (int y : {0, h - 1})
    for (int x : {0, w - 1}) logo.bitmap.SetPixel(x, y, kBlue);
  logo.key = logo.fill = kBlue;
  return logo;
}

// Sliders that remember their maxima and lower their positions, as the window's do.
struct Sliders : LogoSliders {
  int x = 0, y = 0, max_x = -1, max_y = -1, notices = 0;
  int SetMaximumX(int m) override {
    max_x = std::max(m, 1);
    x = std::min(x, max_x);
    return x;
  }
  int SetMaximumY(int m) override {
    max_y = std::max(m, 1);
    y = std::min(y, max_y);
    return y;
  }
  void LogoTooLarge() override { ++notices; }
};

struct Box {
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;  // inclusive
};
Box BoxOf(const TBitmap& image, TColor c) {
  Box b;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (image.GetPixel(x, y) == c) {
        b.left = std::min(b.left, x), b.right = std::max(b.right, x);
        b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
      }
  return b;
}
int Count(const TBitmap& image, TColor c) {
  int n = 0;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) n += image.GetPixel(x, y) == c;
  return n;
}

TEST(PlaceLogo, PositionsAndSliderMaxima) {
  struct Case {
    const char* what;
    int iw, ih, lw, lh;
    LogoAnchor anchor;
    LogoStrip strip;
    int x, y;  // slider positions before
    int out_w, out_h, left, top, max_x, max_y, x_after, y_after;
  };
  const Case cases[] = {
      {"bottom right", 800, 600, 100, 50, LogoAnchor::BottomRight, LogoStrip::None, 10, 20, 800, 600, 690, 530, 350, 275, 10, 20},
      {"X at 300 stays", 800, 600, 100, 50, LogoAnchor::BottomRight, LogoStrip::None, 300, 0, 800, 600, 400, 550, 350, 275, 300, 0},
      {"wide logo lowers X", 800, 600, 700, 50, LogoAnchor::BottomLeft, LogoStrip::None, 300, 0, 800, 600, 50, 550, 50, 275, 50, 0},
      {"top left", 800, 600, 100, 50, LogoAnchor::TopLeft, LogoStrip::None, 7, 9, 800, 600, 7, 9, 350, 275, 7, 9},
      {"top right", 800, 600, 100, 50, LogoAnchor::TopRight, LogoStrip::None, 7, 9, 800, 600, 693, 9, 350, 275, 7, 9},
      {"centre ignores X and Y", 1000, 501, 101, 51, LogoAnchor::Centre, LogoStrip::None, 5, 5, 1000, 501, 450, 225, 449, 225, 5, 5},
      {"maximum 0 becomes 1", 101, 52, 100, 50, LogoAnchor::TopLeft, LogoStrip::None, 3, 3, 101, 52, 1, 1, 1, 1, 1, 1},
      {"right strip", 800, 600, 200, 50, LogoAnchor::None, LogoStrip::Right, 90, 500, 850, 600, 800, 400, -1, 400, 90, 400},
      {"bottom strip", 800, 600, 200, 50, LogoAnchor::None, LogoStrip::Bottom, 700, 90, 800, 650, 600, 600, 600, -1, 600, 90},
  };
  for (const Case& c : cases) {
    for (bool preview : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (preview ? ", preview" : ""));
      TBitmap image = Solid(c.iw, c.ih, kGrey);
      PreparedLogo logo = RedLogo(c.lw, c.lh);
      Sliders s;
      s.x = c.x, s.y = c.y;
      PlaceLogo(image, logo, {c.anchor, c.strip, 0, 0, preview}, s);
      EXPECT_EQ(image.Width(), c.out_w);
      EXPECT_EQ(image.Height(), c.out_h);
      const Box b = BoxOf(image, kRed);
      EXPECT_EQ(b.left, c.left);
      EXPECT_EQ(b.top, c.top);
      EXPECT_EQ(s.max_x, c.max_x);
      EXPECT_EQ(s.max_y, c.max_y);
      EXPECT_EQ(s.x, c.x_after);
      EXPECT_EQ(s.y, c.y_after);
      EXPECT_EQ(Count(image, kBlue), 0) << "the key colour is left out";
      EXPECT_EQ(s.notices, 0);
    }
  }
}

TEST(PlaceLogo, RightStripTurnsTheLogoToReadUpwards) {
  TBitmap image = Solid(800, 600, kGrey);
  PreparedLogo logo = RedLogo(200, 50);
  logo.bitmap.SetPixel(199, 1, kGreen);  // the right edge becomes the top edge of the turned logo
  Sliders s;
  s.y = 100;
  PlaceLogo(image, logo, {LogoAnchor::None, LogoStrip::Right, 0, 0, false}, s);
  EXPECT_EQ(image.GetPixel(801, 100), kGreen);
  const Box b = BoxOf(image, kRed);
  EXPECT_EQ(b.right, 849);
  EXPECT_EQ(b.bottom, 299);
  EXPECT_EQ(image.GetPixel(820, 0), kWhite) << "the strip's new pixels are white";
}

TEST(PlaceLogo, TooLargeLogoLeavesTheImageAlone) {
  struct Case {
    int iw, ih, lw, lh;
    LogoStrip strip;
  };
  for (const Case& c : {Case{800, 600, 800, 50, LogoStrip::None}, Case{800, 600, 100, 600, LogoStrip::None},
                        Case{800, 600, 600, 10, LogoStrip::Right}, Case{800, 600, 800, 10, LogoStrip::Bottom}}) {
    TBitmap image = Solid(c.iw, c.ih, kGrey);
    PreparedLogo logo = RedLogo(c.lw, c.lh);
    Sliders s;
    PlaceLogo(image, logo, {LogoAnchor::BottomLeft, c.strip, 0, 0, false}, s);
    EXPECT_EQ(s.notices, 1);
    EXPECT_EQ(image.Width(), c.iw);
    EXPECT_EQ(image.Height(), c.ih);
    EXPECT_EQ(Count(image, kRed), 0);
    EXPECT_EQ(s.max_x, -1) << "no slider is touched";
  }
}

TEST(PlaceLogo, TurnedLogoLeavesItsKeyedCornersOut) {
  TBitmap image = Solid(800, 600, kGrey);
  PreparedLogo logo = RedLogo(100, 50);
  Sliders s;
  s.x = 10, s.y = 20;
  PlaceLogo(image, logo, {LogoAnchor::BottomLeft, LogoStrip::None, 0, 45, false}, s);
  // Turned by 45 degrees the logo is 106 x 106; it sits at (X, height - 106 - Y).
  const Box b = BoxOf(image, kRed);
  EXPECT_GE(b.left, 10);
  EXPECT_LE(b.right, 10 + 105);
  EXPECT_GE(b.top, 600 - 106 - 20);
  EXPECT_LE(b.bottom, 600 - 20 - 1);
  EXPECT_EQ(image.GetPixel(10, 600 - 106 - 20), kGrey) << "the filled corner is keyed out";
  EXPECT_EQ(image.GetPixel(10 + 105, 600 - 20 - 1), kGrey);
  EXPECT_EQ(Count(image, kBlue), 0);
}

TEST(PlaceLogo, TransparencyMixesTheImageIn) {
  // Full transparency on a strip: every logo pixel takes the strip's white.
  TBitmap image = Solid(800, 600, kGrey);
  PreparedLogo logo = RedLogo(200, 50);
  Sliders s;
  PlaceLogo(image, logo, {LogoAnchor::None, LogoStrip::Bottom, 255, 0, false}, s);
  EXPECT_EQ(Count(image, kWhite), 800 * 50);
  // Half on the image: the mix, rounded halves to even.
  TBitmap small = Solid(10, 10, MakeColor(0, 0, 0));
  PreparedLogo half = RedLogo(4, 4);
  PlaceLogo(small, half, {LogoAnchor::TopLeft, LogoStrip::None, 128, 0, false}, s);
  EXPECT_EQ(small.GetPixel(1, 0), MakeColor(127, 0, 0));  // 255 x (1 - 128/255) = 127
}

TEST(PlaceLogo, NoAnchorStampsNothingAndEmptyLogoNothingEither) {
  TBitmap image = Solid(50, 50, kGrey);
  PreparedLogo logo = RedLogo(10, 10);
  Sliders s;
  PlaceLogo(image, logo, {LogoAnchor::None, LogoStrip::None, 0, 0, false}, s);
  EXPECT_EQ(Count(image, kGrey), 2500);
  PreparedLogo empty;
  PlaceLogo(image, empty, {LogoAnchor::TopLeft, LogoStrip::None, 0, 0, false}, s);
  EXPECT_EQ(Count(image, kGrey), 2500);
}

// ---- picture logos ----

std::function<int()> Percent(int p) {
  return [p] { return p; };
}

TEST(PrepareImageLogo, PercentScaling) {
  TempDir dir;
  struct Case {
    int lw, lh, iw, ih, p, w, h;
  };
  for (const Case& c : {Case{400, 100, 1000, 600, 50, 500, 125}, Case{100, 100, 301, 200, 33, 99, 99},
                        Case{50, 200, 1000, 600, 10, 25, 100}, Case{3, 2, 10, 10, 50, 5, 3} /* 3 x 5/3 = 5; 2 x 5/3 = 3.33 */,
                        Case{4, 1, 10, 10, 10, 1, 0} /* 0.25 rounds to 0: an empty logo */}) {
    SCOPED_TRACE(std::to_string(c.lw) + "x" + std::to_string(c.lh) + " at " + std::to_string(c.p));
    const auto file = dir / "logo.bmp";
    WriteFile(file, EncodeBmp(test::RandomBitmap(c.lw, c.lh, 1)));
    const std::function<int()> p = Percent(c.p);
    PreparedLogo logo = PrepareImageLogo(file, c.iw, c.ih, &p);
    EXPECT_EQ(logo.bitmap.Width(), c.w);
    EXPECT_EQ(logo.bitmap.Height(), c.h);
  }
}

TEST(PrepareImageLogo, KeyIsTheBottomLeftPixelAfterScaling) {
  TempDir dir;
  TBitmap b = Solid(4, 4, kRed);
  b.SetPixel(0, 3, kBlue);
  b.SetPixel(0, 2, kGreen);
  WriteFile(dir / "l.bmp", EncodeBmp(b));
  PreparedLogo own = PrepareImageLogo(dir / "l.bmp", 100, 100, nullptr);
  EXPECT_EQ(own.key, kBlue);
  EXPECT_EQ(own.fill, kBlue);
  EXPECT_FALSE(own.opaque);
  const std::function<int()> half = Percent(1);  // 4 x 4 -> 1 x 1 takes source pixel (2, 2)
  EXPECT_EQ(PrepareImageLogo(dir / "l.bmp", 100, 100, &half).key, kRed);
}

TEST(PrepareImageLogo, ReaderByExtensionAndContent) {
  TempDir dir;
  const TBitmap picture = Solid(8, 6, kGreen);
  WriteFile(dir / "jpeg.bmp", EncodeJpeg(picture, 90));  // a JPEG under a lower-case BMP name
  EXPECT_EQ(PrepareImageLogo(dir / "jpeg.bmp", 100, 100, nullptr).bitmap.Width(), 8);
  WriteFile(dir / "text.gif", {'h', 'e', 'l', 'l', 'o'});
  EXPECT_THROW(PrepareImageLogo(dir / "text.gif", 100, 100, nullptr), LogoLoadError);
  WriteFile(dir / "bad.png", {'h', 'e', 'l', 'l', 'o'});
  EXPECT_THROW(PrepareImageLogo(dir / "bad.png", 100, 100, nullptr), LogoLoadError);
  WriteFile(dir / "bad.psp", {'h', 'e', 'l', 'l', 'o'});
  EXPECT_THROW(PrepareImageLogo(dir / "bad.psp", 100, 100, nullptr), LogoLoadError);
  WriteFile(dir / "bad.emf", {'h', 'e', 'l', 'l', 'o'});
  EXPECT_THROW(PrepareImageLogo(dir / "bad.emf", 100, 100, nullptr), LogoLoadError);
  EXPECT_THROW(PrepareImageLogo(dir / "missing.png", 100, 100, nullptr), LogoLoadError);
  // Another extension: an empty logo, whatever the file holds.
  WriteFile(dir / "picture.xyz", EncodeBmp(picture));
  EXPECT_TRUE(PrepareImageLogo(dir / "picture.xyz", 100, 100, nullptr).bitmap.Empty());
  // Recognised by content but unreadable: empty.
  FileBytes cut = EncodeBmp(Solid(64, 64, kRed));
  cut.resize(60);
  WriteFile(dir / "cut.bmp", cut);
  const PreparedLogo unreadable = PrepareImageLogo(dir / "cut.bmp", 100, 100, nullptr);
  EXPECT_TRUE(unreadable.bitmap.Empty());
  EXPECT_FALSE(unreadable.note.empty());  // the reader's words, for the file's line
  // A PNG logo cut short fails: its lower half would be missing.
  FileBytes half = EncodePng(Solid(64, 64, kRed), 0);
  half.resize(half.size() / 2);
  WriteFile(dir / "half.png", half);
  EXPECT_THROW(PrepareImageLogo(dir / "half.png", 100, 100, nullptr), LogoLoadError);
  // ... and scaling that empty logo by percent is a failure of its own, not a division by zero.
  const std::function<int()> p = Percent(50);
  EXPECT_THROW(PrepareImageLogo(dir / "cut.bmp", 100, 100, &p), std::runtime_error);
  // The percent is read only when the file has loaded.
  const std::function<int()> never = [] () -> int { throw std::logic_error("read"); };
  EXPECT_THROW(PrepareImageLogo(dir / "text.gif", 100, 100, &never), LogoLoadError);
  EXPECT_THROW(PrepareImageLogo(dir / "jpeg.bmp", 100, 100, &never), std::logic_error);
}

TEST(PrepareImageLogo, PngTransparencyFoldsIntoColours) {
  const auto data = test::TestData() / "logo";
  struct Case {
    const char* file;
    std::vector<TColor> row0, row1;
  };
  const Case cases[] = {
      // Fully transparent pixels become black, half-transparent ones are mixed towards it.
      {"rgba.png", {MakeColor(200, 10, 20), MakeColor(128, 128, 128), MakeColor(0, 0, 0)},
       {MakeColor(0, 0, 0), MakeColor(10, 200, 30), MakeColor(0, 0, 255)}},
      // A tRNS colour of an RGB file is not applied.
      {"rgb_trns.png", {MakeColor(255, 0, 255), MakeColor(10, 20, 30)}, {}},
      // An indexed file's palette alphas act, towards its first fully transparent entry.
      {"indexed_trns.png", {MakeColor(255, 0, 0), MakeColor(0, 255, 0), MakeColor(128, 255, 128)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    PreparedLogo logo = PrepareImageLogo(data / c.file, 100, 100, nullptr);
    ASSERT_EQ(logo.bitmap.Width(), static_cast<int>(c.row0.size()));
    for (size_t x = 0; x < c.row0.size(); ++x) EXPECT_EQ(logo.bitmap.GetPixel(int(x), 0), c.row0[x]) << x;
    for (size_t x = 0; x < c.row1.size(); ++x) EXPECT_EQ(logo.bitmap.GetPixel(int(x), 1), c.row1[x]) << x;
    EXPECT_EQ(logo.key, logo.bitmap.GetPixel(0, logo.bitmap.Height() - 1));
  }
}

// Text in metafile logos is laid out with the platform's fonts: this program makes no Qt application of its
// own, so the logo code must see to one (ctest runs each test in a process of its own).
TEST(PrepareImageLogo, MetafilesThatDrawTextPlayWithoutAnApplicationOfTheCaller) {
  const auto corpora = test::Corpora();
  const char* files[] = {"libwmf-examples/formula1.wmf", "apache-poi-metafiles/SimpleEMF_windows.emf",
                         "libwmf-examples/text.wmf"};
  for (const char* f : files) {
    SCOPED_TRACE(f);
    const PreparedLogo logo = PrepareImageLogo(corpora / f, 4000, 4000, nullptr, LogoStrip::None);
    ASSERT_FALSE(logo.bitmap.Empty());
    EXPECT_GT(logo.bitmap.Width() * logo.bitmap.Height() - Count(logo.bitmap, kWhite), 0) << "no ink";
  }
  // A WMF without a window extent is as large as what it draws: text.wmf's lines of text.
  const PreparedLogo text = PrepareImageLogo(corpora / "libwmf-examples/text.wmf", 4000, 4000, nullptr);
  EXPECT_GT(text.bitmap.Width(), 100);
  EXPECT_GT(text.bitmap.Height(), 300);
  EXPECT_LT(text.bitmap.Width(), 1000);
  EXPECT_LT(text.bitmap.Height(), 500);
}

// Tiny metafiles that describe vast pictures cost no more than the picture that can be shown: with pixel
// buffers capped at 8 MB, any attempt at their full size would fail the logo.
TEST(PrepareImageLogo, MetafileBombsArePreparedAtTheSizeThatCanBeShown) {
  const auto data = test::TestData() / "logo";
  const ImageLimits keep = CurrentLimits();
  CurrentLimits().max_bytes = 8 << 20;
  // 46 bytes, a 15360 x 15360 canvas: larger than the image in every placement, so not played.
  for (LogoStrip strip : {LogoStrip::None, LogoStrip::Bottom, LogoStrip::Right}) {
    const PreparedLogo logo = PrepareImageLogo(data / "placeable_bomb.wmf", 800, 600, nullptr, strip);
    EXPECT_TRUE(logo.too_large);
    EXPECT_TRUE(logo.bitmap.Empty());
    TBitmap image = Solid(800, 600, kGrey);
    PreparedLogo placed = logo;
    Sliders sliders;
    PlaceLogo(image, placed, LogoPlacement{LogoAnchor::BottomLeft, strip, 0, 0, false}, sliders);
    EXPECT_EQ(sliders.notices, 1);
    EXPECT_EQ(image.Width(), 800);
    EXPECT_EQ(image.Height(), 600);
  }
  // Scaled by percent it is played at the scaled size: 50 % of 800 is 400 x 400.
  const std::function<int()> half = Percent(50);
  const PreparedLogo scaled = PrepareImageLogo(data / "placeable_bomb.wmf", 800, 600, &half, LogoStrip::None);
  EXPECT_EQ(scaled.bitmap.Width(), 400);
  EXPECT_EQ(scaled.bitmap.Height(), 400);
  // 1.4 KB: ten 16000 x 16000 run-length bitmaps stretched over a 100 x 100 picture, decoded at its size.
  const PreparedLogo runs = PrepareImageLogo(data / "rle_bomb.emf", 800, 600, nullptr, LogoStrip::None);
  EXPECT_EQ(runs.bitmap.Width(), 100);
  EXPECT_EQ(runs.bitmap.Height(), 100);
  EXPECT_EQ(runs.key, kRed);  // the bottom row's red run reaches the bottom-left pixel
  CurrentLimits() = keep;
}

// A photo logo takes the general reader: its colours over black, at 24 bits, like a PNG logo with alpha.
TEST(PrepareImageLogo, PhotoLogoIsItsColoursOverBlack) {
  const auto file = test::TestData() / "readers" / "photo" / "webp_lossless_alpha.webp";
  TempDir dir;
  std::filesystem::copy_file(file, dir / "logo.WEBP");
  const PreparedLogo logo = PrepareImageLogo(dir / "logo.WEBP", 100, 100, nullptr);
  ASSERT_EQ(logo.bitmap.Width(), 23);
  EXPECT_EQ(logo.bitmap.GetPixelFormat(), PixelFormat::pf24bit);
  EXPECT_EQ(logo.bitmap.GetPixel(1, 2), MakeColor(17, 30, 65));  // opaque: as stored
  EXPECT_EQ(logo.bitmap.GetPixel(22, 0), MakeColor(0, 0, 0));    // transparent: black
}

// ---- text logos ----

TEST(TextLogo, FontSizesAndColours) {
  const int points[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
  const int pixels[] = {11, 12, 13, 15, 16, 19, 21, 24, 27, 29, 32, 35, 37, 48, 64, 96};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(FontPointsOfItem(i), points[i]);
    EXPECT_EQ(FontPixelSize(points[i]), pixels[i]);
  }
  EXPECT_EQ(FontPointsOfItem(-1), 20);
  EXPECT_EQ(LogoListColour(10), kRed);
  EXPECT_EQ(LogoListColour(0), 0u);
  EXPECT_EQ(LogoListColour(5), MakeColor(0, 0, 0x80));
  EXPECT_EQ(LogoListColour(16), kWhite);
}

TextLogoSettings Text(const std::string& text) {
  TextLogoSettings s;
  s.text = text;
  return s;
}

TEST(TextLogo, DrawnWithoutSmoothingOnItsBackground) {
  PreparedLogo plain = PrepareTextLogo(Text("Тест"));
  ASSERT_FALSE(plain.bitmap.Empty());
  EXPECT_EQ(plain.key, kWhite);
  EXPECT_EQ(plain.fill, kWhite);
  EXPECT_FALSE(plain.opaque);
  const int red = Count(plain.bitmap, kRed), white = Count(plain.bitmap, kWhite);
  EXPECT_GT(red, 50);
  EXPECT_EQ(red + white, plain.bitmap.Width() * plain.bitmap.Height()) << "only glyph and background pixels";

  TextLogoSettings s = Text("Тест");
  s.opaque_background = true;
  s.background = kBlue;
  PreparedLogo opaque = PrepareTextLogo(s);
  EXPECT_TRUE(opaque.opaque);
  EXPECT_EQ(opaque.fill, kBlue);
  EXPECT_EQ(opaque.key, kWhite);
  EXPECT_EQ(Count(opaque.bitmap, kRed), red);
  EXPECT_EQ(Count(opaque.bitmap, kBlue), white);
}

TEST(TextLogo, StyleIsSetBeforeMeasuring) {
  TextLogoSettings s = Text("Ravlo logo");
  const int regular = PrepareTextLogo(s).bitmap.Width();
  s.style_item = 1;
  EXPECT_GT(PrepareTextLogo(s).bitmap.Width(), regular);
  TextLogoSettings underlined = Text("_");  // underline: the line is drawn in the text colour
  underlined.style_item = 3;
  EXPECT_GT(Count(PrepareTextLogo(underlined).bitmap, kRed), 0);
}

TEST(TextLogo, TextTooLongToDrawIsTheLogoSizeNotice) {
  TextLogoSettings s = Text(std::string(5000, 'W'));
  s.size_item = 15;  // 72 points
  PreparedLogo logo = PrepareTextLogo(s);
  EXPECT_TRUE(logo.too_large);
  EXPECT_TRUE(logo.bitmap.Empty());
  TBitmap image = Solid(800, 600, kGrey);
  Sliders sl;
  PlaceLogo(image, logo, {LogoAnchor::BottomLeft, LogoStrip::Bottom, 0, 0, false}, sl);
  EXPECT_EQ(sl.notices, 1);
  EXPECT_EQ(image.Height(), 600) << "no strip added";
}

TEST(TextLogo, WhiteTextOnThePlainBackgroundShowsNothing) {
  TextLogoSettings s = Text("Тест");
  s.colour_item = 16;
  PreparedLogo logo = PrepareTextLogo(s);
  TBitmap image = Solid(200, 100, kGrey);
  Sliders sl;
  PlaceLogo(image, logo, {LogoAnchor::TopLeft, LogoStrip::None, 0, 0, false}, sl);
  EXPECT_EQ(Count(image, kGrey), 200 * 100);
}

TEST(TextLogo, OpaqueTurnedLogoShowsItsBackgroundInTheCorners) {
  TextLogoSettings s = Text("Тест");
  s.opaque_background = true;
  s.background = kBlue;
  PreparedLogo logo = PrepareTextLogo(s);
  const int w = logo.bitmap.Width();
  TBitmap image = Solid(400, 300, kGrey);
  Sliders sl;
  PlaceLogo(image, logo, {LogoAnchor::TopLeft, LogoStrip::None, 0, 30, false}, sl);
  // The top-left corner of the turned logo is outside the turned text: filled with the background.
  EXPECT_EQ(image.GetPixel(0, 0), kBlue);
  EXPECT_EQ(image.GetPixel(logo.bitmap.Width() - 1, 0), kBlue);
  EXPECT_GT(logo.bitmap.Width(), w);
  // In opaque mode a white glyph pixel stays white: white is still the blend key.
  s.colour_item = 16;
  PreparedLogo white = PrepareTextLogo(s);
  TBitmap black = Solid(400, 300, MakeColor(0, 0, 0));
  PlaceLogo(black, white, {LogoAnchor::TopLeft, LogoStrip::None, 128, 0, false}, sl);
  EXPECT_GT(Count(black, kWhite), 0);
  EXPECT_EQ(Count(black, kBlue), 0) << "the background is blended";
}

}  // namespace
}  // namespace ravlo
