// "Поворачивать по EXIF" through ravlo-batch: every EXIF orientation of a JPEG, the EXIF of PNG and WebP and
// AVIF's irot/imir come out as the upright picture (tests/data/orientation, made by make_fixtures.sh there);
// HEIC and JPEG XL, which their libraries decode upright, are not turned again; --auto-rotate no keeps every
// picture as stored; the size rule sees the upright picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "readers/CopyRule.h"
#include "readers/Decoders.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;
using test::Quote;

fs::path Fixture(const std::string& name) { return test::TestData() / "orientation" / name; }

TBitmap Load(const fs::path& file) {
  TBitmap b = CopyToBitmap(DecodePng(test::ReadFile(file)));
  b.SetPixelFormat(PixelFormat::pf24bit);
  return b;
}

// Converts the fixtures into PNG files with the flags given; the outputs by fixture name.
std::map<std::string, TBitmap> Convert(const std::vector<std::string>& names, const std::string& flags) {
  test::TempDir dir;
  std::string files;
  for (const std::string& n : names) files += " " + Quote(Fixture(n).string());
  const test::CommandResult r = test::Run(Quote(test::BatchExe()) + " convert --format png --out " +
                                              Quote(dir.path().string()) + " " + flags + files, true);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::map<std::string, TBitmap> out;
  for (const std::string& n : names) {
    const fs::path written = dir / (fs::path(n).stem().string() + "_thumb.png");
    if (fs::exists(written)) out[n] = Load(written);
    else ADD_FAILURE() << n << " was not written: " << r.out;
  }
  return out;
}

// The picture is `upright` scaled up by `scale`: the centre of each block has its colour, each channel within
// `tolerance`.
void ExpectUpright(const TBitmap& got, const TBitmap& upright, int scale, int tolerance, const std::string& what) {
  ASSERT_EQ(got.Width(), upright.Width() * scale) << what;
  ASSERT_EQ(got.Height(), upright.Height() * scale) << what;
  for (int y = 0; y < upright.Height(); ++y)
    for (int x = 0; x < upright.Width(); ++x) {
      const TColor a = got.GetPixel(x * scale + scale / 2, y * scale + scale / 2), b = upright.GetPixel(x, y);
      for (int shift : {0, 8, 16})
        ASSERT_LE(std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)), tolerance)
            << what << " at " << x << "," << y;
    }
}

void ExpectSame(const TBitmap& a, const TBitmap& b, const std::string& what) {
  ASSERT_EQ(a.Width(), b.Width()) << what;
  ASSERT_EQ(a.Height(), b.Height()) << what;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << what << " at " << x << "," << y;
}

const std::vector<std::string> kJpegs = {"jpeg_1.jpg", "jpeg_2.jpg", "jpeg_3.jpg", "jpeg_4.jpg",
                                         "jpeg_5.jpg", "jpeg_6.jpg", "jpeg_7.jpg", "jpeg_8.jpg"};
const std::vector<std::string> kLossless = {"png_exif_6.png", "webp_exif_6.webp", "avif_exif_6.avif",
                                            "avif_irot_1.avif", "avif_irot_1_imir_0.avif"};
const std::vector<std::string> kTurnedByLibrary = {"heic_exif_6.heic", "jxl_exif_6.jxl"};

std::vector<std::string> All() {
  std::vector<std::string> all = kJpegs;
  all.insert(all.end(), kLossless.begin(), kLossless.end());
  all.insert(all.end(), kTurnedByLibrary.begin(), kTurnedByLibrary.end());
  return all;
}

TEST(AutoRotate, EveryOrientationComesOutUpright) {
  const TBitmap upright = Load(Fixture("upright.png"));
  std::map<std::string, TBitmap> on = Convert(All(), "--size keep");
  // On by default, and the flag says the same.
  std::map<std::string, TBitmap> flagged = Convert(kTurnedByLibrary, "--size keep --auto-rotate yes");
  std::map<std::string, TBitmap> off = Convert(All(), "--size keep --auto-rotate no");
  for (const std::string& n : kJpegs) ExpectUpright(on[n], upright, 8, 12, n);
  for (const std::string& n : kLossless) ExpectUpright(on[n], upright, 1, 0, n);

  // Off: as stored. A JPEG's stored picture is orientation 1's turned back; the lossless ones differ from
  // the upright picture in size or pixels.
  for (const std::string& n : kJpegs) {
    const TBitmap stored = CopyToBitmap(DecodeJpeg(test::ReadFile(Fixture(n))));
    ExpectSame(off[n], stored, n + ", off");
  }
  for (const std::string& n : kLossless) {
    const bool same_size = off[n].Width() == upright.Width();
    bool differs = !same_size;
    for (int y = 0; same_size && y < upright.Height(); ++y)
      for (int x = 0; x < upright.Width(); ++x) differs = differs || off[n].GetPixel(x, y) != upright.GetPixel(x, y);
    EXPECT_TRUE(differs) << n << " was turned with the option off";
  }
  // HEIC and JPEG XL: their libraries' picture, whatever the option.
  for (const std::string& n : kTurnedByLibrary) {
    ExpectSame(on[n], off[n], n);
    ExpectSame(flagged[n], off[n], n);
  }
}

TEST(AutoRotate, TheSizeRuleSeesTheUprightPicture) {
  // An exact size in the upright proportions: a picture turned after its resize would come out 20 x 30.
  std::map<std::string, TBitmap> out =
      Convert({"jpeg_6.jpg", "jpeg_5.jpg", "png_exif_6.png", "avif_irot_1.avif"}, "--size 30x20 --filter lanczos3");
  for (const auto& [name, bitmap] : out) {
    EXPECT_EQ(bitmap.Width(), 30) << name;
    EXPECT_EQ(bitmap.Height(), 20) << name;
  }
  // The longer side: the turned JPEG is loaded whole, then resized, and keeps its picture.
  const TBitmap upright = Load(Fixture("upright.png"));
  std::map<std::string, TBitmap> doubled = Convert({"jpeg_6.jpg", "jpeg_7.jpg"}, "--size 48 --filter box");
  for (const auto& [name, bitmap] : doubled) ExpectUpright(bitmap, upright, 16, 12, name);
}

// --auto-rotate is the size dialog's check box: --set names it, --controls lists it, other values are refused.
TEST(AutoRotate, TheFlagIsTheControl) {
  const std::map<std::string, TBitmap> flag = Convert({"jpeg_6.jpg"}, "--size keep --auto-rotate no");
  const std::map<std::string, TBitmap> set = Convert({"jpeg_6.jpg"}, "--size keep --set FormSize.RzCheckBoxExif=0");
  ExpectSame(flag.at("jpeg_6.jpg"), set.at("jpeg_6.jpg"), "--set");
  EXPECT_EQ(flag.at("jpeg_6.jpg").Width(), 16);  // as stored

  const test::CommandResult controls = test::Run(Quote(test::BatchExe()) + " convert --controls");
  EXPECT_NE(controls.out.find("RzCheckBoxExif"), std::string::npos) << controls.out;
  test::TempDir dir;
  const test::CommandResult bad = test::Run(Quote(test::BatchExe()) + " convert --out " + Quote(dir.path().string()) +
                                                " --auto-rotate maybe " + Quote(Fixture("jpeg_6.jpg").string()),
                                            true);
  EXPECT_EQ(bad.exit_code, 2) << bad.out;
  EXPECT_NE(bad.out.find("--auto-rotate takes yes or no"), std::string::npos) << bad.out;
}

// inspect loads as the batch does, upright, and names the blocks it found.
TEST(AutoRotate, InspectShowsTheOrientationAndTheBlocks) {
  const struct {
    const char* file;
    std::string out;
  } cases[] = {
      {"jpeg_6.jpg", "24x16 24\norientation 6 (upright), EXIF 26 bytes, XMP 0 bytes, ICC 0 bytes\n"},
      {"heic_exif_6.heic", "16x24 24\norientation 6 (upright), EXIF 26 bytes, XMP 0 bytes, ICC 0 bytes\n"},
      {"upright.png", "3x2 32\n"},
  };
  for (const auto& c : cases) {
    const test::CommandResult r = test::Run(Quote(test::BatchExe()) + " inspect " + Quote(Fixture(c.file).string()));
    EXPECT_EQ(r.exit_code, 0) << c.file;
    EXPECT_EQ(r.out, c.out) << c.file;
  }
}

}  // namespace
}  // namespace ravlo
