// The less common variants of the formats, each loaded through the general reader and held against an
// independent decoder's pixels. The small fixtures come from tests/data/readers/variants/make_variants.py;
// the DDS files from the Pillow suite.
#include <gtest/gtest.h>

#include <filesystem>

#include "OwnReaderFixtures.h"
#include "readers/Registry.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;
using test::own_readers::MaxDifference;

enum class Oracle { Pillow, ImageMagick };

const fs::path kVariants = fs::path("variants");
const fs::path kPillow = fs::path("pillow-test-images") / "Tests" / "images";

TEST(Variants, LoadToTheIndependentDecodersPixels) {
  if (!test::HaveTool("/usr/bin/convert") || !test::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "no oracle";
  const struct {
    fs::path file;
    Oracle oracle;
    bool alpha;
    int tolerance;  // floats: the oracle truncates where we round 0..1 x 255 to the nearest level
  } cases[] = {
      {kVariants / "pcx_1bit_3planes.pcx", Oracle::ImageMagick, false, 0},
      {kVariants / "psd_float_rgb.psd", Oracle::ImageMagick, false, 1},
      {kVariants / "psd_float_grey.psd", Oracle::ImageMagick, false, 1},
      {kVariants / "psd_multichannel.psd", Oracle::Pillow, false, 0},
      {kVariants / "tiff_float64_rgb.tif", Oracle::ImageMagick, false, 1},
      {kVariants / "tiff_float64_grey.tif", Oracle::ImageMagick, false, 1},
      {kPillow / "ati1.dds", Oracle::Pillow, true, 0},
      {kPillow / "bc5_typeless.dds", Oracle::Pillow, true, 0},
  };
  std::vector<fs::path> pillow, magick;
  auto path = [](const fs::path& f) {
    return f.begin()->string() == "variants" ? test::TestData() / "readers" / f : test::Corpora() / f;
  };
  for (const auto& c : cases) (c.oracle == Oracle::Pillow ? pillow : magick).push_back(path(c.file));
  const std::vector<test::Raster> by_pillow = test::own_readers::DecodeAllWithPillow(pillow);
  const std::vector<test::Raster> by_magick = test::own_readers::DecodeAllWithImageMagick(magick);
  size_t next_pillow = 0, next_magick = 0;
  for (const auto& c : cases) {
    const test::Raster& rgba = c.oracle == Oracle::Pillow ? by_pillow[next_pillow++] : by_magick[next_magick++];
    DecodedImage ours;
    ASSERT_NO_THROW(ours = LoadFirstImage(path(c.file).string())) << c.file;
    const int diff = MaxDifference(ours, c.alpha ? rgba : test::own_readers::WithoutAlpha(rgba));
    EXPECT_GE(diff, 0) << c.file << ": size " << ours.width << " x " << ours.height;
    EXPECT_LE(diff, c.tolerance) << c.file;
  }
}

}  // namespace
}  // namespace ravlo
