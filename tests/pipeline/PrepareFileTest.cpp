// The loading step as the batch prepares it: a source decoded strip by strip into the resize gives the bytes
// of loading the whole image and then resizing it: JPEG for every filter, enlarging and reducing, grey, CMYK
// and truncated files; PNG, GIF, TIFF, BMP and Netpbm in their layouts, cut and damaged files included. The
// rows decoded straight into the bitmap are the copy rule's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "encoders/Writers.h"
#include "pipeline/PrepareFile.h"
#include "pipeline/TargetSize.h"
#include "platform/Limits.h"
#include "readers/CopyRule.h"
#include "readers/Decoders.h"
#include "readers/InputFormats.h"
#include "readers/Registry.h"
#include "readers/RowSource.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;

// Bitmaps equal in size, format, palette and every pixel byte (the row padding is not compared).
void ExpectSameBitmap(const TBitmap& a, const TBitmap& b, const std::string& what) {
  ASSERT_EQ(a.Width(), b.Width()) << what;
  ASSERT_EQ(a.Height(), b.Height()) << what;
  ASSERT_EQ(a.GetPixelFormat(), b.GetPixelFormat()) << what;
  EXPECT_EQ(a.Colors(), b.Colors()) << what;
  const size_t row = (static_cast<size_t>(a.Width()) * BitsPerPixel(a.GetPixelFormat()) + 7) / 8;
  for (int y = 0; y < a.Height(); ++y)
    ASSERT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), row), 0) << what << ", row " << y;
}

// Peak signal-to-noise ratio of b against a over every byte of their 24-bit rows, in dB; infinite when equal.
double Psnr(const TBitmap& a, const TBitmap& b) {
  EXPECT_TRUE(a.GetPixelFormat() == PixelFormat::pf24bit && b.GetPixelFormat() == PixelFormat::pf24bit);
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y) {
    const uint8_t *p = a.ScanLine(y), *q = b.ScanLine(y);
    for (int x = 0; x < a.Width() * 3; ++x) sum += (p[x] - q[x]) * (p[x] - q[x]);
  }
  const double mse = sum / (3.0 * a.Width() * a.Height());
  return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

// The same file prepared exactly and with "Быстрое уменьшение".
std::pair<PreparedFile, PreparedFile> ExactAndFast(const fs::path& file, Options o) {
  o.RzCheckBoxFast = false;
  PreparedFile exact = PrepareFile(file.string(), &o);
  o.RzCheckBoxFast = true;
  PreparedFile fast = PrepareFile(file.string(), &o);
  for (const PreparedFile* f : {&exact, &fast}) {
    EXPECT_FALSE(f->load_failed || f->resize_failed) << file << ": " << f->reason;
    EXPECT_TRUE(f->resized) << file;
  }
  EXPECT_EQ(fast.source_width, exact.source_width) << file << ": the source as it is, not as decoded";
  EXPECT_EQ(fast.source_height, exact.source_height) << file;
  return {std::move(exact), std::move(fast)};
}

// The reduction on load: none unless the box is ticked and the target is at most half the image on both
// axes; then the strongest that leaves 2.5 times the target (the decode is ceil(size / d)).
TEST(DraftReduction, HalfTheImageOrLessAndTheMargin) {
  struct Case { int w, h; TargetSize target; bool ticked; int d; };
  const Case cases[] = {
      {6028, 3391, {1024, 576}, false, 1},  // unticked
      {6028, 3391, {1024, 576}, true, 2},   // 3014 x 1696; 1507 x 848 is short of 2560 x 1440
      {4000, 3000, {1024, 768}, true, 1},   // 2000 x 1500 is short of 2560 x 1920
      {5120, 3200, {1024, 640}, true, 2},   // exactly the margin
      {5119, 3200, {1024, 640}, true, 2},   // ceil(5119 / 2) = 2560
      {5118, 3200, {1024, 640}, true, 1},   // 2559
      {1920, 1200, {200, 125}, true, 2},    // 960 x 600; 480 < 500
      {1920, 1200, {120, 75}, true, 4},     // 480 x 300; 240 < 300
      {20000, 20000, {100, 100}, true, 8},  // never beyond 1/8
      {300, 200, {150, 100}, true, 1},      // exactly half: allowed, but 1/2 leaves no margin
      {300, 200, {151, 100}, true, 1},      // over half on one axis
      {6000, 3000, {1024, 1600}, true, 1},  // over half on the other axis (a custom size)
      {4000, 3000, {0, 0}, true, 1},
  };
  for (const Case& c : cases) {
    ResizeSettings s = ResizeSettingsOf(Options{});
    s.fast = c.ticked;
    EXPECT_EQ(DraftReduction(s, c.w, c.h, c.target), c.d) << c.w << "x" << c.h << " to " << c.target.width << "x"
                                                          << c.target.height;
  }
}

// On photographs the quick path stays within 38 dB of the exact pixels (it is never equal to them: the
// quicker decode really ran), for the sharpest filter and the softest, with sharpening after. (The batch's figure,
// after both are written as JPEG, is in bench/README.md.)
TEST(FastReduction, PhotographsStayCloseToTheExactResult) {
  const fs::path small = test::BenchPhotos() / "small";
  for (const char* name : {"s1_native_Storm.jpg", "s3_native_RainDrops.jpg", "s5_down_TwoWings.jpg"}) {
    for (const char* size : {"120", "200", "600"}) {  // decoded at 1/4, 1/2 and whole (the quicker way)
      for (int filter : {1, 5}) {
        Options o;
        o.RzEditPix = size;
        o.RzComboBoxFilter = filter;
        o.RzChet = filter == 5 ? 3 : 1;
        const std::string what = std::string(name) + " to " + size + ", filter " + std::to_string(filter);
        const auto [exact, fast] = ExactAndFast(small / name, o);
        ASSERT_EQ(fast.bitmap->Width(), exact.bitmap->Width()) << what;
        ASSERT_EQ(fast.bitmap->Height(), exact.bitmap->Height()) << what;
        const double psnr = Psnr(*exact.bitmap, *fast.bitmap);
        EXPECT_GE(psnr, 38.0) << what;
        EXPECT_LT(psnr, INFINITY) << what << ": not the quicker decode";
      }
    }
  }
}

class JpegSources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    const std::string script =
        "from PIL import Image, ImageDraw\n"
        "import sys\n"
        "d = sys.argv[1]\n"
        "im = Image.radial_gradient('L').resize((137, 91)).convert('RGB')\n"
        "ImageDraw.Draw(im).rectangle((20, 10, 70, 60), fill=(200, 40, 90))\n"
        "im.save(d + '/colour.jpg', quality=85)\n"
        "im.save(d + '/colour444.jpg', quality=95, subsampling=0)\n"
        "im.convert('L').resize((61, 47)).save(d + '/grey.jpg')\n"
        "im.convert('CMYK').resize((50, 33)).save(d + '/cmyk.jpg')\n";
    const test::CommandResult r =
        test::Run("/usr/bin/python3 -c " + test::Quote(script) + " " + test::Quote(dir_->path().string()), true);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    // A file that ends in its entropy-coded data: the rows after the end are filled.
    std::vector<uint8_t> cut = test::ReadFile(*dir_ / "colour.jpg");
    cut.resize(cut.size() * 2 / 3);
    test::WriteFile(*dir_ / "truncated.jpg", cut);
  }
  static void TearDownTestSuite() { delete dir_; }
  static fs::path File(const char* name) { return *dir_ / name; }

  static test::TempDir* dir_;
};
test::TempDir* JpegSources::dir_ = nullptr;

TEST_F(JpegSources, RowsIntoTheBitmapFollowTheCopyRule) {
  for (const char* name : {"colour.jpg", "grey.jpg", "cmyk.jpg", "truncated.jpg"}) {
    const std::vector<uint8_t> data = test::ReadFile(File(name));
    ExpectSameBitmap(DecodeJpegToBitmap(data), CopyToBitmap(DecodeJpeg(data)), name);
  }
}

TEST_F(JpegSources, StreamedResizeGivesTheTwoStepBytes) {
  for (const char* name : {"colour.jpg", "colour444.jpg", "grey.jpg", "cmyk.jpg", "truncated.jpg"}) {
    for (int filter = 0; filter < 7; ++filter) {
      for (const char* size : {"40", "300"}) {  // reducing and enlarging the longer side
        Options o;
        o.RzChSizePix = true;
        o.RzEditPix = size;
        o.RzComboBoxFilter = filter;
        o.RzChet = filter == 5 ? 6 : 1;  // the sharpening after the streamed resize, once
        const std::string what = std::string(name) + ", filter " + std::to_string(filter) + ", " + size;

        const PreparedFile streamed = PrepareFile(File(name).string(), &o);
        ASSERT_FALSE(streamed.load_failed) << what << ": " << streamed.reason;
        ASSERT_TRUE(streamed.resized && !streamed.resize_failed) << what << ": " << streamed.reason;

        PreparedFile loaded = PrepareFile(File(name).string(), nullptr);
        ASSERT_FALSE(loaded.load_failed || loaded.resized) << what;
        ResizeBitmap(*loaded.bitmap, o);
        ExpectSameBitmap(*streamed.bitmap, *loaded.bitmap, what);
      }
    }
  }
}

// A target larger than half the image is never decoded the quicker way: the quick path gives the exact bytes.
// At a third, every kind of JPEG (grey, CMYK, cut short) takes the quicker full-size decode, and well below
// half the reduced one, to the same size.
TEST_F(JpegSources, FastReductionOnlyBelowHalf) {
  for (const char* name : {"colour.jpg", "grey.jpg", "cmyk.jpg", "truncated.jpg"}) {
    const PreparedFile probe = PrepareFile(File(name).string(), nullptr);
    const int longer = std::max(probe.bitmap->Width(), probe.bitmap->Height());
    for (int size : {longer / 2 + 1, longer - 1, 2 * longer, longer / 3, longer / 8}) {
      Options o;
      o.RzEditPix = std::to_string(size);
      o.RzComboBoxFilter = 5;
      const std::string what = std::string(name) + " to " + o.RzEditPix;
      const auto [exact, fast] = ExactAndFast(File(name), o);
      ASSERT_EQ(fast.bitmap->Width(), exact.bitmap->Width()) << what;
      ASSERT_EQ(fast.bitmap->Height(), exact.bitmap->Height()) << what;
      if (size > longer / 2) {
        ExpectSameBitmap(*fast.bitmap, *exact.bitmap, what);
      } else if (size == longer / 8) {
        EXPECT_LT(Psnr(*exact.bitmap, *fast.bitmap), INFINITY) << what << ": no reduction on load";
      }
    }
  }
}

TEST_F(JpegSources, FailuresKeepTheirStep) {
  Options o;
  o.RzChSizePix = true;
  o.RzEditPix = "12a";  // not a number: the resize fails, after a load that worked
  const PreparedFile bad_size = PrepareFile(File("colour.jpg").string(), &o);
  EXPECT_FALSE(bad_size.load_failed);
  EXPECT_TRUE(bad_size.resize_failed);
  ASSERT_TRUE(bad_size.bitmap);
  EXPECT_EQ(bad_size.bitmap->Width(), 137);  // the loaded image stays

  // The size limits refuse a file whether it would stream or not.
  const ImageLimits saved = CurrentLimits();
  CurrentLimits().max_pixels = 137 * 91 - 1;
  o.RzEditPix = "40";
  o.RzComboBoxFilter = 5;
  const PreparedFile too_large = PrepareFile(File("colour.jpg").string(), &o);
  CurrentLimits() = saved;
  EXPECT_TRUE(too_large.load_failed) << too_large.reason;

  test::WriteFile(*dir_ / "header-only.jpg", {0xFF, 0xD8, 0xFF, 0xDB, 0x00});
  o.RzEditPix = "40";
  const PreparedFile broken = PrepareFile((*dir_ / "header-only.jpg").string(), &o);
  EXPECT_TRUE(broken.load_failed);
  EXPECT_FALSE(broken.reason.empty());
}

// Every format that delivers rows, decoded strip by strip into the resize, against the same file loaded whole
// and then resized: the rows themselves, then the bytes out of the resize, the early end and the reason of a
// failure. Files whose rows would differ (interlaced, plain text, ...) must not stream.
class RowSources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    // Odd widths throughout: rows of 3, 1 and 4 bytes a pixel that end off a 4-byte boundary.
    const std::string script = R"PY(
from PIL import Image, ImageDraw
import struct, sys
d = sys.argv[1]
im = Image.radial_gradient('L').resize((45, 37)).convert('RGB')
ImageDraw.Draw(im).rectangle((5, 9, 30, 20), fill=(200, 40, 90))
rgba = im.convert('RGBA')
rgba.putalpha(Image.linear_gradient('L').resize((45, 37)))
pal = im.quantize(7)
grey16 = im.convert('L').convert('I').point(lambda v: v * 257)
im.save(d + '/rgb.png')
rgba.save(d + '/rgba.png')
pal.save(d + '/palette.png', transparency=2)
grey16.save(d + '/grey16.png')
im.convert('1').save(d + '/bilevel.png')
im.save(d + '/png-content.bmp.tif', format='PNG')
im.save(d + '/plain.gif', interlace=False)
pal.save(d + '/transparent.gif', interlace=False, transparency=3)
im.save(d + '/interlaced.gif', interlace=True)
im.save(d + '/rgb.tif', tiffinfo={278: 5})
im.save(d + '/lzw.tif', compression='tiff_lzw', tiffinfo={278: 4})
rgba.save(d + '/rgba.tif')
pal.save(d + '/palette.tif')
im.convert('1').save(d + '/bilevel.tif')
grey16.convert('I;16').save(d + '/grey16.tif')
im.save(d + '/rgb.bmp')
pal.save(d + '/palette.bmp')
im.convert('1').save(d + '/bilevel.bmp')
rgba.save(d + '/rgba.bmp')
for name, mode in (('p6', 'RGB'), ('p5', 'L'), ('p4', '1')):
    im.convert(mode).save(d + '/' + name + '.ppm.tif', format='PPM')
w, h = 5, 3
with open(d + '/p6-wide.pnm.tif', 'wb') as f:
    f.write(b'P6\n5 3\n1000\n' + bytes((i * 7) % 256 for i in range(w * h * 3 * 2)))
with open(d + '/pam-rgba.pnm.tif', 'wb') as f:
    f.write(b'P7\nWIDTH 5\nHEIGHT 3\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n' + bytes((i * 11) % 256 for i in range(w * h * 4)))
with open(d + '/pfm.pnm.tif', 'wb') as f:
    f.write(b'PF\n5 3\n-1.0\n' + b''.join(struct.pack('<f', (i % 13) / 10.0) for i in range(w * h * 3)))
with open(d + '/plain-p3.pnm.tif', 'wb') as f:
    f.write(b'P3\n2 2\n255\n1 2 3 4 5 6 7 8 9 10 11 12\n')
)PY";
    const test::CommandResult r =
        test::Run("/usr/bin/python3 -c " + test::Quote(script) + " " + test::Quote(dir_->path().string()), true);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const test::CommandResult adam7 = test::Run("/usr/bin/convert " + test::Quote(File("rgb.png").string()) +
                                                " -interlace PNG " + test::Quote(File("interlaced.png").string()), true);
    ASSERT_EQ(adam7.exit_code, 0) << adam7.out;
    // A top-down BMP: the same rows read with the height's sign turned.
    std::vector<uint8_t> bmp = test::ReadFile(File("rgb.bmp"));
    const int32_t height = -static_cast<int32_t>(bmp[22] | bmp[23] << 8 | bmp[24] << 16 | bmp[25] << 24);
    for (int i = 0; i < 4; ++i) bmp[22 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (8 * i));
    test::WriteFile(File("top-down.bmp"), bmp);
    // Cut files: inside the image data, so that some rows come and the rest are the decoder's fill.
    auto cut = [](const char* from, const char* to, double keep) {
      std::vector<uint8_t> bytes = test::ReadFile(File(from));
      bytes.resize(static_cast<size_t>(bytes.size() * keep));
      test::WriteFile(File(to), bytes);
    };
    cut("rgb.png", "cut.png", 0.6);
    cut("palette.png", "cut-palette.png", 0.8);
    cut("plain.gif", "cut.gif", 0.6);
    cut("interlaced.gif", "cut-interlaced.gif", 0.6);
    cut("rgb.bmp", "cut.bmp", 0.7);
    cut("p6.ppm.tif", "cut-p6.ppm.tif", 0.7);
    cut("rgb.tif", "cut.tif", 0.7);
    std::vector<uint8_t> damaged = test::ReadFile(File("rgb.png"));
    damaged[damaged.size() / 2] ^= 0x55;  // a CRC that no longer matches
    test::WriteFile(File("damaged.png"), damaged);
    test::WriteFile(File("header-only.png"), std::vector<uint8_t>(damaged.begin(), damaged.begin() + 40));
  }
  static void TearDownTestSuite() { delete dir_; }
  static fs::path File(const std::string& name) { return *dir_ / name; }

  static test::TempDir* dir_;
};
test::TempDir* RowSources::dir_ = nullptr;

// The row source the batch would take for a file, as its route and content choose it: from the file itself
// where it can be, else from its bytes.
std::unique_ptr<RowSource> RowsOf(const fs::path& path, const PixelMemory& data) {
  if (BatchRouteOf(ExtensionOf(path.string())) == BatchRoute::kPngSource) return OpenPngSourceRows(path.string());
  const Bytes all(data.data(), data.size());
  const FormatEntry* format = ChooseFormat(path.string(), all.first(std::min(all.size(), kProbeBytes)));
  if (!format) return nullptr;
  if (std::unique_ptr<RowSource> from_file = OpenFileRowSource(format->decode, path.string())) return from_file;
  return OpenRowSource(format->decode, all);
}

TEST_F(RowSources, StreamedGivesTheWholeImageBytes) {
  // Netpbm has no extension of its own in the batch: it loads by its content under another name.
  const std::pair<const char*, bool> cases[] = {
      {"rgb.png", true}, {"rgba.png", true}, {"palette.png", true}, {"grey16.png", true},
      {"bilevel.png", true}, {"png-content.bmp.tif", true}, {"cut.png", true}, {"cut-palette.png", true},
      {"interlaced.png", false}, {"damaged.png", true}, {"header-only.png", false},
      {"plain.gif", true}, {"transparent.gif", true}, {"cut.gif", true}, {"interlaced.gif", true}, {"cut-interlaced.gif", true},
      {"rgb.tif", true}, {"lzw.tif", true}, {"rgba.tif", true}, {"palette.tif", true}, {"bilevel.tif", true},
      {"cut.tif", true}, {"grey16.tif", false},
      {"rgb.bmp", true}, {"top-down.bmp", true}, {"palette.bmp", true}, {"bilevel.bmp", true},
      {"rgba.bmp", true}, {"cut.bmp", false},
      {"p6.ppm.tif", true}, {"p5.ppm.tif", true}, {"p4.ppm.tif", true}, {"p6-wide.pnm.tif", true},
      {"pam-rgba.pnm.tif", true}, {"pfm.pnm.tif", true}, {"plain-p3.pnm.tif", false}, {"cut-p6.ppm.tif", false},
  };
  for (const auto& [name, streams] : cases) {
    const fs::path path = File(name);
    const PixelMemory data = ReadWholeFile(path.string());
    const std::unique_ptr<RowSource> rows = RowsOf(path, data);
    EXPECT_EQ(rows != nullptr, streams) << name;

    // The rows as they come, against the loaded bitmap's.
    const PreparedFile loaded = PrepareFile(path.string(), nullptr);
    if (rows && !loaded.load_failed) {
      ASSERT_EQ(rows->Width(), loaded.bitmap->Width()) << name;
      ASSERT_EQ(rows->Height(), loaded.bitmap->Height()) << name;
      std::vector<uint8_t> got(static_cast<size_t>(rows->Width()) * 3), want(got.size());
      for (int y = 0; y < rows->Height(); ++y) {
        uint8_t* row = got.data();
        ASSERT_EQ(rows->ReadBgr(&row, 1), 1) << name << ", row " << y;
        loaded.bitmap->ReadRowBGR(y, want.data());
        ASSERT_EQ(got, want) << name << ", row " << y;
      }
      EXPECT_EQ(rows->EndedEarly(), loaded.ended_early) << name;
    }

    // Through the resize, reducing and enlarging: the bytes, the early end and any failure's reason.
    for (const char* size : {"20", "70"}) {
      Options o;
      o.RzChSizePix = true;
      o.RzEditPix = size;
      o.RzComboBoxFilter = 5;
      const std::string what = std::string(name) + ", " + size;
      const PreparedFile streamed = PrepareFile(path.string(), &o);
      PreparedFile two_steps = PrepareFile(path.string(), nullptr);
      ASSERT_EQ(streamed.load_failed, two_steps.load_failed) << what << ": " << streamed.reason;
      EXPECT_EQ(streamed.reason, two_steps.reason) << what;
      if (two_steps.load_failed) continue;
      ResizeBitmap(*two_steps.bitmap, o);
      ExpectSameBitmap(*streamed.bitmap, *two_steps.bitmap, what);
      EXPECT_EQ(streamed.ended_early, two_steps.ended_early) << what;
      EXPECT_EQ(streamed.source_width, two_steps.source_width) << what;
    }
  }
  EXPECT_TRUE(PrepareFile(File("cut.png").string(), nullptr).ended_early);
  EXPECT_TRUE(PrepareFile(File("cut.gif").string(), nullptr).ended_early);
  EXPECT_TRUE(PrepareFile(File("cut-interlaced.gif").string(), nullptr).ended_early);
  EXPECT_TRUE(PrepareFile(File("damaged.png").string(), nullptr).load_failed);
}

// A JPEG to be turned upright is loaded whole, turned, then resized: the bytes of the loading step, the turn
// and the resize step one after the other. Without the option it streams as any other JPEG.
TEST(TurnedSources, TurnBeforeTheResize) {
  const std::string path = (test::TestData() / "orientation" / "jpeg_6.jpg").string();
  for (const bool upright : {true, false}) {
    Options o;
    o.RzChSizePix = true;
    o.RzEditPix = "40";
    o.RzComboBoxFilter = 5;
    o.RzCheckBoxExif = upright;
    const PreparedFile prepared = PrepareFile(path, &o);
    ASSERT_FALSE(prepared.load_failed || prepared.resize_failed) << prepared.reason;
    EXPECT_EQ(prepared.metadata.orientation, 6);
    EXPECT_EQ(prepared.metadata.orientation_pending, !upright);
    EXPECT_EQ(prepared.source_width, upright ? 24 : 16);

    PreparedFile loaded = PrepareFile(path, nullptr);
    EXPECT_TRUE(loaded.metadata.orientation_pending);
    if (upright) {
      EXPECT_TRUE(TurnUpright(*loaded.bitmap, loaded.metadata));
      EXPECT_FALSE(loaded.metadata.orientation_pending);
      EXPECT_FALSE(TurnUpright(*loaded.bitmap, loaded.metadata)) << "turned once only";
    }
    ResizeBitmap(*loaded.bitmap, o);
    ExpectSameBitmap(*prepared.bitmap, *loaded.bitmap, upright ? "turned" : "as stored");
    EXPECT_EQ(upright ? prepared.bitmap->Width() : prepared.bitmap->Height(), 40);
  }
}

// The photo formats take the general reader by their extensions in any case: 32 bits with alpha, 24 without;
// a JPEG or a PPM picture under a photo's name loads by its content.
TEST(PhotoSources, LoadThroughTheGeneralReader) {
  const fs::path photos = test::TestData() / "readers" / "photo";
  test::TempDir dir;
  fs::copy_file(photos / "webp_lossy_alpha.webp", dir / "a.WebP");
  fs::copy_file(photos / "heic_8.heic", dir / "b.heif");
  test::WriteFile(dir / "c.avif", EncodeJpeg(test::Solid(5, 4, 0x00FF00), 90));
  test::WriteFile(dir / "d.HEIC", {'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 1, 2, 3});
  const std::tuple<const char*, int, PixelFormat> cases[] = {
      {"a.WebP", 23, PixelFormat::pf32bit}, {"b.heif", 23, PixelFormat::pf24bit},
      {"c.avif", 5, PixelFormat::pf24bit}, {"d.HEIC", 1, PixelFormat::pf24bit}};
  for (const auto& [name, width, format] : cases) {
    const PreparedFile f = PrepareFile((dir / name).string(), nullptr);
    EXPECT_FALSE(f.load_failed) << name << ": " << f.reason;
    ASSERT_TRUE(f.bitmap) << name;
    EXPECT_EQ(f.bitmap->Width(), width) << name;
    EXPECT_EQ(f.bitmap->GetPixelFormat(), format) << name;
  }
}

}  // namespace
}  // namespace ravlo
