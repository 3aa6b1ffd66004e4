// The less common variants of the formats, each loaded through the general reader and held against an
// independent decoder's pixels. The small fixtures come from tests/data/readers/variants/make_variants.py;
// the DDS files from the Pillow suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/Error.h"

#include "OwnReaderFixtures.h"
#include "readers/Decoders.h"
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
      {kVariants / "dds_bc7_modes.dds", Oracle::Pillow, true, 0},
      {kPillow / "bc7-argb-8bpp_MipMaps-1.dds", Oracle::Pillow, true, 0},
      {kPillow / "DXGI_FORMAT_BC7_UNORM_SRGB.dds", Oracle::Pillow, true, 0},
      // BC6H: besides truncating, the oracle leaves out the rounding term of the blocks' interpolation, so
      // its half floats are sometimes one step lower than the format's own decode.
      {kPillow / "bc6h.dds", Oracle::Pillow, false, 1},
      {kPillow / "bc6h_sf.dds", Oracle::Pillow, false, 1},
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

// Every format treats a file that ends early alike: the rows decoded before the end load as in the whole
// file, and the rest is filled in a defined way (a second load gives the same bytes): zero for PNG and TIFF,
// the screen's fill for GIF, the library's grey for JPEG. Each fixture is its whole file cut in half.
TEST(Variants, FilesThatEndEarlyLoadTheirDecodedRows) {
  const struct {
    const char* whole;
    const char* cut;
    int rows_kept;   // at least these rows match the whole file
    int fill;        // the byte value of the last row, or -1 when the library chooses
  } cases[] = {
      {"png_whole.png", "png_cut.png", 6, 0},
      {"gif_whole.gif", "gif_cut.gif", 10, 0},
      {"jpeg_whole.jpg", "jpeg_cut.jpg", 8, -1},
      {"tiff_whole.tif", "tiff_cut.tif", 20, 0},
  };
  const fs::path dir = test::TestData() / "readers" / kVariants;
  for (const auto& c : cases) {
    const DecodedImage whole = LoadFirstImage((dir / c.whole).string());
    DecodedImage cut;
    ASSERT_NO_THROW(cut = LoadFirstImage((dir / c.cut).string())) << c.cut;
    ASSERT_EQ(cut.width, whole.width) << c.cut;
    ASSERT_EQ(cut.height, whole.height) << c.cut;
    ASSERT_EQ(cut.layout, whole.layout) << c.cut;
    const size_t stride = static_cast<size_t>(cut.width) * BytesPerPixel(cut.layout);
    for (int y = 0; y < c.rows_kept; ++y)
      ASSERT_TRUE(std::equal(cut.Row(y), cut.Row(y) + stride, whole.Row(y))) << c.cut << " row " << y;
    EXPECT_FALSE(std::equal(cut.pixels.begin(), cut.pixels.end(), whole.pixels.begin())) << c.cut;
    if (c.fill >= 0) {
      EXPECT_TRUE(std::all_of(cut.Row(cut.height - 1), cut.Row(cut.height - 1) + stride,
                              [&](uint8_t v) { return v == c.fill; })) << c.cut;
    }
    EXPECT_EQ(LoadFirstImage((dir / c.cut).string()).pixels, cut.pixels) << c.cut;
  }
  // The loading step's own PNG reader keeps the same rows; the missing ones of this RGB file are black.
  const DecodedImage png = DecodePngWithAlpha(test::ReadFile(dir / "png_cut.png"));
  const DecodedImage png_whole = DecodePngWithAlpha(test::ReadFile(dir / "png_whole.png"));
  EXPECT_TRUE(std::equal(png.Row(0), png.Row(6), png_whole.Row(0)));
  const uint8_t* last = png.Row(png.height - 1);
  EXPECT_EQ(std::vector<uint8_t>(last, last + 4), (std::vector<uint8_t>{0, 0, 0, 255}));
  // A file that ends before its first row is still a failure.
  const std::vector<uint8_t> png_bytes = test::ReadFile(dir / "png_whole.png");
  EXPECT_THROW(DecodePng(Bytes(png_bytes).first(60)), ImageError);
  const std::vector<uint8_t> gif_bytes = test::ReadFile(dir / "gif_whole.gif");
  EXPECT_THROW(DecodeGif(Bytes(gif_bytes).first(80)), ImageError);
}

}  // namespace
}  // namespace ravlo
