// The WebP and AVIF writers: their files read back by the libraries' own command-line decoders (dwebp,
// avifdec), and by our readers where a round trip must be exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "WriterTestKit.h"
#include "encoders/Writers.h"
#include "readers/Decoders.h"

namespace ravlo {
namespace {

using test::Raster;

// The independent decoders: RGBA rows.
Raster Dwebp(const FileBytes& file) {
  test::TempDir dir;
  test::WriteFile(dir / "a.webp", file);
  const test::CommandResult r = test::Run("/usr/bin/dwebp -quiet " + test::Quote((dir / "a.webp").string()) +
                                          " -pam -o " + test::Quote((dir / "a.pam").string()), true);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  return r.exit_code == 0 ? test::ReadNetpbm(test::ReadFile(dir / "a.pam")) : Raster{};
}
Raster Avifdec(const FileBytes& file) {
  test::TempDir dir;
  test::WriteFile(dir / "a.avif", file);
  const test::CommandResult r = test::Run("/usr/bin/avifdec " + test::Quote((dir / "a.avif").string()) + " " +
                                          test::Quote((dir / "a.png").string()), true);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  return r.exit_code == 0 ? test::DecodeWithPillow(dir / "a.png", true) : Raster{};
}

// A picture with alpha as the platform holds it: straight colours `rgb` (a gradient) under alpha `a`
// (another gradient, with a fully transparent and a fully opaque column), stored over black.
struct AlphaPicture {
  TBitmap bitmap;
  Raster straight;  // RGBA before the colours were put over black
};
AlphaPicture MakeAlphaPicture(int w, int h) {
  AlphaPicture p{TBitmap(w, h, PixelFormat::pf32bit), Raster{w, h, 4, {}}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned r = x * 255 / (w - 1), g = y * 255 / (h - 1), b = (x * 7 + y * 13) & 255;
      const unsigned a = x == 0 ? 0 : x == w - 1 ? 255 : (x * 40 + y * 9) % 256;
      p.straight.pixels.insert(p.straight.pixels.end(), {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)});
      uint8_t* d = p.bitmap.ScanLine(y) + 4 * x;
      d[0] = uint8_t((b * a + 127) / 255);
      d[1] = uint8_t((g * a + 127) / 255);
      d[2] = uint8_t((r * a + 127) / 255);
      d[3] = uint8_t(a);
    }
  return p;
}

// The colours a 24-bit bitmap shows, as RGBA rows (opaque).
Raster Opaque(const TBitmap& b) {
  Raster r{b.Width(), b.Height(), 4, {}};
  std::vector<uint8_t> bgr(static_cast<size_t>(b.Width()) * 3);
  for (int y = 0; y < b.Height(); ++y) {
    b.ReadRowBGR(y, bgr.data());
    for (int x = 0; x < b.Width(); ++x) r.pixels.insert(r.pixels.end(), {bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x], 255});
  }
  return r;
}

// Peak signal to noise ratio of the colour channels, in dB.
double Psnr(const Raster& a, const Raster& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  if (a.pixels.size() != b.pixels.size() || a.channels != 4 || b.channels != 4) return 0;
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    if (i % 4 == 3) continue;
    const double e = double(a.pixels[i]) - b.pixels[i];
    sum += e * e;
    ++n;
  }
  return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (sum / n));
}

// Alpha exact; each colour within what putting it over black lost (255 / 2a), where alpha is not 0.
void ExpectStraightAlpha(const Raster& got, const Raster& want, const char* what) {
  ASSERT_EQ(got.channels, 4) << what;
  ASSERT_EQ(got.pixels.size(), want.pixels.size()) << what;
  int worst = 0;
  for (size_t i = 0; i < got.pixels.size(); i += 4) {
    const int a = want.pixels[i + 3];
    ASSERT_EQ(got.pixels[i + 3], a) << what << ", pixel " << i / 4;
    if (a == 0) continue;
    for (int c = 0; c < 3; ++c)
      worst = std::max(worst, std::abs(got.pixels[i + c] - want.pixels[i + c]) - (255 + a) / (2 * a));
  }
  EXPECT_LE(worst, 0) << what;
}

bool HaveDecoders() { return test::HaveTool("/usr/bin/dwebp") && test::HaveTool("/usr/bin/avifdec"); }

TEST(WebpWriter, LosslessFilesHoldTheExactPixels) {
  if (!HaveDecoders()) GTEST_SKIP() << "no webp or libavif-bin";
  // Every layout the writer reads, as the colours it shows; a 32-bit bitmap whose fourth byte is 0
  // everywhere (the platform's conversions leave it so) is opaque.
  for (PixelFormat pf : {PixelFormat::pf24bit, PixelFormat::pf8bit, PixelFormat::pf16bit, PixelFormat::pf4bit,
                         PixelFormat::pf32bit}) {
    TBitmap image = test::PhotoBitmap(41, 27);
    image.SetPixelFormat(pf);
    EXPECT_EQ(Dwebp(EncodeWebp(image, 75, true)).pixels, Opaque(image).pixels) << BitsPerPixel(pf) << " bits";
  }
  // Alpha: unassociated in the file, and our reader puts the colours over black again, byte for byte.
  const AlphaPicture p = MakeAlphaPicture(33, 20);
  const FileBytes file = EncodeWebp(p.bitmap, 75, true);
  ExpectStraightAlpha(Dwebp(file), p.straight, "dwebp");
  const DecodedImage back = DecodeWebp(file);
  ASSERT_EQ(back.layout, Layout::A8R8G8B8);
  for (int y = 0; y < 20; ++y)
    ASSERT_EQ(std::vector<uint8_t>(back.Row(y), back.Row(y) + 33 * 4),
              std::vector<uint8_t>(p.bitmap.ScanLine(y), p.bitmap.ScanLine(y) + 33 * 4)) << "row " << y;
}

TEST(WebpWriter, LossyFilesAreCloseAndFollowTheQuality) {
  if (!HaveDecoders()) GTEST_SKIP() << "no webp or libavif-bin";
  const TBitmap image = test::PhotoBitmap(96, 64);
  const FileBytes q90 = EncodeWebp(image, 90, false), q10 = EncodeWebp(image, 10, false);
  EXPECT_EQ(std::string(q90.begin() + 12, q90.begin() + 16), "VP8 ");
  EXPECT_GT(Psnr(Dwebp(q90), Opaque(image)), 32.0);
  EXPECT_GT(Psnr(Dwebp(q10), Opaque(image)), 22.0);
  EXPECT_LT(q10.size() * 2, q90.size());
  // Alpha stays exact in lossy files too.
  const AlphaPicture p = MakeAlphaPicture(40, 24);
  const Raster got = Dwebp(EncodeWebp(p.bitmap, 90, false));
  ASSERT_EQ(got.pixels.size(), p.straight.pixels.size());
  for (size_t i = 3; i < got.pixels.size(); i += 4) ASSERT_EQ(got.pixels[i], p.straight.pixels[i]) << i / 4;
}

TEST(AvifWriter, FilesAreCloseAndFollowQualityAndSpeed) {
  if (!HaveDecoders()) GTEST_SKIP() << "no webp or libavif-bin";
  const TBitmap image = test::PhotoBitmap(96, 64);
  const FileBytes q90 = EncodeAvif(image, 90, 8), q10 = EncodeAvif(image, 10, 10);
  // A busy small photograph: the halved chroma alone keeps it near 34 dB.
  const double psnr90 = Psnr(Avifdec(q90), Opaque(image)), psnr10 = Psnr(Avifdec(q10), Opaque(image));
  EXPECT_GT(psnr90, 31.0);
  EXPECT_GT(psnr10, 20.0);
  EXPECT_GT(psnr90, psnr10 + 4);
  EXPECT_LT(q10.size() * 2, q90.size());
  // The 4:2:0 chroma and 8 bits, as avifdec reports them.
  test::TempDir dir;
  test::WriteFile(dir / "a.avif", q90);
  const test::CommandResult info = test::Run("/usr/bin/avifdec --info " + test::Quote((dir / "a.avif").string()), true);
  EXPECT_NE(info.out.find("YUV420"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Bit Depth      : 8"), std::string::npos) << info.out;
  // Alpha is coded without loss, the colours within the quality's reach.
  const AlphaPicture p = MakeAlphaPicture(40, 24);
  const Raster got = Avifdec(EncodeAvif(p.bitmap, 100, 10));
  ASSERT_EQ(got.pixels.size(), p.straight.pixels.size());
  for (size_t i = 3; i < got.pixels.size(); i += 4) ASSERT_EQ(got.pixels[i], p.straight.pixels[i]) << i / 4;
}

TEST(AvifWriter, StoresTheMetadataItIsGiven) {
  if (!HaveDecoders()) GTEST_SKIP() << "no webp or libavif-bin";
  const TBitmap image = test::Solid(16, 16, MakeColor(10, 200, 30));
  ImageMetadata m;
  m.exif = std::string("II*\0\x08\0\0\0\0\0", 10);  // a TIFF header and an empty directory
  m.xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>ravlo-xmp-probe</x:xmpmeta>";
  m.icc = "ravlo-icc-probe" + std::string(120, '\x11');  // the writer stores the profile as it comes
  auto contains = [](const FileBytes& file, const std::string& what) {
    return !what.empty() && std::search(file.begin(), file.end(), what.begin(), what.end()) != file.end();
  };
  const FileBytes with = EncodeAvif(image, 60, 10, &m), without = EncodeAvif(image, 60, 10);
  EXPECT_TRUE(contains(with, m.exif));
  EXPECT_TRUE(contains(with, m.xmp));
  EXPECT_TRUE(contains(with, m.icc));
  EXPECT_FALSE(contains(without, m.xmp));
  test::TempDir dir;
  test::WriteFile(dir / "a.avif", with);
  const test::CommandResult info = test::Run("/usr/bin/avifdec --info " + test::Quote((dir / "a.avif").string()), true);
  EXPECT_NE(info.out.find("Exif Metadata  : Present (10 bytes)"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("XMP Metadata   : Present (" + std::to_string(m.xmp.size()) + " bytes)"), std::string::npos);
  EXPECT_NE(info.out.find("ICC Profile    : Present (" + std::to_string(m.icc.size()) + " bytes)"), std::string::npos);
  // An EXIF block without its TIFF header is left out; the picture is still written.
  m.exif = "not exif";
  const FileBytes bad = EncodeAvif(image, 60, 10, &m);
  EXPECT_FALSE(contains(bad, m.exif));
  EXPECT_TRUE(contains(bad, m.xmp));
}

TEST(PhotoWriters, EmptyAndOversizedImagesAreRefused) {
  const TBitmap empty;
  EXPECT_THROW(EncodeWebp(empty, 75, false), ImageError);
  EXPECT_THROW(EncodeAvif(empty, 60, 6), ImageError);
  EXPECT_THROW(EncodeWebp(TBitmap(16384, 1, PixelFormat::pf24bit), 75, true), ImageError);
}

}  // namespace
}  // namespace ravlo
