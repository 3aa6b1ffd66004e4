// The Photo CD reader: image packs built here (orientation, chroma) and the corpus file against Pillow.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "OwnReaderFixtures.h"
#include "platform/Error.h"
#include "readers/Decoders.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;
using test::own_readers::Rgb;

constexpr size_t kBase = 96 * 2048, kGroup = 2304, kPackSize = kBase + 256 * kGroup;

// An image pack whose Base image is reference white (luma 182, neutral chroma), with the given
// orientation in the attribute byte.
std::vector<uint8_t> WhitePack(int orientation) {
  std::vector<uint8_t> f(kPackSize, 0);
  std::fill(f.begin(), f.begin() + 32, 0xFF);
  const char ipi[] = "PCD_IPI";
  std::copy(ipi, ipi + 7, f.begin() + 0x800);
  f[0xE02] = static_cast<uint8_t>(orientation);
  for (size_t g = 0; g < 256; ++g) {
    uint8_t* p = f.data() + kBase + g * kGroup;
    std::fill(p, p + 1536, 182);
    std::fill(p + 1536, p + 1920, 156);
    std::fill(p + 1920, p + 2304, 137);
  }
  return f;
}

TEST(Pcd, QuarterTurnsAndColours) {
  // The stored top-right 2 x 2 block is black; where it lands shows the turn.
  const struct { int orientation, width, height, black_x, black_y; } cases[] = {
      {0, 768, 512, 767, 0},    // as stored
      {1, 512, 768, 0, 0},      // a quarter counter-clockwise: the top-right corner goes to the top-left
      {2, 768, 512, 0, 511},    // a half turn
      {3, 512, 768, 511, 767},  // a quarter clockwise: the top-right corner goes to the bottom-right
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> f = WhitePack(c.orientation);
    f[kBase + 766] = f[kBase + 767] = f[kBase + 768 + 766] = f[kBase + 768 + 767] = 0;
    const DecodedImage im = DecodePcd(f);
    ASSERT_EQ(im.layout, Layout::R8G8B8);
    ASSERT_EQ(im.width, c.width) << c.orientation;
    ASSERT_EQ(im.height, c.height) << c.orientation;
    EXPECT_EQ(Rgb(im, c.black_x, c.black_y), 0x000000u) << c.orientation;
    EXPECT_EQ(Rgb(im, im.width / 2, im.height / 2), 0xFFFFFFu) << "reference white is 255";
  }
}

TEST(Pcd, ChromaIsInterpolatedBetweenSamples) {
  std::vector<uint8_t> f = WhitePack(0);
  // Mid grey, and one red-difference sample raised by 40 at chroma column 0 of the first group.
  for (size_t i = 0; i < 1536; ++i) f[kBase + i] = 91;
  f[kBase + 1920] = 137 + 40;
  const DecodedImage im = DecodePcd(f);
  const double grey = 1.402 * 91;
  auto red = [&](double c2) { return static_cast<uint32_t>(std::lround(grey + 1.880 * c2)); };
  EXPECT_EQ(Rgb(im, 0, 0) >> 16, red(40)) << "the sample itself";
  EXPECT_EQ(Rgb(im, 1, 0) >> 16, red(20)) << "halfway to the next sample";
  EXPECT_EQ(Rgb(im, 1, 1) >> 16, red(10)) << "a quarter of it diagonally";
  EXPECT_EQ(Rgb(im, 2, 0) >> 16, red(0));
  EXPECT_EQ(Rgb(im, 2, 0) & 0xFF, static_cast<uint32_t>(std::lround(grey))) << "neutral grey";
}

// Pillow decodes the same file with the Kodak display recipe (about 0.969 of ours, which puts reference
// white at 255) and repeats each chroma sample over its 2 x 2 block; so the two agree, after that scale,
// on the pixels where a chroma sample sits and neither clips.
TEST(Pcd, CorpusFileAgreesWithPillowWhereChromaSamplesSit) {
  const fs::path file = test::Corpora() / "pillow-test-images" / "Tests" / "images" / "hopper.pcd";
  const DecodedImage ours = DecodePcd(test::ReadFile(file));
  const test::Raster ref = test::own_readers::DecodeAllWithPillow({file}, "im = im.convert('RGB')")[0];
  ASSERT_EQ(ours.width, 768);
  ASSERT_EQ(ours.height, 512);
  ASSERT_EQ(ref.width, 768);
  double worst = 0;
  int compared = 0;
  for (int y = 0; y < 512; y += 2)
    for (int x = 0; x < 768; x += 2)
      for (int c = 0; c < 3; ++c) {
        const int mine = ours.Row(y)[3 * x + 2 - c], theirs = ref.pixels[3 * (y * 768 + x) + c];
        if (mine == 0 || mine == 255 || theirs < 3 || theirs > 244) continue;
        worst = std::max(worst, std::abs(mine * 0.969 - theirs));
        ++compared;
      }
  EXPECT_GT(compared, 100000);
  EXPECT_LE(worst, 4.0);
}

TEST(Pcd, DamagedPacksFailCleanly) {
  std::vector<uint8_t> no_ipi = WhitePack(0);
  no_ipi[0x800] = 'X';
  std::vector<uint8_t> short_pack = WhitePack(0);
  short_pack.resize(kPackSize - 1);
  std::vector<uint8_t> header_only = WhitePack(0);
  header_only.resize(0x1000);
  for (const auto& f : {no_ipi, short_pack, header_only, std::vector<uint8_t>{}})
    EXPECT_THROW(DecodePcd(f), ImageError);
}

}  // namespace
}  // namespace ravlo
