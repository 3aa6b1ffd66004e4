// The JPEG, TIFF, JPEG 2000 and EMF writers: their files read back by independent decoders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "encoders/Writers.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

using test::Raster;

// A smooth picture with a few flat patches, in the given layout (indexed layouts take the nearest palette colours).
TBitmap Picture(int w, int h, PixelFormat pf) {
  TBitmap b(w, h, PixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      TColor c = MakeColor(static_cast<uint8_t>(x * 255 / std::max(1, w - 1)), static_cast<uint8_t>(y * 255 / std::max(1, h - 1)),
                           static_cast<uint8_t>(128 + (x - y) / 2));
      if (x < w / 3 && y < h / 3) c = MakeColor(200, 30, 40);
      b.SetPixel(x, y, c);
    }
  b.SetPixelFormat(pf);
  return b;
}

// The colours a bitmap shows, as RGB rows.
Raster Expected(const TBitmap& b) {
  Raster r{b.Width(), b.Height(), 3, std::vector<uint8_t>(static_cast<size_t>(b.Width()) * b.Height() * 3)};
  std::vector<uint8_t> bgr(static_cast<size_t>(b.Width()) * 3);
  for (int y = 0; y < b.Height(); ++y) {
    b.ReadRowBGR(y, bgr.data());
    for (int x = 0; x < b.Width(); ++x)
      for (int c = 0; c < 3; ++c) r.pixels[(static_cast<size_t>(y) * b.Width() + x) * 3 + c] = bgr[3 * x + 2 - c];
  }
  return r;
}

struct Difference {
  double mean = 0;
  int max = 0;
};
Difference Compare(const Raster& a, const Raster& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.channels, b.channels);
  Difference d;
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) {
    d.max = 256;
    return d;
  }
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const int e = std::abs(a.pixels[i] - b.pixels[i]);
    sum += e;
    d.max = std::max(d.max, e);
  }
  d.mean = sum / static_cast<double>(a.pixels.size());
  return d;
}

std::string Hex(const FileBytes& b, size_t from, size_t n) {
  std::string s;
  char buf[4];
  for (size_t i = from; i < from + n && i < b.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", b[i]);
    s += buf;
  }
  return s;
}

bool HasMarker(const FileBytes& b, uint8_t marker) {
  for (size_t i = 0; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == marker) return true;
  return false;
}

// Layouts other than 24 bits: written as the colours they show.
const PixelFormat kLayouts[] = {PixelFormat::pf24bit, PixelFormat::pf32bit, PixelFormat::pf16bit, PixelFormat::pf8bit};

TEST(JpegWriter, BaselineFilesDecodeToTheColoursOfEveryLayout) {
  if (!test::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "no Pillow";
  test::TempDir dir;
  for (PixelFormat pf : kLayouts) {
    const TBitmap image = Picture(37, 21, pf);  // odd sizes: padded rows, partial blocks
    const FileBytes jpeg = EncodeJpeg(image, 95);
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(Hex(jpeg, 0, 2), "FFD8");
    EXPECT_TRUE(HasMarker(jpeg, 0xC0)) << "baseline frame";
    EXPECT_FALSE(HasMarker(jpeg, 0xC2)) << "not progressive";
    test::WriteFile(dir / "a.jpg", jpeg);
    const Raster decoded = test::DecodeWithPillow(dir / "a.jpg"), expected = Expected(image);
    // Sharp colour edges (and the bands of the 8-bit palette) blur under chroma subsampling; on average the
    // colours stay, and inside the flat patch they are exact to a few levels.
    EXPECT_LT(Compare(decoded, expected).mean, pf == PixelFormat::pf8bit ? 12.0 : 6.0) << BitsPerPixel(pf) << " bits";
    const size_t inside = (3 * static_cast<size_t>(image.Width()) + 3) * 3;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(decoded.pixels[inside + c], expected.pixels[inside + c], 8);
  }
}

TEST(JpegWriter, QualityEndsAreAcceptedAndOrdered) {
  const TBitmap image = Picture(64, 48, PixelFormat::pf24bit);
  const FileBytes q1 = EncodeJpeg(image, 1), q100 = EncodeJpeg(image, 100);
  EXPECT_LT(q1.size(), q100.size());
  test::TempDir dir;
  test::WriteFile(dir / "q100.jpg", q100);
  const Difference d = Compare(test::DecodeWithPillow(dir / "q100.jpg"), Expected(image));
  EXPECT_LT(d.mean, 1.5);
  test::WriteFile(dir / "q1.jpg", q1);
  EXPECT_EQ(test::DecodeWithPillow(dir / "q1.jpg").width, 64);
}

TEST(TiffWriter, LzwRgbFilesHoldTheExactColours) {
  if (!test::HaveTool("/usr/bin/tiffinfo")) GTEST_SKIP() << "no libtiff tools";
  test::TempDir dir;
  for (PixelFormat pf : {PixelFormat::pf24bit, PixelFormat::pf32bit, PixelFormat::pf8bit, PixelFormat::pf16bit}) {
    // Tall enough for several strips at libtiff's default strip size.
    const TBitmap image = Picture(301, 120, pf);
    test::WriteFile(dir / "a.tif", EncodeTiff(image));
    const test::CommandResult info = test::Run("/usr/bin/tiffinfo " + test::Quote((dir / "a.tif").string()), true);
    ASSERT_EQ(info.exit_code, 0) << info.out;
    EXPECT_NE(info.out.find("Compression Scheme: LZW"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Photometric Interpretation: RGB color"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Bits/Sample: 8"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Samples/Pixel: 3"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Planar Configuration: single image plane"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Orientation: row 0 top, col 0 lhs"), std::string::npos) << info.out;
    const Difference d = Compare(test::DecodeWithPillow(dir / "a.tif"), Expected(image));
    EXPECT_EQ(d.max, 0) << BitsPerPixel(pf) << " bits";
  }
  // The rows went into several strips, and the decoders above found every one of them.
  const test::CommandResult dump = test::Run("/usr/bin/tiffdump " + test::Quote((dir / "a.tif").string()), true);
  const size_t at = dump.out.find("StripOffsets (273) LONG (4) ");
  ASSERT_NE(at, std::string::npos) << dump.out;
  EXPECT_GT(std::atoi(dump.out.c_str() + at + 28), 1) << dump.out;
}

// The JPEG 2000 files: a JP2 box structure, one layer, the resolution levels, and pixels close to the image.
TEST(Jp2Writer, LossyJp2FilesDecodeCloseToTheImage) {
  if (!test::HaveTool("/usr/bin/opj_decompress") || !test::HaveTool("/usr/bin/opj_dump"))
    GTEST_SKIP() << "no OpenJPEG tools";
  struct Case { int w, h; PixelFormat pf; int resolutions; };
  const Case cases[] = {
      {40, 33, PixelFormat::pf24bit, 6},
      {96, 64, PixelFormat::pf32bit, 6},
      {8, 5, PixelFormat::pf24bit, 3},   // too small for 6 levels: as many as its sides allow
      {1, 1, PixelFormat::pf8bit, 1},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const TBitmap image = Picture(c.w, c.h, c.pf);
    const FileBytes jp2 = EncodeJp2(image);
    ASSERT_GT(jp2.size(), 12u);
    EXPECT_EQ(Hex(jp2, 0, 12), "0000000C6A5020200D0A870A") << "JP2 signature box";
    const std::string file = (dir / "a.jp2").string(), out = (dir / "a.ppm").string();
    test::WriteFile(file, jp2);
    const test::CommandResult dump = test::Run("/usr/bin/opj_dump -i " + test::Quote(file), true);
    ASSERT_EQ(dump.exit_code, 0) << dump.out;
    EXPECT_NE(dump.out.find("numlayers=1"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("numresolutions=" + std::to_string(c.resolutions)), std::string::npos) << dump.out;
    const test::CommandResult dec =
        test::Run("/usr/bin/opj_decompress -i " + test::Quote(file) + " -o " + test::Quote(out), true);
    ASSERT_EQ(dec.exit_code, 0) << dec.out;
    const Difference d = Compare(test::ReadNetpbm(test::ReadFile(out)), Expected(image));
    EXPECT_LT(d.mean, 4.0);
    EXPECT_LT(d.max, 64);
  }
}

TEST(Jp2Writer, LargerImagesAreCompressed) {
  const TBitmap image = Picture(256, 256, PixelFormat::pf24bit);
  // About 12:1 for large images (the ratio tends to 35 x 35 / 100); well under the raw size here.
  EXPECT_LT(EncodeJp2(image).size(), 256u * 256 * 3 / 8);
}

uint32_t U32(const FileBytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
int32_t I32(const FileBytes& b, size_t at) { return static_cast<int32_t>(U32(b, at)); }

// Reads the stretch-DIB record's picture as it would be played: a bottom-up 24-bit DIB.
Raster PlayEmf(const FileBytes& b) {
  Raster r;
  for (size_t at = 0; at + 8 <= b.size();) {
    const uint32_t type = U32(b, at), size = U32(b, at + 4);
    if (size < 8 || at + size > b.size()) break;
    if (type == 81) {
      const size_t info = at + U32(b, at + 48), bits = at + U32(b, at + 56);
      r.width = I32(b, info + 4);
      r.height = I32(b, info + 8);
      r.channels = 3;
      const size_t stride = (static_cast<size_t>(r.width) * 3 + 3) / 4 * 4;
      for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
          for (int c = 0; c < 3; ++c) r.pixels.push_back(b[bits + (r.height - 1 - y) * stride + 3 * x + 2 - c]);
    }
    at += size;
  }
  return r;
}

TEST(EmfWriter, OneStretchDibRecordOfTheImageAtItsSize) {
  const TBitmap image = Picture(200, 133, PixelFormat::pf32bit);
  const FileBytes emf = EncodeEmf(image);
  // Header: bounds and frame inclusive, the frame the image's size at 96 dpi in hundredths of a millimetre.
  EXPECT_EQ(U32(emf, 0), 1u);
  EXPECT_EQ(U32(emf, 40), 0x464D4520u);
  EXPECT_EQ(U32(emf, 48), emf.size());
  EXPECT_EQ(U32(emf, 52), 3u);
  EXPECT_EQ(I32(emf, 8), 0);
  EXPECT_EQ(I32(emf, 16), 199);
  EXPECT_EQ(I32(emf, 20), 132);
  EXPECT_EQ(I32(emf, 32), 5292 - 1);  // 200 px = 52.92 mm
  EXPECT_EQ(I32(emf, 36), 3519 - 1);  // 133 px = 35.19 mm
  // The drawing: the whole source to (0, 0) at the same size, SRCCOPY, 24 bits.
  const size_t rec = U32(emf, 4);
  EXPECT_EQ(U32(emf, rec), 81u);
  EXPECT_EQ(I32(emf, rec + 40), 200);
  EXPECT_EQ(I32(emf, rec + 44), 133);
  EXPECT_EQ(I32(emf, rec + 72), 200);
  EXPECT_EQ(I32(emf, rec + 76), 133);
  EXPECT_EQ(U32(emf, rec + 68), 0x00CC0020u);
  EXPECT_EQ(U32(emf, rec + U32(emf, rec + 48) + 12) >> 16, 24u);
  const size_t eof = rec + U32(emf, rec + 4);
  EXPECT_EQ(U32(emf, eof), 14u);
  EXPECT_EQ(eof + U32(emf, eof + 4), emf.size());
  EXPECT_EQ(Compare(PlayEmf(emf), Expected(image)).max, 0);
}

// The header conventions match those of an independent program's files.
TEST(EmfWriter, HeaderFollowsTheConventionsOfIndependentFiles) {
  const auto ref_path = test::Corpora() / "libreoffice-generated-emf" / "basn2c08.emf";
  if (!std::filesystem::exists(ref_path)) GTEST_SKIP() << "no reference EMF files";
  const FileBytes ref = test::ReadFile(ref_path);
  const FileBytes ours = EncodeEmf(Picture(32, 32, PixelFormat::pf24bit));
  for (size_t at : {0u, 4u, 40u, 44u, 56u}) EXPECT_EQ(U32(ours, at), U32(ref, at)) << "header field at " << at;
  // Device size over millimetres, and the frame over the bounds, give one resolution each way.
  auto dpmm = [](const FileBytes& b, size_t dev, size_t mm) { return double(I32(b, dev)) / I32(b, mm); };
  EXPECT_NEAR(dpmm(ours, 72, 80), dpmm(ours, 76, 84), 1e-9);
  // End record as the reference writes it.
  EXPECT_EQ(Hex(ours, ours.size() - 20, 20), Hex(ref, ref.size() - 20, 20));
}

TEST(LibraryWriters, EmptyImagesAreRefused) {
  const TBitmap empty;
  EXPECT_THROW(EncodeJpeg(empty, 75), ImageError);
  EXPECT_THROW(EncodeTiff(empty), ImageError);
  EXPECT_THROW(EncodeJp2(empty), ImageError);
  EXPECT_THROW(EncodeEmf(empty), ImageError);
}

}  // namespace
}  // namespace ravlo
