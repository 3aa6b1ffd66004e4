// The metadata reader: the blocks of JPEG, TIFF and PNG files as the exiv2 tool sees them (-pX, -pC, -pa),
// the orientation and its pending state for every photo format (tests/data/orientation, made by its
// make_fixtures.sh), and damaged files that give what can be read and never throw.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "encoders/Writers.h"
#include "readers/Decoders.h"
#include "readers/SourceMetadata.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;
using test::Quote;

fs::path Fixture(const std::string& name) { return test::TestData() / "orientation" / name; }

ImageMetadata Read(const fs::path& file) { return ReadSourceMetadata(test::ReadFile(file)); }

std::string Exiv2(const std::string& flags, const fs::path& file) {
  const test::CommandResult r = test::Run("exiv2 " + flags + " " + Quote(file.string()));
  return r.out;
}

// Every run of white space as one blank: the tool prints the XMP packet with its own line breaks.
std::string Collapsed(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    const bool blank = ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t';
    if (!blank) out += ch;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The lines of `exiv2 -pa` for the EXIF tags that describe the picture: no pointers to sub-IFDs (their
// offsets differ from file to file) and none of a TIFF's own structure.
std::set<std::string> ExifLines(const std::string& listing) {
  static const char* const kLeftOut[] = {"Exif.Image.ExifTag", "Exif.Image.GPSTag", "Exif.Image.ImageWidth",
                                         "Exif.Image.ImageLength", "Exif.Image.BitsPerSample",
                                         "Exif.Image.Compression", "Exif.Image.PhotometricInterpretation",
                                         "Exif.Image.StripOffsets", "Exif.Image.SamplesPerPixel",
                                         "Exif.Image.RowsPerStrip", "Exif.Image.StripByteCounts",
                                         "Exif.Image.PlanarConfiguration", "Exif.Image.XMLPacket",
                                         "Exif.Image.InterColorProfile"};
  std::set<std::string> lines;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Exif.", 0) != 0) continue;
    bool keep = true;
    for (const char* key : kLeftOut) keep = keep && line.compare(0, line.find(' '), key) != 0;
    if (keep) lines.insert(line);
  }
  return lines;
}

TEST(SourceMetadata, BlocksAreTheOnesTheExiv2ToolSees) {
  if (!test::HaveTool("/usr/bin/exiv2")) GTEST_SKIP() << "no exiv2 tool";
  test::TempDir dir;
  for (const char* name : {"blocks.jpg", "blocks.tif", "blocks.png"}) {
    const ImageMetadata m = Read(Fixture(name));
    EXPECT_EQ(m.orientation, 3) << name;
    EXPECT_TRUE(m.orientation_pending) << name;
    EXPECT_EQ(Collapsed(m.xmp), Collapsed(Exiv2("-pX", Fixture(name)))) << name;
    EXPECT_EQ(m.icc, Exiv2("-pC", Fixture(name))) << name;
    ASSERT_GE(m.exif.size(), 8u) << name;
    EXPECT_TRUE(m.exif.rfind("II*", 0) == 0 || m.exif.rfind("MM", 0) == 0) << name;

    // The EXIF block, stored in a JPEG of its own, lists the source's tags (a TIFF's without its structure).
    std::vector<uint8_t> jpeg = EncodeJpeg(test::Solid(2, 2, 0), 90);
    std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), m.exif.begin(), m.exif.end());
    app1[2] = static_cast<uint8_t>((app1.size() - 2) >> 8);
    app1[3] = static_cast<uint8_t>(app1.size() - 2);
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    const fs::path copy = dir / (std::string(name) + ".jpg");
    test::WriteFile(copy, jpeg);
    const std::set<std::string> got = ExifLines(Exiv2("-pa", copy));
    EXPECT_EQ(got, ExifLines(Exiv2("-pa", Fixture(name)))) << name;
    EXPECT_EQ(got.size(), 4u) << name;  // Make, Orientation, ExposureTime, GPSLatitudeRef
  }
}

TEST(SourceMetadata, OrientationOfEveryPhotoFormat) {
  struct Case {
    const char* file;
    int orientation;
    bool pending;  // false: the decoding library turns the picture itself
    bool exif;
  };
  const Case cases[] = {
      {"jpeg_1.jpg", 1, true, true},         {"jpeg_2.jpg", 2, true, true},
      {"jpeg_5.jpg", 5, true, true},         {"jpeg_8.jpg", 8, true, true},
      {"png_exif_6.png", 6, true, true},     {"webp_exif_6.webp", 6, true, true},
      {"avif_exif_6.avif", 6, true, true},   {"avif_irot_1.avif", 8, true, false},
      {"avif_irot_1_imir_0.avif", 5, true, false},
      {"heic_exif_6.heic", 6, false, true},  {"jxl_exif_6.jxl", 6, false, true},  // a brotli-compressed box
      {"upright.png", 1, true, false},
  };
  for (const Case& c : cases) {
    const ImageMetadata m = Read(Fixture(c.file));
    EXPECT_EQ(m.orientation, c.orientation) << c.file;
    EXPECT_EQ(m.orientation_pending, c.pending) << c.file;
    EXPECT_EQ(!m.exif.empty(), c.exif) << c.file;
    if (c.exif) {
      EXPECT_EQ(ExifOrientation(m.exif), c.orientation) << c.file;
    }
  }
  // The PNG source's route reads the file where it lies, with the same result.
  EXPECT_EQ(ReadSourceMetadataOfFile(Fixture("png_exif_6.png").string()).orientation, 6);
  EXPECT_EQ(ReadSourceMetadataOfFile(Fixture("blocks.png").string()).xmp, Read(Fixture("blocks.png")).xmp);
}

TEST(SourceMetadata, DamagedFilesNeverThrow) {
  for (const char* name : {"blocks.jpg", "blocks.tif", "blocks.png", "webp_exif_6.webp", "avif_exif_6.avif",
                           "heic_exif_6.heic", "jxl_exif_6.jxl"}) {
    const std::vector<uint8_t> whole = test::ReadFile(Fixture(name));
    for (size_t keep : {size_t{0}, size_t{3}, size_t{12}, size_t{40}, whole.size() / 3, whole.size() / 2,
                        whole.size() - 1}) {
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::min(keep, whole.size()));
      EXPECT_NO_THROW(ReadSourceMetadata(cut)) << name << " cut to " << keep;
      // Flipped bytes past the signature.
      for (size_t i = 16; i < cut.size(); i += 7) cut[i] ^= 0x5A;
      EXPECT_NO_THROW(ReadSourceMetadata(cut)) << name << " damaged, " << keep;
    }
  }
  EXPECT_EQ(ExifOrientation("II*\0junk"), 1);
  EXPECT_EQ(ExifOrientation(""), 1);
}

}  // namespace
}  // namespace ravlo
