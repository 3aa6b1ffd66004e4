// The loading step as the batch prepares it: a JPEG decoded strip by strip into the resize gives the bytes
// of loading the whole image and then resizing it, for every filter, enlarging and reducing, grey, CMYK and
// truncated files; the rows decoded straight into the bitmap are the copy rule's.
#include <gtest/gtest.h>

#include <cstring>

#include "encoders/Writers.h"
#include "pipeline/PrepareFile.h"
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
