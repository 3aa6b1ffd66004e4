// The source's metadata in the outputs: the fixture's blocks edited for a 32 x 48 output and stored in the
// files of each format, read back by the exiv2 tool; the files still decode, to the same pixels as without
// the blocks.
#include <gtest/gtest.h>

#include "encoders/MetadataBlocks.h"
#include "encoders/Writers.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;
using test::Run;
using test::Quote;

constexpr int kWidth = 32, kHeight = 48;  // the fixture's 48 x 32 turned upright

struct Kind {
  OutputKind kind;
  const char* extension;
  const char* check;  // a strict checker of the format's structure, run on the file; empty: none
};
const Kind kKinds[] = {
    {OutputKind::Jpeg, ".jpg", ""},
    {OutputKind::Png, ".png", "/usr/bin/pngcheck -q"},
    {OutputKind::Tiff, ".tif", "/usr/bin/tiffinfo"},
    {OutputKind::Webp, ".webp", "/usr/bin/webpinfo -quiet"},
};

// The output as its writer makes it; WebP by cwebp, since its writer is not ours yet.
FileBytes Written(OutputKind kind, const test::TempDir& dir) {
  const TBitmap image = test::RandomBitmap(kWidth, kHeight, 7);
  switch (kind) {
    case OutputKind::Jpeg: return EncodeJpeg(image, 90);
    case OutputKind::Png: return EncodePng(image, 5);
    case OutputKind::Tiff: return EncodeTiff(image);
    default: {
      test::WriteFile(dir / "webp-source.png", EncodePng(image, 1));
      const auto r = Run("/usr/bin/cwebp -quiet -lossless " + Quote((dir / "webp-source.png").string()) + " -o " +
                         Quote((dir / "cwebp.webp").string()), true);
      EXPECT_EQ(r.exit_code, 0) << r.out;
      return test::ReadFile(dir / "cwebp.webp");
    }
  }
}

ImageMetadata FixtureBlocks() { return test::JpegMetadataBlocks(test::ReadFile(test::MetadataFixture())); }

TEST(MetadataBlocks, FixtureHoldsWhatTheTestsRemove) {
  const ImageMetadata source = FixtureBlocks();
  const auto tags = test::Exiv2Tags(test::MetadataFixture());
  EXPECT_EQ(tags.at("Exif.Image.Orientation"), "6");
  EXPECT_EQ(tags.count("Exif.GPSInfo.GPSLatitude"), 1u);
  EXPECT_EQ(tags.count("Exif.Thumbnail.JPEGInterchangeFormat"), 1u);
  EXPECT_EQ(tags.at("Xmp.tiff.Orientation"), "6");
  EXPECT_EQ(tags.count("Xmp.exif.GPSLatitude"), 1u);
  EXPECT_EQ(source.icc.size(), 588u);
  EXPECT_EQ(test::Exiv2Icc(test::MetadataFixture()), source.icc);
}

// What the outputs of the fixture carry, the orientation and sizes now the output's.
const std::pair<const char*, const char*> kKept[] = {
    {"Exif.Image.Orientation", "1"},    {"Exif.Photo.PixelXDimension", "32"}, {"Exif.Photo.PixelYDimension", "48"},
    {"Exif.Image.ImageWidth", "32"},    {"Exif.Image.ImageLength", "48"},     {"Exif.Image.Make", "Ravlo"},
    {"Xmp.tiff.Orientation", "1"},      {"Xmp.tiff.ImageWidth", "32"},        {"Xmp.tiff.ImageLength", "48"},
    {"Xmp.exif.PixelXDimension", "32"}, {"Xmp.exif.PixelYDimension", "48"},
    {"Xmp.dc.title", "lang=\"x-default\" Fixture"},
};

struct PolicyCase {
  MetadataPolicy policy;
  bool gps;
};

TEST(MetadataBlocks, StoredInEveryFormatAsEdited) {
  const ImageMetadata source = FixtureBlocks();
  for (const Kind& k : kKinds) {
    test::TempDir dir;
    const FileBytes plain = Written(k.kind, dir);
    test::WriteFile(dir / (std::string("plain") + k.extension), plain);
    const test::Raster plain_pixels = test::DecodeWithImageMagick(dir / (std::string("plain") + k.extension));
    for (const PolicyCase& p : {PolicyCase{MetadataPolicy::All, true}, PolicyCase{MetadataPolicy::NoGps, false}}) {
      SCOPED_TRACE(std::string(k.extension) + (p.gps ? " all" : " no-gps"));
      const fs::path file = dir / (std::string("out") + k.extension);
      test::WriteFile(file, WithMetadata(plain, k.kind, EditedMetadata(source, p.policy, kWidth, kHeight)));

      auto tags = test::Exiv2Tags(file);
      for (const auto& [key, value] : kKept) EXPECT_EQ(tags[key], value) << key;
      EXPECT_EQ(tags.count("Exif.Thumbnail.JPEGInterchangeFormat"), 0u);
      int gps = 0;
      for (const auto& [key, value] : tags)
        gps += key.rfind("Exif.GPSInfo.", 0) == 0 || key == "Exif.Image.GPSTag" || key.rfind("Xmp.exif.GPS", 0) == 0;
      EXPECT_EQ(gps, p.gps ? 8 : 0);
      EXPECT_TRUE(test::Exiv2Icc(file) == source.icc);

      if (*k.check) {
        const auto r = test::Run(std::string(k.check) + " " + Quote(file.string()) + " >/dev/null", true);
        EXPECT_EQ(r.exit_code, 0) << r.out;
      }
      const test::Raster pixels = test::DecodeWithImageMagick(file);
      EXPECT_EQ(pixels.width, kWidth);
      EXPECT_EQ(pixels.height, kHeight);
      EXPECT_TRUE(pixels.pixels == plain_pixels.pixels);
    }
  }
}

TEST(MetadataBlocks, NothingKeptLeavesTheBytesAlone) {
  const ImageMetadata none = EditedMetadata(FixtureBlocks(), MetadataPolicy::None, kWidth, kHeight);
  EXPECT_TRUE(none.Empty());
  for (const Kind& k : kKinds) {
    test::TempDir dir;
    const FileBytes plain = Written(k.kind, dir);
    EXPECT_TRUE(WithMetadata(plain, k.kind, none) == plain) << k.extension;
  }
  // Formats without room for metadata, and those whose writer stores it, are not touched either.
  const FileBytes bmp = EncodeBmp(test::RandomBitmap(4, 4, 1));
  EXPECT_TRUE(WithMetadata(bmp, OutputKind::NoMetadata, FixtureBlocks()) == bmp);
  EXPECT_TRUE(WithMetadata(bmp, OutputKind::InWriter, FixtureBlocks()) == bmp);
}

TEST(MetadataBlocks, UnreadableBlocksAndFilesFailClearly) {
  ImageMetadata bad_exif, bad_xmp;
  bad_exif.exif = "not a TIFF header";
  bad_xmp.xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF";
  for (const ImageMetadata& m : {bad_exif, bad_xmp})
    EXPECT_THROW(EditedMetadata(m, MetadataPolicy::All, 1, 1), ImageError);
  // A file that is not of the kind named.
  const FileBytes png = EncodePng(test::RandomBitmap(4, 4, 1), 5);
  EXPECT_THROW(WithMetadata(png, OutputKind::Jpeg, FixtureBlocks()), ImageError);
}

}  // namespace
}  // namespace ravlo
