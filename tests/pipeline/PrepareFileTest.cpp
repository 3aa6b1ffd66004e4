// The loading step as the batch prepares it: a JPEG decoded strip by strip into the resize gives the bytes
// of loading the whole image and then resizing it, for every filter, enlarging and reducing, grey, CMYK and
// truncated files; the rows decoded straight into the bitmap are the copy rule's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "encoders/Writers.h"
#include "pipeline/PrepareFile.h"
#include "pipeline/TargetSize.h"
#include "platform/Limits.h"
#include "readers/CopyRule.h"
#include "readers/Decoders.h"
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
